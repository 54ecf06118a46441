// The registered routines: the five .Call entry points whose names, arguments, results, messages
// and draws are a frozen public surface (see registered/registered_routines.h). Each converts its
// arguments (with the helpers and conventions of boundary.h, in the order in which the generated
// wrappers converted them, which decides the message when several are invalid), runs one
// computation of registered/ (the core's, failing as the routines always have) with R as its host
// and converts the result; Rcpp's generated wrappers around them open the random-stream scope and
// turn every exception into an R condition. Every setting comes from the arguments, never from R's
// options, and every routine runs on R's thread alone.
#include "boundary.h"
#include "r_host.h"
#include "registered/registered_routines.h"
#include "registered/result_memory.h"

using namespace boundary;

// [[Rcpp::export]]
SEXP surrogate_iaaft_cpp(SEXP x, SEXP n_surr, SEXP max_iter) {
  check_length(x, "x");
  Rcpp::Shield<SEXP> x_values(doubles(x));
  const int iterations = Rcpp::as<int>(max_iter);
  const int count = Rcpp::as<int>(n_surr);
  r_host host;
  morva::check_result_memory({static_cast<double>(Rf_xlength(x_values)) * count}, host);
  const arma::mat result =
      morva::registered_surrogate_iaaft(series_view(x_values), count, iterations, host);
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
  const arma::mat series = matrix_view(X_values);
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
  return morva::registered_xi_coefficient(series_view(x_values), series_view(y_values), host);
}
