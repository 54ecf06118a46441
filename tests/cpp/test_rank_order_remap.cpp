// The rank-order remap: a series' values in the rank order of another, alone and continuing from
// the order of an earlier call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/failures.h"
#include "surrogates/rank_order_remap.h"

namespace {

// Reproducible values in [-1, 1).
std::vector<double> values(std::size_t count, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<double> v(count);
  for (double& d : v) d = unit(gen);
  return v;
}

TEST(RankOrderRemap, RemapDistributesTheValuesInTheRankOrderOfTheSource) {
  const arma::vec r = morva::rank_order_remap({2, 1, 2}, {10, 20, 30});
  EXPECT_TRUE(arma::all(r == arma::vec({20, 10, 30})));
  const arma::vec s = morva::rank_order_remap({0.5, -3, 9, 0.1}, {1, 2, 3, 4});
  EXPECT_TRUE(arma::all(s == arma::vec({3, 1, 4, 2})));
}

TEST(RankOrderRemap, RemapRefusesNaN) {
  EXPECT_THROW(morva::rank_order_remap({0.5, std::nan("")}, {1, 2}), morva::nan_in_order);
}

TEST(RankOrderRemap, WithABufferItIsTheStableRemap) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<arma::vec> sources = {
      {},
      {3.0},
      {2, 1, 2},
      {0.0, -0.0, 0.0, -0.0, 1.0, -1.0},
      {inf, -inf, 0.5, inf, -inf, 0.5, 0.5},
      arma::round(arma::vec(values(300, 1)) * 4),
      arma::vec(values(1000, 2)),
  };
  // Each source is remapped after one of another length, after itself reversed (an earlier order
  // far from its own) and after a slightly shifted copy of itself (an earlier order close to it).
  morva::remap_buffer buffer;
  for (const arma::vec& source : sources) {
    const arma::vec sorted = arma::linspace(1, source.n_elem, source.n_elem);
    const arma::vec expected = morva::rank_order_remap(source, sorted);
    const arma::vec reversed = arma::reverse(source);
    const arma::vec shifted = source + 1e-3 * arma::vec(values(source.n_elem, 4));
    for (const arma::vec& earlier : {reversed, shifted}) {
      arma::vec remapped;
      morva::rank_order_remap(source, sorted, remapped, buffer);
      EXPECT_TRUE(arma::all(remapped == expected)) << source.n_elem;
      morva::rank_order_remap(earlier, sorted, remapped, buffer);
      morva::rank_order_remap(source, sorted, remapped, buffer);
      EXPECT_TRUE(arma::all(remapped == expected)) << source.n_elem;
    }
  }
  // A NaN fails before anything is written, also as the first series of its length, and leaves the
  // buffer fit for the next remap.
  for (int attempt = 0; attempt < 2; ++attempt) {
    arma::vec untouched = {7, 7, 7};
    EXPECT_THROW(morva::rank_order_remap(arma::vec({0.5, std::nan(""), 0.1}), arma::vec({1, 2, 3}),
                                         untouched, buffer),
                 morva::nan_in_order);
    EXPECT_TRUE(arma::all(untouched == 7.0));
  }
  arma::vec remapped;
  morva::rank_order_remap(arma::vec({0.5, -2, 0.1}), arma::vec({1, 2, 3}), remapped, buffer);
  EXPECT_TRUE(arma::all(remapped == arma::vec({3, 1, 2})));
}

}  // namespace
