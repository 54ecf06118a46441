// The routines that R reaches through .Call. Each converts its arguments, runs one computation of
// the core with R as its host and converts the result; Rcpp's generated wrappers around them open
// the random-stream scope and turn every exception into an R condition.
//
// The arguments arrive as SEXP, so that a series' length is refused before anything touches its
// data: Rcpp's conversions would first materialise an ALTREP sequence of billions of values. They
// are converted with Rcpp's own rules and messages, in the order in which the generated wrappers
// converted them (which decides the message when several are invalid). Until the computation
// starts, converted values sit on R's protection stack only, which an R error (memory exhausted
// while coercing) resets without leaving anything behind. The results are built with R's C
// interface under unwind protection: an R error there unwinds the core's results and the
// random-stream scope, which stores the draws back, before R goes on with the error.
#include <RcppArmadillo.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "analyses/xi_acf.h"
#include "analyses/xi_ccf.h"
#include "analyses/xi_matrix.h"
#include "r_host.h"
#include "surrogates/iaaft.h"
#include "xi/xi_coefficient.h"

namespace {

// The core counts a series' values in signed 32-bit integers.
constexpr R_xlen_t longest_series = std::numeric_limits<int>::max();

void check_length(SEXP x, const char* name) {
  const R_xlen_t n = Rf_xlength(x);
  if (n > longest_series) {
    Rcpp::stop("C++ Error: '" + std::string(name) + "' must not have more than " +
               std::to_string(longest_series) + " values (it has " + std::to_string(n) + ").");
  }
}

// x as an R double vector whose values are in memory: an ALTREP vector is materialised here, while
// an R error can still skip this frame. The caller protects the result at once.
SEXP doubles(SEXP x) {
  Rcpp::Shield<SEXP> values(Rcpp::r_cast<REALSXP>(x));
  REAL(values);
  return values;
}

arma::uword length_of(SEXP values) {
  return static_cast<arma::uword>(Rf_xlength(values));
}

// The computations only read their series, so they run on R's memory.
arma::vec series_view(SEXP values) {
  return arma::vec(REAL(values), length_of(values), false, true);
}

// R's copies of the results carry their dims: a Series becomes an n x 1 matrix.
SEXP r_value(const arma::mat& m) {
  SEXP out = Rf_allocMatrix(REALSXP, static_cast<int>(m.n_rows), static_cast<int>(m.n_cols));
  std::copy(m.begin(), m.end(), REAL(out));
  return out;
}

SEXP r_value(const arma::cube& c) {
  SEXP out = Rf_alloc3DArray(REALSXP, static_cast<int>(c.n_rows), static_cast<int>(c.n_cols),
                             static_cast<int>(c.n_slices));
  std::copy(c.begin(), c.end(), REAL(out));
  return out;
}

SEXP protected_r_value(const arma::mat& m) {
  return Rcpp::unwindProtect([&]() { return r_value(m); });
}

template <typename... Values>
SEXP protected_r_list(const std::array<const char*, sizeof...(Values)>& names,
                      const Values&... values) {
  return Rcpp::unwindProtect([&]() {
    SEXP list = PROTECT(Rf_allocVector(VECSXP, sizeof...(Values)));
    SEXP list_names = PROTECT(Rf_allocVector(STRSXP, sizeof...(Values)));
    R_xlen_t i = 0;
    ((SET_VECTOR_ELT(list, i, r_value(values)), SET_STRING_ELT(list_names, i, Rf_mkChar(names[i])),
      ++i),
     ...);
    Rf_setAttrib(list, R_NamesSymbol, list_names);
    UNPROTECT(2);
    return list;
  });
}

}  // namespace

// [[Rcpp::export]]
SEXP surrogate_iaaft_cpp(SEXP x, SEXP n_surr, SEXP max_iter) {
  check_length(x, "x");
  Rcpp::Shield<SEXP> x_values(doubles(x));
  const int iterations = Rcpp::as<int>(max_iter);
  const int count = Rcpp::as<int>(n_surr);
  r_host host;
  const arma::mat result = morva::surrogate_iaaft(series_view(x_values), count, iterations, host);
  return protected_r_value(result);
}

// [[Rcpp::export]]
SEXP compute_xi_acf_maxstat_cpp(SEXP x, SEXP max_lag, SEXP n_surr, SEXP max_iter) {
  check_length(x, "x");
  const int iterations = Rcpp::as<int>(max_iter);
  const int count = Rcpp::as<int>(n_surr);
  const int lag = Rcpp::as<int>(max_lag);
  Rcpp::Shield<SEXP> x_values(doubles(x));
  r_host host;
  const morva::xi_acf_result result =
      morva::xi_acf_maxstat(series_view(x_values), lag, count, iterations, host);
  return protected_r_list({"xi_empirical", "max_statistic_dist", "pointwise_dist"},
                          result.xi_empirical, result.max_statistic_dist, result.pointwise_dist);
}

// [[Rcpp::export]]
SEXP compute_xi_ccf_maxstat_cpp(SEXP x, SEXP y, SEXP max_lag, SEXP n_surr, SEXP max_iter,
                                SEXP bidirectional) {
  check_length(x, "x");
  check_length(y, "y");
  const bool both = Rcpp::as<bool>(bidirectional);
  const int iterations = Rcpp::as<int>(max_iter);
  const int count = Rcpp::as<int>(n_surr);
  const int lag = Rcpp::as<int>(max_lag);
  Rcpp::Shield<SEXP> y_values(doubles(y));
  Rcpp::Shield<SEXP> x_values(doubles(x));
  r_host host;
  const morva::xi_ccf_result result = morva::xi_ccf_maxstat(
      series_view(x_values), series_view(y_values), lag, count, iterations, both, host);
  return protected_r_list({"xi_emp_x_leads", "xi_emp_y_leads", "max_dist_lag0", "max_dist_lagged"},
                          result.xi_emp_x_leads, result.xi_emp_y_leads, result.max_dist_lag0,
                          result.max_dist_lagged);
}

// [[Rcpp::export]]
SEXP compute_xi_matrix_maxstat_cpp(SEXP X, SEXP max_lag, SEXP n_surr, SEXP max_iter) {
  check_length(X, "X");
  Rcpp::Shield<SEXP> X_values(doubles(X));
  if (!Rf_isMatrix(X_values)) throw Rcpp::not_a_matrix();
  const int* dim = INTEGER(Rf_getAttrib(X_values, R_DimSymbol));
  const arma::mat series(REAL(X_values), static_cast<arma::uword>(dim[0]),
                         static_cast<arma::uword>(dim[1]), false, true);
  const int iterations = Rcpp::as<int>(max_iter);
  const int count = Rcpp::as<int>(n_surr);
  const int lag = Rcpp::as<int>(max_lag);
  r_host host;
  const morva::xi_matrix_result result =
      morva::xi_matrix_maxstat(series, lag, count, iterations, host);
  return protected_r_list({"xi_emp", "max_dist_lag0", "max_dist_lagged"}, result.xi_emp,
                          result.max_dist_lag0, result.max_dist_lagged);
}

// [[Rcpp::export]]
double xi_coefficient_export(SEXP x, SEXP y) {
  check_length(x, "x");
  check_length(y, "y");
  Rcpp::Shield<SEXP> y_values(doubles(y));
  Rcpp::Shield<SEXP> x_values(doubles(x));
  r_host host;
  return morva::xi_coefficient(series_view(x_values), series_view(y_values), host);
}
