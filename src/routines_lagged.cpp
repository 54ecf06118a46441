// The routines of the R face: the xi statistic under either tie rule with any number of
// neighbours, and the lagged analyses with their surrogate statistics. They follow the conventions
// of boundary.h; settings come as named lists. The R code checks every argument before it calls
// them; the checks here guard the core against what R code cannot mean.
#include <algorithm>
#include <string>
#include <vector>

#include "analyses/lagged_analysis.h"
#include "boundary.h"
#include "r_host.h"
#include "surrogates/banded_cholesky.h"
#include "surrogates/iaaft.h"
#include "xi/xi_statistic.h"

using namespace boundary;

namespace {

morva::tie_rule tie_rule_of(const std::string& ties) {
  if (ties == "chatterjee") return morva::tie_rule::chatterjee;
  if (ties == "position") return morva::tie_rule::position;
  Rcpp::stop("C++ Error: 'ties' must be \"chatterjee\" or \"position\".");
}

// The null of every series: one name for all, or under independent surrogates one per series,
// "latent" marking the series that get latent-Gaussian surrogates.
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

// Neighbour counts, ascending, each from 1 to most_neighbours.
std::vector<arma::uword> scales_of(const Rcpp::IntegerVector& neighbours) {
  std::vector<arma::uword> scales;
  for (int m : neighbours) {
    if (m == NA_INTEGER || m < 1 || m > static_cast<int>(morva::most_neighbours) ||
        (!scales.empty() && arma::uword(m) <= scales.back())) {
      Rcpp::stop("C++ Error: 'neighbours' must be strictly ascending whole numbers from 1 to " +
                 std::to_string(morva::most_neighbours) + ".");
    }
    scales.push_back(static_cast<arma::uword>(m));
  }
  if (scales.empty()) Rcpp::stop("C++ Error: 'neighbours' must not be empty.");
  return scales;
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

// The families named: the values, then any of the engine's others, in the engine's order.
std::vector<morva::family> families_of(const std::vector<std::string>& names) {
  std::vector<morva::family> families;
  arma::uword next = 0;
  for (const std::string& name : names) {
    while (next < morva::family_count && name != morva::family_names[next]) ++next;
    if (next == morva::family_count) break;
    families.push_back(static_cast<morva::family>(next++));
  }
  if (families.size() != names.size() || families.empty() ||
      families.front() != morva::family::values) {
    Rcpp::stop("C++ Error: 'families' must name the values, then other families in order.");
  }
  return families;
}

// Rows (lead, follow, first lag, last lag), 0-based series, of the families named.
std::vector<morva::window_item> windows_of(const Rcpp::IntegerMatrix& rows,
                                           const std::vector<std::string>& families) {
  if (rows.ncol() != 4 || families.size() != static_cast<std::size_t>(rows.nrow())) {
    Rcpp::stop("C++ Error: windows must have 4 columns and a family each.");
  }
  std::vector<morva::window_item> windows(rows.nrow());
  for (int i = 0; i < rows.nrow(); ++i) {
    for (int c = 0; c < 4; ++c) {
      if (rows(i, c) < 0 || rows(i, c) == NA_INTEGER) {
        Rcpp::stop("C++ Error: windows must be whole numbers >= 0.");
      }
    }
    const auto* names = morva::window_family_names;
    const auto* found = std::find(names, names + morva::window_family_count, families[i]);
    if (found == names + morva::window_family_count) {
      Rcpp::stop("C++ Error: '" + families[i] + "' is not a window family.");
    }
    windows[i] = {static_cast<morva::window_family>(found - names),
                  static_cast<arma::uword>(rows(i, 0)), static_cast<arma::uword>(rows(i, 1)),
                  static_cast<arma::uword>(rows(i, 2)), static_cast<arma::uword>(rows(i, 3))};
  }
  return windows;
}

// Element `name` of a settings list, or NULL where it is not given.
SEXP optional_setting(const Rcpp::List& settings, const char* name) {
  return settings.containsElementNamed(name) ? static_cast<SEXP>(settings[name]) : R_NilValue;
}

// The settings of series with gaps, where given: gaps (whether X may hold NaN), filled (X with its
// gaps filled, which the surrogates are made from) and column_scores (the windows' score table of
// each column).
void set_gaps(const Rcpp::List& settings, morva::lagged_request& request) {
  SEXP gaps = optional_setting(settings, "gaps");
  request.statistics.gaps = !Rf_isNull(gaps) && Rcpp::as<bool>(gaps);
  SEXP filled = optional_setting(settings, "filled");
  if (!Rf_isNull(filled)) {
    check_length(filled, "filled");
    Rcpp::Shield<SEXP> values(doubles(filled));
    const arma::mat view = matrix_view(values);
    request.filled.set_size(view.n_rows, view.n_cols);
    std::copy(view.begin(), view.end(), request.filled.begin());
  }
  SEXP scores = optional_setting(settings, "column_scores");
  if (!Rf_isNull(scores)) {
    request.statistics.windows.column_scores = Rcpp::as<std::vector<std::vector<double>>>(scores);
  }
}

// items: list(empirical, surrogate, groups, keep_every, windows, window_families); settings:
// list(ties, scales, families, scores, radius, null_kind, max_iter, rank_share) and, for series
// with gaps, gaps, filled and column_scores, as run_lagged_analysis() names them. The R face's
// analyses record their refinements.
morva::lagged_request request_of(const Rcpp::List& items, const Rcpp::List& settings, int n_surr,
                                 arma::uword series) {
  morva::lagged_request request;
  request.empirical = items_of(setting<Rcpp::IntegerMatrix>(items, "empirical"));
  request.surrogates = items_of(setting<Rcpp::IntegerMatrix>(items, "surrogate"));
  const int groups = setting<int>(items, "groups");
  if (groups < 0) Rcpp::stop("C++ Error: 'groups' must not be negative.");
  request.groups = static_cast<arma::uword>(groups);
  request.keep_every_statistic = setting<bool>(items, "keep_every");
  request.statistics.ties = tie_rule_of(setting<std::string>(settings, "ties"));
  request.statistics.scales = scales_of(setting<Rcpp::IntegerVector>(settings, "scales"));
  request.statistics.families =
      families_of(setting<std::vector<std::string>>(settings, "families"));
  morva::window_settings& windows = request.statistics.windows;
  windows.items = windows_of(setting<Rcpp::IntegerMatrix>(items, "windows"),
                             setting<std::vector<std::string>>(items, "window_families"));
  windows.scores = setting<std::vector<double>>(settings, "scores");
  windows.radius = setting<double>(settings, "radius");
  set_null(setting<std::vector<std::string>>(settings, "null_kind"), series, request);
  request.max_iter = setting<int>(settings, "max_iter");
  request.rank_share = setting<double>(settings, "rank_share");
  if (!(request.rank_share >= 0.0 && request.rank_share < 1.0)) {
    Rcpp::stop("C++ Error: 'rank_tolerance' must be at least 0 and less than 1.");
  }
  request.record_refinement = true;
  request.n_surr = n_surr;
  set_gaps(settings, request);
  return request;
}

}  // namespace

// The limits the R code checks its arguments against, so that both sides hold one figure. It
// draws nothing, so it leaves R's random stream alone (no random-stream scope).
// [[Rcpp::export(rng = false)]]
Rcpp::IntegerVector native_limits_cpp() {
  return Rcpp::IntegerVector::create(Rcpp::Named("neighbours") =
                                         static_cast<int>(morva::most_neighbours));
}

// [[Rcpp::export]]
double xi_statistic_cpp(SEXP x, SEXP y, std::string ties, int neighbours) {
  check_length(x, "x");
  check_length(y, "y");
  morva::xi_settings settings;
  settings.ties = tie_rule_of(ties);
  if (neighbours < 1) Rcpp::stop("C++ Error: 'neighbours' must be at least 1.");
  settings.neighbours = static_cast<unsigned>(neighbours);
  Rcpp::Shield<SEXP> y_values(doubles(y));
  Rcpp::Shield<SEXP> x_values(doubles(x));
  r_host host(1);
  return morva::xi_statistic(series_view(x_values), series_view(y_values), settings, host);
}

// [[Rcpp::export]]
SEXP lagged_analysis_cpp(SEXP X, Rcpp::List items, Rcpp::List settings, int n_surr, int threads,
                         SEXP progress) {
  check_length(X, "X");
  Rcpp::Shield<SEXP> X_values(doubles(X));
  const arma::mat& values = matrix_view(X_values);
  const morva::lagged_request request = request_of(items, settings, n_surr, values.n_cols);
  if (threads < 1) Rcpp::stop("C++ Error: 'threads' must be at least 1.");
  if (!Rf_isNull(progress) && !Rf_isFunction(progress)) {
    Rcpp::stop("C++ Error: 'progress' must be NULL or a function.");
  }
  r_host host(static_cast<unsigned>(threads), progress);
  const morva::lagged_result result = morva::lagged_analysis(values, request, host);
  return protected_r_list(
      {"empirical", "every", "maxima", "window_empirical", "window_every", "rounds", "discrepancy"},
      result.empirical, result.every, result.maxima, result.window_empirical, result.window_every,
      result.rounds, result.discrepancy);
}

// iaaft()'s surrogates under a refinement rule, with every surrogate's rounds and discrepancy. With
// rank_share 0 the surrogates are the registered routine's, draw for draw.
// [[Rcpp::export]]
SEXP iaaft_cpp(SEXP x, int n_surr, int max_iter, double rank_share) {
  check_length(x, "x");
  if (n_surr < 0) Rcpp::stop("C++ Error: 'n_surr' must not be negative.");
  if (!(rank_share >= 0.0 && rank_share < 1.0)) {
    Rcpp::stop("C++ Error: 'rank_tolerance' must be at least 0 and less than 1.");
  }
  Rcpp::Shield<SEXP> x_values(doubles(x));
  r_host host;
  std::vector<morva::refinement_record> records;
  const arma::mat surrogates = morva::surrogate_iaaft(
      series_view(x_values), n_surr, morva::refinement_rule{max_iter, rank_share}, host, &records);
  arma::rowvec rounds(records.size());
  arma::rowvec discrepancy(records.size());
  for (std::size_t j = 0; j < records.size(); ++j) {
    rounds[j] = records[j].rounds;
    discrepancy[j] = records[j].discrepancy;
  }
  return protected_r_list({"surrogates", "rounds", "discrepancy"}, surrogates, arma::mat(rounds),
                          arma::mat(discrepancy));
}

// The draw of the gaps' conditional fill (conditional_draws() in R/gap-fill.R): with A = L L' the
// conditional precision given as a band, the solution of A x = rhs plus L'^-1 noise, the noise
// being standard normal draws made in R. It draws nothing itself.
// [[Rcpp::export(rng = false)]]
SEXP banded_conditional_cpp(SEXP band, SEXP rhs, SEXP noise) {
  check_length(band, "band");
  Rcpp::Shield<SEXP> band_values(doubles(band));
  Rcpp::Shield<SEXP> rhs_values(doubles(rhs));
  Rcpp::Shield<SEXP> noise_values(doubles(noise));
  const arma::mat A = matrix_view(band_values);
  const arma::vec b = series_view(rhs_values);
  const arma::vec e = series_view(noise_values);
  if (A.n_cols < 1 || b.n_elem != A.n_rows || e.n_elem != A.n_rows) {
    Rcpp::stop("C++ Error: 'rhs' and 'noise' must have a value for every row of 'band'.");
  }
  const arma::mat L = morva::banded_cholesky(A);
  const arma::vec x =
      morva::banded_backward(L, morva::banded_forward(L, b)) + morva::banded_backward(L, e);
  return protected_r_value(x);
}
