/*
 * Checks generate_single_miaaft, which fills a matrix with one surrogate of a multivariate series
 * from phases shared by its columns. Each test scripts the host's draws and compares the result
 * with the input or with a second run. The counts of used draws show that extra columns cost none
 * and at which point a bad input is refused.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/failures.h"
#include "scripted_host.h"
#include "surrogates/miaaft.h"

namespace {

std::vector<double> draws(std::size_t count) {
  std::vector<double> u(count);
  // 101 is prime, so the first 101 values all differ, and they stay between 0.05 and 0.95. For i =
  // 3, 111 % 101 = 10 gives about 0.139.
  for (std::size_t i = 0; i < count; ++i) u[i] = 0.05 + 0.9 * ((i * 37) % 101) / 101.0;
  return u;
}

arma::mat fixture(arma::uword n) {
  arma::mat X(n, 3);
  for (arma::uword t = 0; t < n; ++t) {
    X(t, 0) = std::sin(0.3 * t) + 0.01 * ((t * 13) % 7);
    X(t, 1) = static_cast<double>((t * 5) % 4);  // ties
    X(t, 2) = std::exp(0.05 * t);
  }
  return X;
}

TEST(Miaaft, EveryColumnKeepsItsValuesAndOnlyThePhasesAreDrawn) {
  const arma::mat X = fixture(12);
  // A negative or zero iteration limit is accepted too, and must still give back each column's
  // values.
  for (int max_iter : {-1, 0, 1, 40}) {
    // Twelve rows take (12 - 1) / 2 = 5 phases, once for all three columns.
    scripted_host rng(draws(5));
    arma::mat out(12, 3, arma::fill::zeros);
    morva::generate_single_miaaft(X, out, max_iter, rng);
    EXPECT_EQ(rng.used(), 5u) << max_iter;
    for (arma::uword j = 0; j < 3; ++j) {
      EXPECT_TRUE(arma::all(arma::sort(out.col(j)) == arma::sort(X.col(j)))) << max_iter;
    }
  }
}

TEST(Miaaft, EqualColumnsStayEqual) {
  arma::mat X = fixture(9);
  X.col(2) = X.col(0);
  scripted_host rng(draws(4));
  arma::mat out(9, 3);
  morva::generate_single_miaaft(X, out, 25, rng);
  EXPECT_TRUE(arma::all(out.col(0) == out.col(2)));
}

TEST(Miaaft, TwoRowsDrawNothing) {
  scripted_host rng;
  arma::mat out(2, 2);
  // With two rows, (2 - 1) / 2 leaves no phase to draw, so a host without a script is enough.
  morva::generate_single_miaaft(arma::mat({{1, 5}, {2, 4}}), out, 10, rng);
  EXPECT_EQ(rng.used(), 0u);
}

TEST(Miaaft, ColumnsAreTheUnivariateRefinementStartedFromSharedPhases) {
  // A single column started from the shared phases is the same computation column by column, so a
  // two-column result's first column equals the one-column result for the same draws.
  const arma::mat X = fixture(10);
  scripted_host a(draws(4));
  scripted_host b(draws(4));
  arma::mat both(10, 2);
  arma::mat first(10, 1);
  // Both hosts hold the same four draws, so the two runs start from equal phases.
  morva::generate_single_miaaft(X.cols(0, 1), both, 0, a);
  morva::generate_single_miaaft(X.col(0), first, 0, b);
  EXPECT_TRUE(arma::all(both.col(0) == first.col(0)));
}

TEST(Miaaft, Failures) {
  {
    scripted_host rng(draws(2));
    arma::mat X = fixture(6);
    X(3, 1) = std::nan("");
    arma::mat out(6, 3);
    EXPECT_THROW(morva::generate_single_miaaft(X, out, 3, rng), morva::nan_in_order);
    // The NaN is met only after both phases are drawn, so a failed call still advances the host.
    EXPECT_EQ(rng.used(), 2u);
  }
  {
    scripted_host rng(draws(2));
    arma::mat out(6, 0);
    EXPECT_THROW(morva::generate_single_miaaft(arma::mat(6, 0), out, 1, rng), morva::empty_series);
    EXPECT_EQ(rng.used(), 2u);
  }
  {
    scripted_host rng(draws(2));
    arma::mat out;
    EXPECT_THROW(morva::generate_single_miaaft(arma::mat(0, 2), out, 1, rng), std::out_of_range);
    // Without rows the call fails before any draw, unlike the matrix without columns above.
    EXPECT_EQ(rng.used(), 0u);
  }
}

}  // namespace
