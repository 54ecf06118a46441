// The routines of the R face: the xi statistic under either tie rule with any number of
// neighbours, and the lagged analyses with their surrogate statistics. The R code checks every
// argument before it calls them; the checks here guard the core against what R code cannot mean.
#include <RcppArmadillo.h>

#include <string>
#include <vector>

#include "analyses/lagged_analysis.h"
#include "r_host.h"
#include "xi/xi_statistic.h"

namespace {

morva::xi_settings settings_of(const std::string& ties, int neighbours) {
  if (ties != "chatterjee" && ties != "position") {
    Rcpp::stop("C++ Error: 'ties' must be \"chatterjee\" or \"position\".");
  }
  if (neighbours < 1) Rcpp::stop("C++ Error: 'neighbours' must be at least 1.");
  morva::xi_settings settings;
  settings.ties = ties == "chatterjee" ? morva::tie_rule::chatterjee : morva::tie_rule::position;
  settings.neighbours = static_cast<unsigned>(neighbours);
  return settings;
}

// One null for all series, or one per series: "independent" (IAAFT) or "latent" (latent-Gaussian
// surrogates), each series on its own.
void set_null(const std::vector<std::string>& null, arma::uword series,
              morva::lagged_request& request) {
  if (null.size() == 1 && null[0] == "shared_phases") {
    request.null = morva::null_kind::shared_phases;
    return;
  }
  if (null.size() == 1 && null[0] == "permutation") {
    request.null = morva::null_kind::permutation;
    return;
  }
  request.null = morva::null_kind::independent;
  if (null.size() != 1 && null.size() != series) {
    Rcpp::stop("C++ Error: 'null' must name one null or one per series.");
  }
  request.latent.assign(series, false);
  for (arma::uword j = 0; j < series; ++j) {
    const std::string& kind = null[null.size() == 1 ? 0 : j];
    if (kind != "independent" && kind != "latent") {
      Rcpp::stop(
          "C++ Error: 'null' must be \"independent\", \"latent\", \"shared_phases\" or "
          "\"permutation\".");
    }
    request.latent[j] = kind == "latent";
  }
}

// Rows (lead, follow, lag, group), 0-based.
std::vector<morva::lag_item> items_of(const Rcpp::IntegerMatrix& rows) {
  if (rows.ncol() != 4) Rcpp::stop("C++ Error: lag items must have 4 columns.");
  std::vector<morva::lag_item> items(rows.nrow());
  for (int i = 0; i < rows.nrow(); ++i) {
    for (int c = 0; c < 4; ++c) {
      if (rows(i, c) < 0 || rows(i, c) == NA_INTEGER) {
        Rcpp::stop("C++ Error: lag items must be whole numbers >= 0.");
      }
    }
    items[i] = {static_cast<arma::uword>(rows(i, 0)), static_cast<arma::uword>(rows(i, 1)),
                static_cast<arma::uword>(rows(i, 2)), static_cast<arma::uword>(rows(i, 3))};
  }
  return items;
}

SEXP r_array(const arma::cube& c) {
  Rcpp::NumericVector out(c.begin(), c.end());
  out.attr("dim") = Rcpp::IntegerVector::create(
      static_cast<int>(c.n_rows), static_cast<int>(c.n_cols), static_cast<int>(c.n_slices));
  return out;
}

}  // namespace

// [[Rcpp::export]]
double xi_statistic_cpp(const arma::vec& x, const arma::vec& y, std::string ties, int neighbours) {
  const morva::xi_settings settings = settings_of(ties, neighbours);
  r_host host(1);
  return morva::xi_statistic(x, y, settings, host);
}

namespace {

// Neighbour counts, ascending, each from 1 to 1024.
std::vector<arma::uword> scales_of(const Rcpp::IntegerVector& neighbours) {
  std::vector<arma::uword> scales;
  for (int m : neighbours) {
    if (m == NA_INTEGER || m < 1 || m > 1024 ||
        (!scales.empty() && arma::uword(m) <= scales.back())) {
      Rcpp::stop(
          "C++ Error: 'neighbours' must be strictly ascending whole numbers from 1 to 1024.");
    }
    scales.push_back(static_cast<arma::uword>(m));
  }
  if (scales.empty()) Rcpp::stop("C++ Error: 'neighbours' must not be empty.");
  return scales;
}

}  // namespace

// [[Rcpp::export]]
Rcpp::List lagged_analysis_cpp(const arma::mat& X, Rcpp::IntegerMatrix empirical_items,
                               Rcpp::IntegerMatrix surrogate_items, int groups,
                               bool keep_every_statistic, bool magnitudes, std::string ties,
                               Rcpp::IntegerVector neighbours, std::vector<std::string> null,
                               int n_surr, int max_iter, int threads, SEXP progress) {
  morva::lagged_request request;
  request.ties = settings_of(ties, 1).ties;
  request.scales = scales_of(neighbours);
  set_null(null, X.n_cols, request);
  request.empirical = items_of(empirical_items);
  request.surrogates = items_of(surrogate_items);
  if (groups < 0) Rcpp::stop("C++ Error: 'groups' must not be negative.");
  request.groups = static_cast<arma::uword>(groups);
  request.keep_every_statistic = keep_every_statistic;
  request.magnitudes = magnitudes;
  request.n_surr = n_surr;
  request.max_iter = max_iter;
  if (threads < 1) Rcpp::stop("C++ Error: 'threads' must be at least 1.");
  if (!Rf_isNull(progress) && !Rf_isFunction(progress)) {
    Rcpp::stop("C++ Error: 'progress' must be NULL or a function.");
  }
  r_host host(static_cast<unsigned>(threads), progress);
  const morva::lagged_result result = morva::lagged_analysis(X, request, host);
  return Rcpp::List::create(Rcpp::Named("empirical") = Rcpp::wrap(result.empirical),
                            Rcpp::Named("every") = r_array(result.every),
                            Rcpp::Named("maxima") = r_array(result.maxima));
}
