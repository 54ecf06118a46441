// The transform plans of one length with every method the input picks (FFTW's own real transforms,
// the chirp-z and Rader convolutions on padded lengths, or the automatic choice): the forward
// transform of arbitrary finite series, and of a second series through the same plan, agree with
// the definition summed directly in long double, and the inverse of a series' spectrum gives the
// series back, both to a rounding error relative to the series' total magnitude. Rader's method
// refuses any length but an odd prime; non-finite and huge values only have to pass through.
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "fuzz_input.h"
#include "surrogates/spectral_plan.h"

using namespace morva_fuzz;

namespace {

using method = morva::spectral_plan::method;

// Bins 0..n/2 of sum_t x_t e^{-2 pi i k t / n}, with the angle reduced exactly (k t mod n).
std::vector<std::complex<long double>> direct_sum(const arma::vec& x) {
  const arma::uword n = x.n_elem;
  const long double pi = 3.141592653589793238462643383279502884L;
  std::vector<std::complex<long double>> root(n);
  for (arma::uword j = 0; j < n; ++j) root[j] = std::polar(1.0L, -2 * pi * j / n);
  std::vector<std::complex<long double>> half(n / 2 + 1);
  for (arma::uword k = 0; k <= n / 2; ++k) {
    std::complex<long double> sum = 0;
    for (arma::uword t = 0; t < n; ++t) sum += static_cast<long double>(x[t]) * root[(k * t) % n];
    half[k] = sum;
  }
  return half;
}

// What rounding may cost: a few units of the last place of the series' total magnitude per
// butterfly level, with ample room for the convolutions' longer paths.
double tolerance(const arma::vec& x) {
  return 1e-11 * arma::accu(arma::abs(x)) + 1e-300;
}

void check_forward(morva::spectral_plan& plan, const arma::vec& x) {
  plan.forward(x.memptr());
  const std::vector<std::complex<long double>> expected = direct_sum(x);
  const double allowed = tolerance(x);
  for (arma::uword k = 0; k < plan.bins(); ++k) {
    const std::complex<double> got = plan.spectrum()[k];
    FUZZ_CHECK(std::abs(static_cast<long double>(got.real()) - expected[k].real()) <= allowed);
    FUZZ_CHECK(std::abs(static_cast<long double>(got.imag()) - expected[k].imag()) <= allowed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bytes in(data, size);
  const arma::uword n = in.length(max_length);
  static const method methods[] = {method::automatic, method::direct, method::chirp_z,
                                   method::rader};
  const method how = methods[in.byte() % 4];
  const arma::vec x = in.series(n);
  const arma::vec second = in.series(n);

  // Only FFTW's engine has Rader's method; Armadillo's, when the build selects it, takes any.
#ifndef MORVA_FFT_ARMADILLO
  if (how == method::rader && !odd_prime(n)) {
    try {
      morva::spectral_plan plan(n, how);
    } catch (const std::logic_error& e) {
      FUZZ_CHECK(n > 0 &&
                 is_failure(e, "spectral_plan: Rader's transform needs an odd prime length"));
      return 0;
    }
    FUZZ_CHECK(n == 0);
    return 0;
  }
#endif
  morva::spectral_plan plan(n, how);
  FUZZ_CHECK(plan.length() == n && plan.bins() == (n == 0 ? 0 : n / 2 + 1));
  FUZZ_CHECK(plan.used() != method::automatic);

  if (!tame(x) || !tame(second)) {
    arma::vec y(n);
    plan.forward(x.memptr());
    plan.inverse(y.memptr());
    plan.forward(second.memptr());
    return 0;
  }
  check_forward(plan, x);
  arma::vec y(n, arma::fill::value(-7.0));
  plan.inverse(y.memptr());
  const double allowed = tolerance(x);
  for (arma::uword t = 0; t < n; ++t) FUZZ_CHECK(std::fabs(y[t] - x[t]) <= allowed);
  check_forward(plan, second);
  return 0;
}
