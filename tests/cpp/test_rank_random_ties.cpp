/*
 * Checks the tie-breaking shuffle and the ranking built on it. A scripted host supplies known
 * uniform draws in order, so each expected permutation can be worked out by hand. The count from
 * used() is checked as well as the values, because a surplus draw would shift every later random
 * result without changing these ranks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/failures.h"
#include "scripted_host.h"
#include "xi/rank_random_ties.h"

namespace {

arma::uvec ranks_of(const arma::vec& x, scripted_host& rng) {
  return morva::rank_random_ties_r_sync(x, rng);
}

TEST(Shuffle, MovesFromTheLastPositionTowardsTheSecond) {
  // i = 3: j = floor(4 * 0.1) = 0; i = 2: j = floor(3 * 0.99) = 2; i = 1: j = floor(2 * 0.5) = 1
  scripted_host rng({0.1, 0.99, 0.5});
  arma::uvec v = {10, 11, 12, 13};
  morva::shuffle_index_range(v.memptr(), v.n_elem, rng);
  EXPECT_EQ(rng.used(), 3u);
  EXPECT_TRUE(arma::all(v == arma::uvec({13, 11, 12, 10})));
}

// Here floor(3 * 1.0) = 3 lies past the last element, so the index has to be held at i; each value
// then swaps with itself and the vector stays as it was.
TEST(Shuffle, ADrawOfOneStaysWithinTheUnshuffledPart) {
  scripted_host rng({1.0, 1.0});
  arma::uvec v = {0, 1, 2};
  morva::shuffle_index_range(v.memptr(), v.n_elem, rng);
  EXPECT_TRUE(arma::all(v == arma::uvec({0, 1, 2})));
}

TEST(Shuffle, ADrawOfZeroSwapsWithTheFirst) {
  scripted_host rng({0.0, 0.0});
  arma::uvec v = {0, 1, 2};
  morva::shuffle_index_range(v.memptr(), v.n_elem, rng);
  // i = 2 swaps with 0 -> (2, 1, 0); i = 1 swaps with 0 -> (1, 2, 0)
  EXPECT_TRUE(arma::all(v == arma::uvec({1, 2, 0})));
}

TEST(Shuffle, ShortVectorsDrawNothing) {
  scripted_host rng;
  arma::uvec empty;
  arma::uvec one = {7};
  morva::shuffle_index_range(empty.memptr(), empty.n_elem, rng);
  morva::shuffle_index_range(one.memptr(), one.n_elem, rng);
  EXPECT_EQ(rng.used(), 0u);
  EXPECT_EQ(one[0], 7u);
}

// The 3s sit at positions 1 and 3 and draw first: floor(2 * 0.7) = 1 leaves them, giving ranks 1
// and 2. The 5s at (0, 2, 4) take floor(3 * 0.2) = 0, giving (4, 2, 0), then floor(2 * 0.9) = 1,
// so position 4 gets rank 3 and position 0 rank 5.
TEST(Ranking, WorkedExampleDrawsGroupsInAscendingOrderOfValue) {
  scripted_host rng({0.7, 0.2, 0.9});
  const arma::uvec r = ranks_of({5, 3, 5, 3, 5}, rng);
  EXPECT_EQ(rng.used(), 3u);
  EXPECT_TRUE(arma::all(r == arma::uvec({5, 1, 4, 2, 3})));
}

TEST(Ranking, TwoEqualValuesSwapOnlyForADrawBelowOneHalf) {
  scripted_host low({0.49});
  EXPECT_TRUE(arma::all(ranks_of({1, 4, 1}, low) == arma::uvec({2, 3, 1})));
  scripted_host high({0.5});
  EXPECT_TRUE(arma::all(ranks_of({1, 4, 1}, high) == arma::uvec({1, 3, 2})));
}

TEST(Ranking, SeriesWithoutTiesDrawsNothing) {
  scripted_host rng;
  EXPECT_TRUE(arma::all(ranks_of({0.3, -2, 7, 1e300}, rng) == arma::uvec({2, 1, 3, 4})));
  EXPECT_TRUE(ranks_of(arma::vec(), rng).is_empty());
  EXPECT_TRUE(arma::all(ranks_of({4.0}, rng) == arma::uvec({1})));
  EXPECT_EQ(rng.used(), 0u);
}

TEST(Ranking, SignedZerosAndRepeatedInfinitiesAreTies) {
  const double inf = std::numeric_limits<double>::infinity();
  scripted_host rng({0.9, 0.9, 0.9});
  const arma::uvec r = ranks_of({inf, -0.0, -inf, 0.0, inf, -inf}, rng);
  EXPECT_EQ(rng.used(), 3u);
  // Draws of 0.9 leave every pair in position order.
  EXPECT_TRUE(arma::all(r == arma::uvec({5, 3, 1, 4, 6, 2})));
}

TEST(Ranking, ConstantSeriesIsOnePermutationFromTheDraws) {
  scripted_host rng({0.0, 0.0, 0.0});
  const arma::uvec r = ranks_of({2, 2, 2, 2}, rng);
  EXPECT_EQ(rng.used(), 3u);
  // order (0,1,2,3) -> i=3,j=0: (3,1,2,0) -> i=2,j=0: (2,1,3,0) -> i=1,j=0: (1,2,3,0)
  EXPECT_TRUE(arma::all(r == arma::uvec({4, 1, 2, 3})));
}

TEST(Ranking, NaNFailsBeforeAnyDraw) {
  scripted_host rng({0.5, 0.5});
  // The two 1s would use a draw if ranking began, so the zero count below shows that the NaN is
  // found first.
  EXPECT_THROW(ranks_of({1, 1, std::nan(""), 2}, rng), morva::nan_in_order);
  EXPECT_EQ(rng.used(), 0u);
}

TEST(Ranking, LongTiedSeriesStartsFromPositionOrder) {
  // With every draw at 0.999 nothing moves, so ranks follow position order within each value:
  // the starting order must be the stable one, even for long vectors.
  const arma::uword n = 5000;
  arma::vec x(n);
  for (arma::uword i = 0; i < n; ++i) x[i] = static_cast<double>((i * 7919) % 13);
  scripted_host rng(std::vector<double>(n, 0.999));
  const arma::uvec r = ranks_of(x, rng);
  // A group of g equal values takes g - 1 draws, and 13 distinct values occur, hence n - 13.
  EXPECT_EQ(rng.used(), n - 13);
  for (arma::uword i = 0; i < n; ++i) {
    // Equal values recur every 13 positions, so a window of 40 meets the next three of them
    // without comparing all pairs.
    for (arma::uword j = i + 1; j < n && j < i + 40; ++j) {
      if (x[i] == x[j]) {
        ASSERT_LT(r[i], r[j]);
      }
    }
  }
}

}  // namespace
