// The routines that R reaches through .Call. Each converts its arguments, runs one computation of
// the core with R as its host and converts the result; Rcpp's generated wrappers around them open
// the random-stream scope and turn every exception into an R condition.
#include <RcppArmadillo.h>

#include "analyses/xi_acf.h"
#include "analyses/xi_ccf.h"
#include "analyses/xi_matrix.h"
#include "r_host.h"
#include "surrogates/iaaft.h"
#include "xi/xi_coefficient.h"

// [[Rcpp::export]]
arma::mat surrogate_iaaft_cpp(const arma::vec& x, int n_surr, int max_iter) {
  r_host host;
  return morva::surrogate_iaaft(x, n_surr, max_iter, host);
}

// [[Rcpp::export]]
Rcpp::List compute_xi_acf_maxstat_cpp(Rcpp::NumericVector x, int max_lag, int n_surr,
                                      int max_iter) {
  r_host host;
  const morva::xi_acf_result result =
      morva::xi_acf_maxstat(Rcpp::as<arma::vec>(x), max_lag, n_surr, max_iter, host);
  return Rcpp::List::create(Rcpp::Named("xi_empirical") = result.xi_empirical,
                            Rcpp::Named("max_statistic_dist") = result.max_statistic_dist,
                            Rcpp::Named("pointwise_dist") = result.pointwise_dist);
}

// [[Rcpp::export]]
Rcpp::List compute_xi_ccf_maxstat_cpp(Rcpp::NumericVector x, Rcpp::NumericVector y, int max_lag,
                                      int n_surr, int max_iter, bool bidirectional) {
  r_host host;
  const morva::xi_ccf_result result =
      morva::xi_ccf_maxstat(Rcpp::as<arma::vec>(x), Rcpp::as<arma::vec>(y), max_lag, n_surr,
                            max_iter, bidirectional, host);
  return Rcpp::List::create(Rcpp::Named("xi_emp_x_leads") = result.xi_emp_x_leads,
                            Rcpp::Named("xi_emp_y_leads") = result.xi_emp_y_leads,
                            Rcpp::Named("max_dist_lag0") = result.max_dist_lag0,
                            Rcpp::Named("max_dist_lagged") = result.max_dist_lagged);
}

// [[Rcpp::export]]
Rcpp::List compute_xi_matrix_maxstat_cpp(const arma::mat& X, int max_lag, int n_surr,
                                         int max_iter) {
  r_host host;
  const morva::xi_matrix_result result =
      morva::xi_matrix_maxstat(X, max_lag, n_surr, max_iter, host);
  return Rcpp::List::create(Rcpp::Named("xi_emp") = result.xi_emp,
                            Rcpp::Named("max_dist_lag0") = result.max_dist_lag0,
                            Rcpp::Named("max_dist_lagged") = result.max_dist_lagged);
}

// [[Rcpp::export]]
double xi_coefficient_export(Rcpp::NumericVector x, Rcpp::NumericVector y) {
  arma::vec y_copy(y.begin(), y.size());
  arma::vec x_copy(x.begin(), x.size());
  r_host host;
  return morva::xi_coefficient(std::move(x_copy), std::move(y_copy), host);
}
