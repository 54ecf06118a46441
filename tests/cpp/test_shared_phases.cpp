/*
 * Checks the random phase vector shared by the columns of a multivariate surrogate: zero first,
 * drawn phases up to the middle, then their negatives mirrored. Draws are scripted fractions of a
 * full turn, so layouts can be compared exactly.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "scripted_host.h"
#include "surrogates/shared_phases.h"

namespace {

const double two_pi = 6.283185307179586;

TEST(SharedPhases, LayoutForShortLengths) {
  const double a = 0.25 * two_pi;
  const double b = 0.5 * two_pi;
  const double c = 0.75 * two_pi;
  const std::vector<std::pair<int, arma::vec>> cases = {
      {1, {0}},
      {2, {0, 0}},
      {3, {0, a, -a}},
      {4, {0, a, 0, -a}},
      {5, {0, a, b, -b, -a}},
      {6, {0, a, b, 0, -b, -a}},
      {7, {0, a, b, c, -c, -b, -a}},
  };
  for (const auto& [n, expected] : cases) {
    scripted_host rng({0.25, 0.5, 0.75});
    const arma::vec phases = morva::generate_shared_random_phases(n, rng);
    // Only the phases before the middle are drawn: n = 6 and n = 5 take two, n = 7 takes three.
    EXPECT_EQ(rng.used(), static_cast<std::size_t>(n >= 3 ? (n - 1) / 2 : 0)) << n;
    EXPECT_TRUE(arma::all(phases == expected)) << n << "\n" << phases.t();
  }
}

TEST(SharedPhases, OddSymmetryAtAnyLength) {
  for (int n : {8, 9, 100, 101}) {
    scripted_host rng(std::vector<double>(n, 0.3));
    const arma::vec p = morva::generate_shared_random_phases(n, rng);
    EXPECT_EQ(p[0], 0.0);
    // For even n the middle element is compared with its own negative, which forces it to zero.
    for (int i = 1; i < n; ++i) EXPECT_EQ(p[i], -p[n - i]);
  }
}

TEST(SharedPhases, EmptyLengthIsABoundsFailureWithoutDraws) {
  scripted_host rng({0.5});
  EXPECT_THROW(morva::generate_shared_random_phases(0, rng), std::out_of_range);
  EXPECT_EQ(rng.used(), 0u);
}

}  // namespace
