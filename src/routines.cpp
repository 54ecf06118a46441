// The routines that R reaches through .Call. Each converts its arguments, runs one computation of
// the core with R as its host and converts the result; Rcpp's generated wrappers around them open
// the random-stream scope and turn every exception into an R condition.
#include <RcppArmadillo.h>

#include "r_host.h"
#include "surrogates/iaaft.h"
#include "xi/xi_coefficient.h"

// [[Rcpp::export]]
arma::mat surrogate_iaaft_cpp(const arma::vec& x, int n_surr, int max_iter) {
  r_host host;
  return morva::surrogate_iaaft(x, n_surr, max_iter, host);
}

// [[Rcpp::export]]
double xi_coefficient_export(Rcpp::NumericVector x, Rcpp::NumericVector y) {
  arma::vec y_copy(y.begin(), y.size());
  arma::vec x_copy(x.begin(), x.size());
  r_host host;
  return morva::xi_coefficient(std::move(x_copy), std::move(y_copy), host);
}
