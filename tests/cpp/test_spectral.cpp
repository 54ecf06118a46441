/*
 * Checks the free spectral operations, the rank remap and the convergence measure on inputs small
 * enough to work out by hand. Amplitudes and phases are taken apart and put together again by the
 * synthesis, while the edge cases fix what happens with empty, single, NaN and mismatched input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/failures.h"
#include "surrogates/largest_change.h"
#include "surrogates/rank_order_remap.h"
#include "surrogates/spectral.h"

namespace {

const double pi = 3.141592653589793;

TEST(Spectral, OneValue) {
  EXPECT_EQ(morva::amplitude_spectrum({-2.5})[0], 2.5);
  EXPECT_EQ(morva::phase_spectrum({3.0})[0], 0.0);
  EXPECT_EQ(morva::phase_spectrum({-3.0})[0], pi);
  EXPECT_DOUBLE_EQ(morva::synthesize_from_phases({2.0}, {pi / 3})[0], 2.0 * std::cos(pi / 3));
  EXPECT_EQ(morva::rank_order_remap({42.0}, {7.0})[0], 7.0);
}

TEST(Spectral, TwoValuesHaveRealBins) {
  // The bins are 1 + 4 = 5 and 1 - 4 = -3. The modulus drops the sign of the second, which
  // survives as a phase of pi.
  const arma::vec a = morva::amplitude_spectrum({1.0, 4.0});
  EXPECT_EQ(a[0], 5.0);
  EXPECT_EQ(a[1], 3.0);
  const arma::vec p = morva::phase_spectrum({1.0, 4.0});
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(p[1], pi);
}

TEST(Spectral, AmplitudesAndPhasesOfAPrimeLengthSeriesGiveItBack) {
  const arma::vec x = {0.3, -1.2, 2.2, 0.0, 5.1, -0.7, 1.9};
  const arma::vec a = morva::amplitude_spectrum(x);
  ASSERT_EQ(a.n_elem, 7u);
  // Bins k and n - k of a real series are conjugate: same modulus, at its own length 7.
  for (arma::uword k = 1; k < 7; ++k) EXPECT_NEAR(a[k], a[7 - k], 1e-12);
  const arma::vec y = morva::synthesize_from_phases(a, morva::phase_spectrum(x));
  EXPECT_LT(arma::abs(y - x).max(), 1e-12);
  // Bin 0 is the plain sum, here 7.6; its amplitude equals the sum only because that is positive.
  EXPECT_NEAR(a[0], arma::accu(x), 1e-12);
}

TEST(Spectral, EmptySeriesGiveEmptyResults) {
  const arma::vec empty;
  EXPECT_TRUE(morva::amplitude_spectrum(empty).is_empty());
  EXPECT_TRUE(morva::phase_spectrum(empty).is_empty());
  EXPECT_TRUE(morva::synthesize_from_phases(empty, empty).is_empty());
  EXPECT_TRUE(morva::rank_order_remap(empty, empty).is_empty());
  EXPECT_TRUE(morva::sorted_values(empty).is_empty());
}

TEST(Spectral, ValueSetIsAscendingAndAcceptsNaN) {
  EXPECT_TRUE(arma::all(morva::sorted_values({3, -1, 2, -1}) == arma::vec({-1, -1, 2, 3})));
  // Only the count is checked, since where the NaN lands in the order is not part of this test.
  EXPECT_EQ(morva::sorted_values({1, std::nan(""), 0}).n_elem, 3u);
}

TEST(Spectral, SynthesisRefusesMismatchedLengths) {
  try {
    morva::synthesize_from_phases({1, 2, 3}, {0, 0});
    ADD_FAILURE() << "no failure";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("element-wise multiplication: incompatible matrix "
                                         "dimensions: "),
              std::string::npos)
        << e.what();
  }
}

TEST(LargestChange, PassesOverNaNAndRefusesEmpty) {
  const double nan = std::nan("");
  // The changes are 0.5, NaN and 0, so the largest is 0.5. With nothing but NaN the starting value
  // of minus infinity remains.
  EXPECT_EQ(morva::largest_change(arma::vec({1, nan, 4}), arma::vec({0.5, 1, 4})), 0.5);
  EXPECT_EQ(morva::largest_change(arma::vec({nan}), arma::vec({0})),
            -std::numeric_limits<double>::infinity());
  EXPECT_THROW(morva::largest_change(arma::vec(), arma::vec()), morva::empty_series);
  // A change of exactly the tolerance has not converged.
  EXPECT_FALSE(morva::largest_change(arma::vec({1e-06}), arma::vec({0.0})) <
               morva::iaaft_tolerance);
}

}  // namespace
