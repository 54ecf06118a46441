/*
 * Checks xi_coefficient on series small enough to work out by hand: y is ranked, the ranks are
 * read in the order of x, and the sum s of their absolute steps gives 1 - 3s / (n * n - 1). A
 * scripted host supplies the draws that break ties of y, and its count shows which checks come
 * before any draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "core/failures.h"
#include "scripted_host.h"
#include "xi/xi_coefficient.h"

namespace {

double xi(const arma::vec& x, const arma::vec& y, scripted_host& rng) {
  return morva::xi_coefficient(x, y, rng);
}

TEST(XiCoefficient, FewerThanTwoValuesIsMissingWithoutLookingAtY) {
  scripted_host rng;
  // Too few values of x decide the result first: neither the unequal length here nor the NaN in y
  // below raises a failure.
  EXPECT_TRUE(std::isnan(xi(arma::vec(), arma::vec({1, 1, 1}), rng)));
  EXPECT_TRUE(std::isnan(xi({3.0}, {std::nan("")}, rng)));
  EXPECT_EQ(rng.used(), 0u);
}

TEST(XiCoefficient, SmallSeriesWithoutTies) {
  scripted_host rng;
  EXPECT_EQ(xi({1, 2}, {9, 4}, rng), 0.0);
  EXPECT_EQ(xi({1, 2, 3}, {1, 2, 3}, rng), 0.25);
  EXPECT_EQ(xi({1, 2, 3}, {3, 2, 1}, rng), 0.25);
  // Ranks (1, 3, 2) step by 2 and 1, so s = 3 and the result is 1 - 9 / 8.
  EXPECT_EQ(xi({1, 2, 3}, {1, 3, 2}, rng), -0.125);
  // x supplies the order: ranks of y taken at x = 1, 2, 3 are (2, 1, 3).
  EXPECT_EQ(xi({3, 1, 2}, {3, 2, 1}, rng), -0.125);
  EXPECT_EQ(rng.used(), 0u);
}

TEST(XiCoefficient, MonotoneRelationGivesTheLargestValue) {
  scripted_host rng;
  const arma::uword n = 101;
  const arma::vec x = arma::regspace(1, n);
  const arma::vec y = arma::exp(x / 10.0);
  // Monotone ranks step by 1, so s = n - 1 and the formula reduces to (n - 2) / (n + 1), here 99 /
  // 102.
  EXPECT_NEAR(xi(x, y, rng), (n - 2.0) / (n + 1.0), 1e-15);
  EXPECT_EQ(rng.used(), 0u);
}

TEST(XiCoefficient, TiesOfYDrawWhileTiesOfXKeepPositionOrder) {
  // x constant: order is position order. y = (1, 1, 2): one draw; 0.9 keeps ranks (1, 2, 3).
  scripted_host keep({0.9});
  EXPECT_EQ(xi({5, 5, 5}, {1, 1, 2}, keep), 0.25);
  EXPECT_EQ(keep.used(), 1u);
  // 0.1 swaps the tie: ranks (2, 1, 3), not monotone.
  scripted_host swap({0.1});
  EXPECT_EQ(xi({5, 5, 5}, {1, 1, 2}, swap), -0.125);
}

TEST(XiCoefficient, FormulaIsEvaluatedInTheStatedOrder) {
  scripted_host rng;
  const arma::vec x = {0.1, 0.7, 0.3, 0.9, 0.5, 0.2, 0.8};
  const arma::vec y = {4, 1, 7, 2, 6, 3, 5};
  // ranks of y in x-order: x order is positions (0,5,2,4,1,6,3) -> y (4,3,7,6,1,5,2)
  const double s = 1 + 4 + 1 + 5 + 4 + 3;
  // s is 18, so the value is 1 - 54 / 48 = -0.125.
  EXPECT_EQ(xi(x, y, rng), 1.0 - (s * 3.0) / (7.0 * 7.0 - 1.0));
}

TEST(XiCoefficient, UnequalLengthsAreRefusedBeforeAnyDraw) {
  for (const arma::vec& y : {arma::vec({1, 1}), arma::vec({1, 1, 1, 1})}) {
    scripted_host rng({0.5, 0.5, 0.5});
    try {
      xi({1, 2, 3}, y, rng);
      // Without this line a call that returned normally would pass the test.
      ADD_FAILURE() << "no failure";
    } catch (const host_stop& e) {
      EXPECT_EQ(std::string(e.what()), "C++ Error: 'x' and 'y' must have the same length (3 and " +
                                           std::to_string(y.n_elem) + ").");
    }
    EXPECT_EQ(rng.used(), 0u);
  }
}

TEST(XiCoefficient, NaNInYFailsFirstAndNaNInXAfterTheDrawsOfY) {
  scripted_host in_y({0.5});
  EXPECT_THROW(xi({std::nan(""), 1, 2}, {1, 1, std::nan("")}, in_y), morva::nan_in_order);
  EXPECT_EQ(in_y.used(), 0u);
  scripted_host in_x({0.5});
  EXPECT_THROW(xi({std::nan(""), 1, 2}, {1, 1, 2}, in_x), morva::nan_in_order);
  // The single draw broke the tie in y, so y is ranked before x is ordered.
  EXPECT_EQ(in_x.used(), 1u);
}

}  // namespace
