/*
 * Checks the reusable transform plan under every method offered for a length. Small lengths are
 * compared with direct sums in long double, large ones with the direct method, and the operations
 * that take a plan with those same sums or with the free operations. A plan has one spectrum
 * buffer, which forward fills and inverse reads, so a test must load it before each inverse. Some
 * expectations depend on whether MORVA_FFT_ARMADILLO is defined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "plan_methods.h"
#include "surrogates/spectral.h"
#include "surrogates/spectral_plan.h"

namespace {

using morva::spectral_plan;
using method = spectral_plan::method;
using cx = std::complex<double>;
using cxl = std::complex<long double>;

// Reproducible values in [-1, 1).
std::vector<double> values(std::size_t count, unsigned seed) {
  std::vector<double> v(count);
  // A linear congruential generator on wrapping 64-bit arithmetic. The shift keeps the top 53
  // bits, which a double holds exactly; scaling by 2^-52 gives [0, 2) and subtracting 1 gives [-1,
  // 1).
  unsigned long long state = seed * 2654435761ull + 1;
  for (auto& d : v) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    d = static_cast<double>(state >> 11) * 0x1.0p-52 - 1.0;
  }
  return v;
}

// e^{sign 2 pi i j / n} for j = 0..n-1, in long double.
std::vector<cxl> twiddles(std::size_t n, int sign) {
  const long double pi = 3.141592653589793238462643383279502884L;
  std::vector<cxl> w(n);
  for (std::size_t j = 0; j < n; ++j) {
    const long double angle = sign * 2 * pi * static_cast<long double>(j) / n;
    w[j] = {std::cos(angle), std::sin(angle)};
  }
  return w;
}

// The O(n^2) definitions in long double: bins 0..n/2 of the forward transform of a real series,
// and the real part of the normalised inverse of a full spectrum.
std::vector<cxl> naive_forward(const std::vector<double>& x) {
  const std::size_t n = x.size();
  const std::vector<cxl> w = twiddles(n, -1);
  std::vector<cxl> X(n / 2 + 1);
  for (std::size_t k = 0; k < X.size(); ++k) {
    // Reducing k * t modulo n uses the period of the factors, so the table of n entries is enough
    // and no angle exceeds one turn. With n = 7, k = 3 and t = 5 the index is 15 % 7 = 1.
    for (std::size_t t = 0; t < n; ++t) X[k] += static_cast<long double>(x[t]) * w[(k * t) % n];
  }
  return X;
}

std::vector<long double> naive_inverse_real(const std::vector<cx>& Y) {
  const std::size_t n = Y.size();
  const std::vector<cxl> w = twiddles(n, +1);
  std::vector<long double> y(n);
  for (std::size_t t = 0; t < n; ++t) {
    cxl sum = 0;
    // The bin is widened by hand because the product of std::complex values needs both to have the
    // same element type.
    for (std::size_t k = 0; k < n; ++k) sum += cxl(Y[k].real(), Y[k].imag()) * w[(k * t) % n];
    y[t] = sum.real() / n;
  }
  return y;
}

// max |got - want| / max |want|.
template <typename A, typename B>
double relative_error(const A& got, const B& want, std::size_t count) {
  // Casting both sides to complex lets one function serve real series and spectra, held in vectors
  // or behind pointers. The error is measured against the largest expected magnitude, so a tiny
  // bin is not held to its own relative accuracy.
  long double error = 0;
  long double scale = 0;
  for (std::size_t i = 0; i < count; ++i) {
    error = std::max<long double>(error,
                                  std::abs(static_cast<cxl>(got[i]) - static_cast<cxl>(want[i])));
    scale = std::max<long double>(scale, std::abs(static_cast<cxl>(want[i])));
  }
  // When everything expected is zero there is no scale to divide by, and the absolute error is
  // returned.
  return static_cast<double>(scale == 0 ? error : error / scale);
}

const std::size_t checked_lengths[] = {1, 2, 3, 7, 12, 16, 210, 211, 4099};

TEST(SpectralPlan, ForwardAndInverseFollowTheDefinitions) {
  for (std::size_t n : checked_lengths) {
    for (method how : methods_for(n)) {
      spectral_plan plan(n, how);
      ASSERT_EQ(plan.bins(), n / 2 + 1);
      const std::vector<double> x = values(n, static_cast<unsigned>(n));
      plan.forward(x.data());
      EXPECT_LT(relative_error(plan.spectrum(), naive_forward(x), plan.bins()), 1e-12)
          << n << " " << method_name(how);

      // A Hermitian spectrum from bins 0..n/2; the imaginary parts of bin 0 and bin n/2 are not
      // part of it and must not be read.
      const std::vector<double> re = values(plan.bins(), 7 * static_cast<unsigned>(n));
      const std::vector<double> im = values(plan.bins(), 11 * static_cast<unsigned>(n));
      std::vector<cx> full(n);
      for (std::size_t k = 0; k < plan.bins(); ++k) {
        // Each bin is mirrored as its conjugate: for n = 4, bin 1 also fills bin 3. Bins 0 and n /
        // 2 are their own mirrors, so their imaginary parts are cleared afterwards in the full
        // spectrum only. The plan keeps the nonzero ones, and an inverse that read them would miss
        // the expected series.
        full[k] = {re[k], im[k]};
        full[(n - k) % n] = {re[k], -im[k]};
      }
      full[0].imag(0.0);
      if (n % 2 == 0) full[n / 2].imag(0.0);
      for (std::size_t k = 0; k < plan.bins(); ++k) plan.spectrum()[k] = {re[k], im[k]};
      std::vector<double> y(n);
      plan.inverse(y.data());
      EXPECT_LT(relative_error(y, naive_inverse_real(full), n), 1e-12)
          << n << " " << method_name(how);
    }
  }
}

TEST(SpectralPlan, MethodsAgreeOnLargePrimeFactors) {
  for (std::size_t n : {1009u, 4099u, 4106u, 6159u, 10007u}) {
    spectral_plan direct(n, method::direct);
    const std::vector<double> x = values(n, 3);
    direct.forward(x.data());
    // The bins are copied out of the plan's buffer so that every method below inverts the same
    // spectrum; an error in its own forward transform then cannot hide or cause one in its
    // inverse.
    const std::vector<cx> spectrum(direct.spectrum(), direct.spectrum() + direct.bins());
    std::vector<double> series(n);
    std::copy(spectrum.begin(), spectrum.end(), direct.spectrum());
    direct.inverse(series.data());
    for (method how : methods_for(n)) {
      spectral_plan plan(n, how);
      plan.forward(x.data());
      EXPECT_LT(relative_error(plan.spectrum(), spectrum, plan.bins()), 1e-12)
          << n << " " << method_name(how);
      std::vector<double> y(n);
      std::copy(spectrum.begin(), spectrum.end(), plan.spectrum());
      plan.inverse(y.data());
      EXPECT_LT(relative_error(y, series, n), 1e-12) << n << " " << method_name(how);
      // The round trip gives the series back.
      EXPECT_LT(relative_error(y, x, n), 1e-12) << n << " " << method_name(how);
    }
  }
}

TEST(SpectralPlan, MethodChoice) {
  // The largest prime factor alone does not settle the choice: 802 = 2 * 401 stays direct while
  // 1203 = 3 * 401 takes chirp_z. Among the large lengths, the primes 4099 and 10007 take rader,
  // but 4106 = 2 * 2053 does not.
  const struct {
    arma::uword n;
    arma::uword largest_prime_factor;
    method preferred;
  } cases[] = {{0, 1, method::direct},        {1, 1, method::direct},
               {2, 2, method::direct},        {13, 13, method::direct},
               {4096, 2, method::direct},     {10000, 5, method::direct},
               {65536, 2, method::direct},    {2 * 3 * 5 * 7 * 11, 11, method::direct},
               {802, 401, method::direct},    {1203, 401, method::chirp_z},
               {4106, 2053, method::chirp_z}, {4099, 4099, method::rader},
               {10007, 10007, method::rader}};
  for (const auto& c : cases) {
    EXPECT_EQ(morva::largest_prime_factor(c.n), c.largest_prime_factor) << c.n;
    EXPECT_EQ(morva::preferred_method(c.n), c.preferred) << c.n;
    for (method how : methods_for(c.n)) {
      spectral_plan plan(c.n, how);
#ifdef MORVA_FFT_ARMADILLO
      EXPECT_EQ(plan.used(), method::armadillo) << c.n;
#else
      EXPECT_EQ(plan.used(), how == method::automatic ? c.preferred : how) << c.n;
#endif
    }
  }
#ifndef MORVA_FFT_ARMADILLO
  // Rader's method works on prime lengths, so 1, 9 and 4096 are refused when it is requested by
  // name; 2 is refused too, although it is prime.
  for (arma::uword n : {1u, 2u, 9u, 4096u}) {
    EXPECT_THROW(spectral_plan(n, method::rader), std::logic_error) << n;
  }
#endif
}

TEST(SpectralPlan, FastLengths) {
  // Every expected length is a power of two times 1, 3, 5 or 7. So 9 is not kept but goes to 10,
  // 4097 goes to 5 * 1024 = 5120, and 6145 goes to 7 * 1024 = 7168. A request for 0 gives 1.
  const struct {
    arma::uword m;
    arma::uword fast;
  } cases[] = {{0, 1},       {1, 1},       {2, 2},        {4, 4},       {9, 10},
               {11, 12},     {13, 14},     {4096, 4096},  {4097, 5120}, {6149, 7168},
               {6145, 7168}, {7169, 8192}, {10006, 10240}};
  for (const auto& c : cases) EXPECT_EQ(morva::fast_length(c.m), c.fast) << c.m;
}

// The operations through a plan keep the conventions of the free operations: a real series' bins
// k and n - k are conjugate, and the synthesis of arbitrary (not odd) phases is the real part of
// the inverse of the full spectrum.
TEST(SpectralPlan, OperationsKeepTheConventions) {
  for (arma::uword n : {1u, 2u, 3u, 7u, 16u, 211u}) {
    for (method how : methods_for(n)) {
      spectral_plan plan(n, how);
      const arma::vec x(values(n, 5 + n));
      arma::vec amplitudes;
      arma::vec phases;
      morva::amplitude_spectrum(x, plan, amplitudes);
      morva::phase_spectrum(x, plan, phases);
      ASSERT_EQ(amplitudes.n_elem, n);
      ASSERT_EQ(phases.n_elem, n);
      const std::vector<cxl> X = naive_forward(std::vector<double>(x.begin(), x.end()));
      // No bin can exceed the sum of absolute values, so the tolerance follows that bound; the
      // added 1 keeps it from vanishing.
      const double scale = 1 + arma::accu(arma::abs(x));
      for (arma::uword k = 0; k < n; ++k) {
        // Bins above the middle come from their mirror: for n = 7, bin 5 is the conjugate of bin
        // 2.
        const cxl want = k <= n / 2 ? X[k] : std::conj(X[n - k]);
        EXPECT_NEAR(amplitudes[k], static_cast<double>(std::abs(want)), 1e-12 * scale) << n;
        EXPECT_NEAR(amplitudes[k], amplitudes[(n - k) % n], 1e-12 * scale) << n;
        // Bins 0 and n / 2 are real and may have phase pi, which is not its own negative, so they
        // are left out.
        if (k != 0 && 2 * k != n) EXPECT_NEAR(phases[k], -phases[n - k], 1e-9) << n << " " << k;
      }

      const arma::vec random_phases = arma::vec(values(n, 9 + n)) * 3.0;
      arma::vec y;
      morva::synthesize_from_phases(amplitudes, random_phases, plan, y);
      std::vector<cx> Y(n);
      for (arma::uword k = 0; k < n; ++k) Y[k] = std::polar(amplitudes[k], random_phases[k]);
      EXPECT_LT(relative_error(y, naive_inverse_real(Y), n), 1e-12) << n << " " << method_name(how);

      // Amplitudes that are not those of a real series: bins k and n - k share their mean.
      const arma::vec other_amplitudes = arma::abs(arma::vec(values(n, 13 + n)));
      const arma::vec remapped(values(n, 17 + n));
      arma::vec adjusted;
      // The phases of a real series are odd, so in the real part bins k and n - k contribute (a[k]
      // + a[n - k]) times one cosine. Amplitudes 1 and 3 therefore act like 2 and 2, and the
      // plan's half spectrum can match the full synthesis.
      morva::adjust_amplitudes(remapped, other_amplitudes, plan, adjusted);
      const arma::vec expected =
          morva::synthesize_from_phases(other_amplitudes, morva::phase_spectrum(remapped));
      EXPECT_LT(relative_error(adjusted, expected, n), 1e-12) << n << " " << method_name(how);
    }
  }
}

TEST(SpectralPlan, AdjustmentOfSeriesWithEmptyBins) {
  // A constant series has bins 1..n-1 at zero, and an alternating one bins other than n/2.
  const arma::vec constant(8, arma::fill::value(1.5));
  const arma::vec alternating = {1, -1, 1, -1, 1, -1, 1, -1};
  // These amplitudes ask for energy in every bin, including those where the series has none, so
  // rescaling a bin by its own modulus would divide by zero there. The constant series has only
  // bin 0, at 8 * 1.5 = 12, and the alternating one only bin 4, at 8.
  const arma::vec amplitudes = {2, 1, 1, 1, 3, 1, 1, 1};
  for (const arma::vec& series : {constant, alternating}) {
    spectral_plan plan(8);
    arma::vec adjusted;
    morva::adjust_amplitudes(series, amplitudes, plan, adjusted);
    const arma::vec expected =
        morva::synthesize_from_phases(amplitudes, morva::phase_spectrum(series));
    EXPECT_LT(arma::abs(adjusted - expected).max(), 1e-12);
  }
}

TEST(SpectralPlan, OperationsRefuseAPlanOfAnotherLength) {
  spectral_plan plan(4);
  arma::vec out;
  const arma::vec five(5, arma::fill::ones);
  EXPECT_THROW(morva::amplitude_spectrum(five, plan, out), std::logic_error);
  EXPECT_THROW(morva::phase_spectrum(five, plan, out), std::logic_error);
  EXPECT_THROW(morva::synthesize_from_phases(five, five, plan, out), std::logic_error);
  EXPECT_THROW(morva::adjust_amplitudes(five, five, plan, out), std::logic_error);
  try {
    // The amplitudes fit the plan and only the phases do not, so this failure concerns the two
    // inputs; its message names their sizes in argument order.
    morva::synthesize_from_phases(arma::vec(4, arma::fill::ones), five, plan, out);
    ADD_FAILURE() << "no failure";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "element-wise multiplication: incompatible matrix dimensions: 4x1 and 5x1");
  }
}

}  // namespace
