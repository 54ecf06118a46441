/*
 * Checks the search that exchanges values of a series to bring its lagged products and end sums
 * closer to a target profile. The quick formulas for one exchange are compared with profiles
 * recomputed from scratch, and the finished search is checked by trying the remaining exchanges by
 * brute force. Both rest on one squared distance between profiles, where smaller is closer. The
 * search works in place on three arrays that must stay in step: the series, its companion values
 * and the ascending order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "core/stable_order.h"
#include "surrogates/exchange_effect.h"
#include "surrogates/lag_matching.h"

namespace {

// Entry 0 of each profile is left out, since lags count from 1. Products, head sums and tail sums
// weigh equally.
double distance(const morva::lag_profile& a, const morva::lag_profile& b, arma::uword lags) {
  double sum = 0.0;
  for (arma::uword h = 1; h <= lags; ++h) {
    sum += (a.products[h] - b.products[h]) * (a.products[h] - b.products[h]) +
           (a.head[h] - b.head[h]) * (a.head[h] - b.head[h]) +
           (a.tail[h] - b.tail[h]) * (a.tail[h] - b.tail[h]);
  }
  return sum;
}

TEST(LagProfile, SumsProductsAndEndsLagByLag) {
  const double z[] = {1, -1, 2, 0};
  // At lag 1 the products are 1·(-1) + (-1)·2 + 2·0 = -3, and at lag 2 they are 1·2 + (-1)·0 = 2.
  // The head at lag h sums the first h values (1, then 1 - 1 = 0) and the tail the last h (0, then
  // 2 + 0 = 2).
  const morva::lag_profile p = morva::lag_profile_of(z, 4, 2);
  EXPECT_EQ(p.products, (std::vector<double>{0, -3, 2}));
  EXPECT_EQ(p.head, (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(p.tail, (std::vector<double>{0, 0, 2}));
  // These counts fit 40 over the square root of the lags, rounded up, with a floor of 8: 9 lags
  // give 13.3 and so 14, while 100 lags would give 4 and get 8.
  EXPECT_EQ(morva::candidates_per_boundary(1), 40u);
  EXPECT_EQ(morva::candidates_per_boundary(4), 20u);
  EXPECT_EQ(morva::candidates_per_boundary(9), 14u);
  EXPECT_EQ(morva::candidates_per_boundary(100), 8u);
}

// The gain of every exchange on random tie-heavy series, near the ends and at distances up to the
// lags included, against the change of the squared distance on recomputed profiles; its bound
// must never exceed it.
TEST(ExchangeGain, IsTheChangeOfTheSquaredDistance) {
  std::mt19937 gen(33);
  for (int trial = 0; trial < 40; ++trial) {
    // Lengths run from 6 to 35 and lags from 1 to 5, so the longest lag always stays below the
    // length.
    const arma::uword n = 6 + trial % 30;
    const arma::uword lags = 1 + trial % 5;
    std::vector<double> z(n), other(n);
    for (arma::uword t = 0; t < n; ++t) z[t] = static_cast<double>(gen() % 4) * 0.7 - 1.0;
    for (arma::uword t = 0; t < n; ++t) other[t] = static_cast<double>(gen() % 4) * 0.7 - 1.0;
    const morva::lag_profile target = morva::lag_profile_of(other.data(), n, lags);
    const morva::lag_profile now = morva::lag_profile_of(z.data(), n, lags);
    std::vector<double> product(lags + 1), head(lags + 1), tail(lags + 1);
    // The gain takes deviations as current minus target; the opposite sign would turn its linear
    // terms round.
    for (arma::uword h = 1; h <= lags; ++h) {
      product[h] = now.products[h] - target.products[h];
      head[h] = now.head[h] - target.head[h];
      tail[h] = now.tail[h] - target.tail[h];
    }
    std::vector<double> sums(n * lags);
    std::vector<morva::neighbourhood> near(n);
    for (arma::uword i = 0; i < n; ++i) {
      // Each position fills its own stretch of `lags` numbers, so position i starts at i * lags.
      morva::describe(z.data(), n, i, lags, product, &sums[i * lags], near[i]);
    }
    const double before = distance(now, target, lags);
    for (arma::uword i = 0; i < n; ++i) {
      for (arma::uword j = 0; j < n; ++j) {
        if (i == j) continue;
        std::vector<double> moved = z;
        std::swap(moved[i], moved[j]);
        const double change =
            distance(morva::lag_profile_of(moved.data(), n, lags), target, lags) - before;
        // This is what position i gains and position j loses. It is 0 for tied values, whose
        // exchange must change nothing.
        const double d = z[j] - z[i];
        // Despite the name, a negative gain is the improvement: it is the new squared distance
        // minus the old one.
        const double gain = morva::exchange_gain(i, j, d, near[i], near[j], lags, n,
                                                 {product.data(), head.data(), tail.data()});
        ASSERT_NEAR(gain, change, 1e-9) << "trial " << trial << ": " << i << ", " << j;
        // The bound is given neither the deviations nor the length, only the two neighbourhoods,
        // so it may be loose but must stay at or below the gain. The slack covers rounding.
        ASSERT_LE(morva::gain_at_least(i, j, d, near[i], near[j], lags), gain + 1e-9);
      }
    }
  }
}

// Short tie-heavy series, short enough that every position is offered at every boundary: the
// matching must keep the values, keep the order ascending, never move away from the target, and
// stop only where no exchange of two values of neighbouring levels (found by brute force on
// recomputed profiles) would come closer.
TEST(LagMatching, StopsOnlyWhereNoExchangeComesCloser) {
  std::mt19937 gen(31);
  for (int trial = 0; trial < 60; ++trial) {
    const arma::uword n = 8 + trial % 15;
    const int levels = 2 + trial % 3;
    const arma::uword lags = 1 + trial % 4;
    std::vector<double> z(n), other(n);
    // Levels lie exactly 1 apart (-0.5, 0.5, 1.5, ...), so the brute-force loop below can pick out
    // neighbouring levels with an exact comparison.
    for (arma::uword t = 0; t < n; ++t) z[t] = static_cast<double>(gen() % levels) - 0.5;
    other = z;
    // The target belongs to a shuffle of the same values, so some arrangement of z reaches it
    // exactly.
    std::shuffle(other.begin(), other.end(), gen);
    const morva::lag_profile target = morva::lag_profile_of(other.data(), n, lags);
    std::vector<double> values(n);
    // The companion values are ten times z, which shows afterwards whether every exchange moved
    // both arrays together.
    for (arma::uword t = 0; t < n; ++t) values[t] = 10.0 * z[t];
    std::vector<arma::uword> order(n);
    morva::order_scratch scratch;
    morva::stable_order(z.data(), n, order.data(), scratch);
    const double before = distance(morva::lag_profile_of(z.data(), n, lags), target, lags);

    morva::match_lag_profile(target, lags, z.data(), values.data(), order.data(), n);

    std::vector<double> kept = z, given = other;
    std::sort(kept.begin(), kept.end());
    std::sort(given.begin(), given.end());
    ASSERT_EQ(kept, given) << trial;
    for (arma::uword t = 0; t < n; ++t) ASSERT_EQ(values[t], 10.0 * z[t]) << trial;
    for (arma::uword k = 1; k < n; ++k) ASSERT_LE(z[order[k - 1]], z[order[k]]) << trial;
    const double after = distance(morva::lag_profile_of(z.data(), n, lags), target, lags);
    EXPECT_LE(after, before) << trial;
    for (arma::uword i = 0; i < n; ++i) {
      for (arma::uword j = 0; j < n; ++j) {
        // Taking i as the lower and j as the upper value visits each pair of neighbouring levels
        // once; tied pairs and wider steps are outside what the search promises.
        if (z[j] - z[i] != 1.0) continue;
        std::vector<double> moved = z;
        std::swap(moved[i], moved[j]);
        EXPECT_GE(distance(morva::lag_profile_of(moved.data(), n, lags), target, lags),
                  after - 1e-9)
            << "trial " << trial << ": exchanging " << i << " and " << j;
      }
    }
  }
}

TEST(LagMatching, LeavesASeriesAtItsOwnProfileAlone) {
  std::mt19937 gen(32);
  const arma::uword n = 200;
  std::vector<double> z(n);
  for (double& v : z) v = static_cast<double>(gen() % 3);
  const std::vector<double> start = z;
  std::vector<double> values = z;
  std::vector<arma::uword> order(n);
  morva::order_scratch scratch;
  morva::stable_order(z.data(), n, order.data(), scratch);
  // The target is the series' own profile, so the distance starts at 0 and nothing can come
  // closer. Exact equality below also rules out exchanges that would merely keep the distance.
  morva::match_lag_profile(morva::lag_profile_of(z.data(), n, 5), 5, z.data(), values.data(),
                           order.data(), n);
  EXPECT_EQ(z, start);
  EXPECT_EQ(values, start);
}

}  // namespace
