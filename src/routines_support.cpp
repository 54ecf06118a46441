// Native helpers of the R code's set-up: the ranks and the distinct values of a series, which R's
// own sort computes slowly on long series, and how many surrogates' draws an analysis holds at
// once, for the R code's memory estimate. None of them draws.
#include <algorithm>
#include <limits>
#include <vector>

#include "boundary.h"
#include "core/parallel.h"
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

// How many surrogates' draws an analysis holds at once (draw_slots() in core/parallel.h), for the
// R code's memory estimate.
// [[Rcpp::export(rng = false)]]
double draw_slots_cpp(double count, double draws_per_item, int threads) {
  if (!(count >= 0 && draws_per_item >= 0 && threads >= 1)) {
    Rcpp::stop("C++ Error: counts must not be negative, with at least one thread.");
  }
  // Counts past the native range hold as many slots as the largest one does.
  const auto clamped = [](double value) {
    return static_cast<arma::uword>(
        std::min(value, static_cast<double>(std::numeric_limits<arma::uword>::max())));
  };
  return static_cast<double>(
      morva::draw_slots(clamped(count), clamped(draws_per_item), static_cast<unsigned>(threads)));
}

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
