/*
 * Compares fast ways of computing xi at a lag with slower reference results, to the last bit. At a
 * given lag the lead drops its last values and the follower its first, yet the orders are taken
 * once from the whole series and reused for every lag. Where ties need random draws, both sides
 * get hosts with equal draws and must use equally many. The rank table is in turn checked against
 * the pairwise routine: for each lag it is reset, then filled with every column, and only then
 * asked about the leads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/stable_order.h"
#include "scripted_host.h"
#include "xi/lag_pair_xi.h"
#include "xi/rank_table.h"
#include "xi/xi_coefficient.h"

namespace {

std::vector<double> uniform_draws(std::size_t count, std::uint64_t seed) {
  std::vector<double> u(count);
  for (auto& d : u) {
    // The unsigned product wraps modulo 2^64 by definition, so a seed gives the same sequence
    // everywhere. Keeping the top 53 bits and scaling by 2^-53 gives exact doubles from 0 up to
    // but not including 1.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    d = static_cast<double>(seed >> 11) * 0x1.0p-53;
  }
  return u;
}

arma::vec tie_heavy(arma::uword n, std::uint64_t seed) {
  const double inf = std::numeric_limits<double>::infinity();
  // The two zeros compare equal and so tie with each other although their bits differ; the
  // infinities are ordinary values to be ranked.
  const double pool[] = {-inf, -2.5, -1, -0.0, 0.0, 0.5, 1, 3, inf, 0.25, 7.5};
  const std::vector<double> u = uniform_draws(n, seed);
  arma::vec x(n);
  // Even the largest draw times 11 rounds to below 11, so the index never passes 10.
  for (arma::uword i = 0; i < n; ++i) x[i] = pool[static_cast<int>(u[i] * 11)];
  return x;
}

TEST(LagPairXi, SameValuesAndDrawsAsXiOfTheCopiedSegments) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    // Lengths run from 2 to 24, with 200 added for every fifth seed.
    const arma::uword n = 2 + seed % 23 + (seed % 5 == 0 ? 200 : 0);
    const arma::vec lead = tie_heavy(n, seed);
    // Every third seed pairs a series with itself, so at lag 0 both segments are identical.
    const arma::vec follow = seed % 3 == 0 ? lead : tie_heavy(n, seed + 1000);
    const arma::uvec lead_order = morva::stable_order(lead);
    const arma::uvec follow_order = morva::stable_order(follow);
    morva::lag_pair_workspace work;
    // The last lag equals the length and leaves no pairs; the reference is then NA and the fast
    // routine must return a NaN too.
    for (arma::uword lag = 0; lag <= n; ++lag) {
      const std::vector<double> draws = uniform_draws(n, seed * 7919 + lag);
      scripted_host fast_rng(draws);
      scripted_host plain_rng(draws);
      const double fast = morva::lag_pair_xi(lead_order.memptr(), follow.memptr(),
                                             follow_order.memptr(), n, lag, fast_rng, work);
      const arma::uword m = n - lag;
      const double plain = m == 0 ? plain_rng.na_real()
                                  : morva::xi_coefficient(lead.head(m), follow.tail(m), plain_rng);
      // NaN is unequal to itself, so it needs a check of its own.
      if (std::isnan(plain)) {
        EXPECT_TRUE(std::isnan(fast));
      } else {
        EXPECT_EQ(fast, plain) << "n " << n << " lag " << lag;
      }
      EXPECT_EQ(fast_rng.used(), plain_rng.used()) << "n " << n << " lag " << lag;
    }
  }
}

TEST(LagPairXi, ContinuousSeriesDrawNothing) {
  const arma::vec x = arma::vec(uniform_draws(300, 5)) * 10.0;
  const arma::uvec order = morva::stable_order(x);
  morva::lag_pair_workspace work;
  scripted_host rng;
  for (arma::uword lag = 0; lag < 300; ++lag) {
    morva::lag_pair_xi(order.memptr(), x.memptr(), order.memptr(), 300, lag, rng, work);
  }
  EXPECT_EQ(rng.used(), 0u);
  EXPECT_FALSE(morva::has_ties(x.memptr(), order.memptr(), 300));
  // -0.0 and 0.0 must count as a tie, though no two entries have the same bits.
  const arma::vec signed_zeros = {1.0, -0.0, 2.0, 0.0};
  EXPECT_TRUE(
      morva::has_ties(signed_zeros.memptr(), morva::stable_order(signed_zeros).memptr(), 4));
}

// Every lead against every column of the table at once gives, to the last bit, what each pair
// gives alone; for tables of 1 to 6 columns (whole groups and partial ones) and every lag.
TEST(RankTable, EveryLeadAgainstEveryColumnEqualsEachPair) {
  for (arma::uword k : {1u, 3u, 4u, 6u}) {
    const arma::uword n = 37 + 5 * k;
    arma::mat X(n, k);
    for (arma::uword j = 0; j < k; ++j) X.col(j) = arma::vec(uniform_draws(n, 11 * k + j)) - 0.5;
    arma::umat orders(n, k);
    for (arma::uword j = 0; j < k; ++j) orders.col(j) = morva::stable_order(X.col(j));

    morva::rank_table table;
    morva::lag_pair_workspace work;
    scripted_host rng;
    std::vector<double> xi(k);
    // The loop stops while at least two pairs remain.
    for (arma::uword lag = 0; lag + 2 <= n; ++lag) {
      table.reset(n - lag, k);
      // All columns are ranked for this lag before the first lead is asked, because each lead is
      // answered for all k columns at once.
      for (arma::uword c = 0; c < k; ++c) table.rank_tie_free(c, orders.colptr(c), n, lag);
      for (arma::uword i = 0; i < k; ++i) {
        table.xi_of_lead(orders.colptr(i), n, xi.data());
        for (arma::uword c = 0; c < k; ++c) {
          EXPECT_EQ(xi[c], morva::lag_pair_xi(orders.colptr(i), X.colptr(c), orders.colptr(c), n,
                                              lag, rng, work))
              << "k " << k << " lag " << lag << " lead " << i << " column " << c;
        }
      }
    }
    EXPECT_EQ(rng.used(), 0u);
  }
}

}  // namespace
