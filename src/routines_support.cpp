// Native helpers of the R code's set-up: the ranks and the distinct values of a series, which R's
// own sort computes slowly on long series. None of them draws.
#include <vector>

#include "boundary.h"
#include "core/ranks.h"
#include "core/stable_order.h"
#include "r_host.h"

using namespace boundary;

namespace {

// The stable order of an R double vector's values, looking for interrupts on long series.
std::vector<arma::uword> stable_order_of(SEXP values) {
  const arma::uword n = static_cast<arma::uword>(Rf_xlength(values));
  std::vector<arma::uword> order(n);
  r_host host;
  morva::order_scratch scratch;
  scratch.interrupts = &host;
  morva::stable_order(REAL(values), n, order.data(), scratch);
  return order;
}

}  // namespace

// The ranks of x (no NA) as rank(x, ties.method = "average") gives them, and its number of
// distinct values as length(unique(x)): R's sort takes about half a second for 10^6 values and
// leaves its temporaries to R's collector.
// [[Rcpp::export(rng = false)]]
SEXP average_ranks_cpp(SEXP x) {
  check_length(x, "x");
  Rcpp::Shield<SEXP> x_values(doubles(x));
  Rcpp::Shield<SEXP> ranks(Rf_allocVector(REALSXP, Rf_xlength(x_values)));
  const std::vector<arma::uword> order = stable_order_of(x_values);
  morva::average_ranks(REAL(x_values), order.data(), order.size(), REAL(ranks));
  return ranks;
}

// [[Rcpp::export(rng = false)]]
double distinct_count_cpp(SEXP x) {
  check_length(x, "x");
  Rcpp::Shield<SEXP> x_values(doubles(x));
  const std::vector<arma::uword> order = stable_order_of(x_values);
  return static_cast<double>(morva::distinct_values(REAL(x_values), order.data(), order.size()));
}
