// The xi statistic of the R face: Chatterjee's tie rule with scripted draws, the boosted sums and
// the magnitude keys.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/stable_order.h"
#include "scripted_host.h"
#include "xi/magnitudes.h"
#include "xi/xi_coefficient.h"
#include "xi/xi_statistic.h"

namespace {

morva::xi_settings chatterjee(unsigned neighbours = 1) {
  morva::xi_settings s;
  s.ties = morva::tie_rule::chatterjee;
  s.neighbours = neighbours;
  return s;
}

TEST(XiStatistic, TiesInXAreShuffledGroupByGroupInAscendingOrderOfValue) {
  // x = (5, 3, 5, 3, 5): the group of 3s (positions 1, 3) is shuffled first, then the group of 5s
  // (positions 0, 2, 4), exactly as the random-tie ranking shuffles them; y has no ties.
  const arma::vec x = {5, 3, 5, 3, 5};
  const arma::vec y = {10, 20, 30, 40, 50};
  scripted_host rng({0.7, 0.2, 0.9});
  // 0.7 keeps (1, 3); 0.2 swaps 4 and 0 giving (4, 2, 0); 0.9 keeps it: x-order (1, 3, 4, 2, 0),
  // whose y ranks are (2, 4, 5, 3, 1): jumps 2 + 1 + 2 + 2 = 7.
  EXPECT_DOUBLE_EQ(morva::xi_statistic(x, y, chatterjee(), rng), 1.0 - 3.0 * 7.0 / 24.0);
  EXPECT_EQ(rng.used(), 3u);
}

TEST(XiStatistic, TiesInYEnterThroughCountsAndDrawNothing) {
  // y = (1, 1, 2, 2) in x-order: r = (2, 2, 4, 4), l = (4, 4, 2, 2), sum l (n - l) = 8, jumps 2.
  scripted_host rng;
  EXPECT_DOUBLE_EQ(morva::xi_statistic({1, 2, 3, 4}, {1, 1, 2, 2}, chatterjee(), rng),
                   1.0 - 4.0 * 2.0 / (2.0 * 8.0));
  EXPECT_TRUE(std::isnan(morva::xi_statistic({1, 2, 3, 4}, {7, 7, 7, 7}, chatterjee(), rng)));
  EXPECT_EQ(rng.used(), 0u);
}

TEST(XiStatistic, WithoutTiesBothRulesGiveTheRegisteredCoefficientBitForBit) {
  std::mt19937 gen(3);
  std::normal_distribution<double> normal;
  for (int trial = 0; trial < 20; ++trial) {
    arma::vec x(50 + trial), y(50 + trial);
    for (double& v : x) v = normal(gen);
    for (double& v : y) v = normal(gen);
    scripted_host rng;
    EXPECT_EQ(morva::xi_statistic(x, y, chatterjee(), rng), morva::xi_coefficient(x, y, rng));
    EXPECT_EQ(rng.used(), 0u);
  }
}

TEST(XiStatistic, BoostedSumsCompareEachPointWithItsRightNeighbours) {
  // y monotone in x: every jump to the d-th neighbour is d, so S_M = sum_d d (n - d).
  const arma::vec x = arma::regspace(1, 10);
  scripted_host rng;
  for (unsigned m = 1; m <= 12; ++m) {
    const double neighbours = std::min(m, 9u);
    double jumps = 0.0;
    double pairs = 0.0;
    for (double d = 1; d <= neighbours; ++d) {
      jumps += d * (10 - d);
      pairs += 10 - d;
    }
    EXPECT_NEAR(morva::xi_statistic(x, x, chatterjee(m), rng), 1.0 - 3.0 * jumps / (11.0 * pairs),
                1e-15)
        << m;
  }
}

// Against a direct sum over every (point, d-th neighbour) pair of untied random series, at lengths
// and neighbour counts where the sums run in blocks of eight points and of four distances, with
// the heads and tails around them.
TEST(XiStatistic, BoostedSumsAgreeWithEveryNeighbourPairAddedDirectly) {
  std::mt19937 gen(23);
  std::normal_distribution<double> normal;
  for (const arma::uword n : {6u, 37u, 301u}) {
    arma::vec x(n);
    arma::vec y(n);
    for (arma::uword t = 0; t < n; ++t) {
      x[t] = normal(gen);
      y[t] = x[t] * x[t] + normal(gen);
    }
    // The ranks of y in the order of x.
    const arma::uvec by_x = arma::sort_index(x);
    const arma::vec y_in_x_order = y.elem(by_x);
    const arma::uvec y_ranks = arma::sort_index(arma::sort_index(y_in_x_order));
    for (const unsigned neighbours : {1u, 3u, 4u, 7u, 9u, 50u}) {
      const arma::uword last = std::min<arma::uword>(neighbours, n - 1);
      double jumps = 0.0;
      double pairs = 0.0;
      for (arma::uword d = 1; d <= last; ++d) {
        for (arma::uword k = d; k < n; ++k) {
          jumps += std::abs(double(y_ranks[k]) - double(y_ranks[k - d]));
        }
        pairs += double(n - d);
      }
      scripted_host rng;
      EXPECT_NEAR(morva::xi_statistic(x, y, chatterjee(neighbours), rng),
                  1.0 - 3.0 * jumps / ((n + 1.0) * pairs), 1e-14)
          << n << " " << neighbours;
    }
  }
}

TEST(XiStatistic, SeveralNeighbourCountsGiveEachCountAloneFromOneSetOfDraws) {
  // Tie-heavy pairs: the ordering draws, and every count must read the same ordering.
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> level(0, 3);
  const std::vector<arma::uword> scales = {1, 2, 5, 40};
  for (int trial = 0; trial < 10; ++trial) {
    const arma::uword n = 30 + trial;
    arma::vec x(n), y(n);
    for (double& v : x) v = level(gen);
    for (double& v : y) v = level(gen) + 0.5 * (trial % 2);
    const arma::uvec x_order = morva::stable_order(x);
    const arma::uvec y_order = morva::stable_order(y);
    const std::vector<double> draws = uniform_draws(gen, n);
    for (const morva::tie_rule ties : {morva::tie_rule::chatterjee, morva::tie_rule::position}) {
      const arma::uword lag = trial % 3;
      scripted_host together(draws);
      morva::xi_statistic_workspace work;
      std::vector<double> out(scales.size());
      morva::lag_pair_statistics(x.memptr(), x_order.memptr(), y.memptr(), y_order.memptr(), n, lag,
                                 ties, scales, together, work, out.data());
      for (arma::uword s = 0; s < scales.size(); ++s) {
        scripted_host alone(draws);
        morva::xi_settings settings;
        settings.ties = ties;
        settings.neighbours = static_cast<unsigned>(scales[s]);
        const double expected =
            morva::lag_pair_statistic(x.memptr(), x_order.memptr(), y.memptr(), y_order.memptr(), n,
                                      lag, settings, alone, work);
        if (std::isnan(expected)) {
          EXPECT_TRUE(std::isnan(out[s]));
        } else {
          EXPECT_EQ(out[s], expected) << trial << " " << s;
        }
        if (s > 0) EXPECT_EQ(together.used(), alone.used());
      }
    }
  }
}

TEST(Magnitudes, KeysCountTheDistanceFromTheMiddleRankUpperSideLarger) {
  const arma::vec values = {0.5, -2, 3, 0.1, -0.7, 0.5};
  const arma::uvec order = morva::stable_order(values);
  arma::vec keys(values.n_elem);
  morva::magnitude_keys(values.memptr(), order.memptr(), values.n_elem, keys.memptr());
  // Average ranks (4.5, 1, 6, 3, 2, 4.5) against the middle 3.5: twice the distances 2, 5, 5, 1, 3,
  // 2, each doubled and one more on the upper side.
  const arma::vec expected = {5, 10, 11, 2, 6, 5};
  EXPECT_TRUE(arma::approx_equal(keys, expected, "absdiff", 0.0));
}

}  // namespace
