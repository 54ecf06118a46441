// The amplitude step of an IAAFT round, bin by bin against its rule, on a half spectrum that mixes
// ordinary bins with zero, subnormal, huge, infinite and NaN ones, next to ordinary bins and to
// each other, and with target amplitudes that overflow a / |X|.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "surrogates/amplitude_adjustment.h"

namespace {

using cx = std::complex<double>;

// The rule for one bin of target amplitude a: a X / |X| where |X|^2, a and a / |X| are normal
// finite numbers, otherwise a at the bin's arc tangent.
cx one_bin(cx bin, double a) {
  const double squared = bin.real() * bin.real() + bin.imag() * bin.imag();
  const bool normal = squared >= DBL_MIN && squared <= DBL_MAX && a <= DBL_MAX;
  if (normal && a / std::sqrt(squared) <= DBL_MAX) return bin * (a / std::sqrt(squared));
  const double theta = std::atan2(bin.imag(), bin.real());
  return {a * std::cos(theta), a * std::sin(theta)};
}

TEST(AmplitudeAdjustment, EveryBinFollowsTheRuleWhateverItsNeighbour) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<cx> bins = {{3.0, -4.0},    {0.0, 0.0},  {1e-170, 2e-170}, {-0.5, 0.25},
                                {1e200, 1e200}, {2.0, 1.0},  {inf, 1.0},       {nan, 0.0},
                                {1e-300, 0.0},  {-7.0, 0.5}, {0.1, -0.2},      {4e-320, 1.0}};
  for (const arma::uword n : {22u, 23u}) {
    SCOPED_TRACE(n);
    const arma::uword half = n / 2 + 1;
    arma::vec amplitudes(n);
    for (arma::uword k = 0; k < n; ++k) amplitudes[k] = 1.0 + 0.37 * static_cast<double>(k % 7);
    amplitudes[2] = 1e300;    // a tiny bin to take a huge amplitude
    amplitudes[n - 5] = 3.0;  // bins 5 and n - 5 differ: their mean is taken
    std::vector<cx> X(half);
    for (arma::uword k = 0; k < half; ++k) X[k] = bins[k % bins.size()];
    std::vector<cx> expected(half);
    for (arma::uword k = 0; k < half; ++k) {
      const double a = amplitudes[k];
      const double b = amplitudes[k == 0 ? 0 : n - k];
      expected[k] = one_bin(X[k], a == b ? a : 0.5 * (a + b));
    }
    morva::take_target_amplitudes(X.data(), half, amplitudes);
    for (arma::uword k = 0; k < half; ++k) {
      // Bit for bit, NaN where the rule gives NaN.
      const bool both_nan = std::isnan(X[k].real()) && std::isnan(expected[k].real());
      EXPECT_TRUE(both_nan || X[k].real() == expected[k].real()) << k;
      EXPECT_TRUE(std::isnan(expected[k].imag()) ? std::isnan(X[k].imag())
                                                 : X[k].imag() == expected[k].imag())
          << k;
    }
  }
}

}  // namespace
