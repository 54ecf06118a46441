// The choice of a transform method for a length, from measured thresholds. Each method is in a file
// of its own: spectral_plan_fftw.cpp (FFTW's own transforms, and what the FFTW methods share),
// spectral_plan_rader.cpp, spectral_plan_chirp_z.cpp and spectral_plan_armadillo.cpp.
#include "surrogates/spectral_plan.h"

namespace morva {

namespace {

// Measured with the scan kernels of bench/ (README): FFTW's estimated plans cost more than the
// chirp-z transform, by 1.5 to 5 times, for odd lengths with a prime factor above about 130 and for
// lengths with a prime factor above about 2000; an even length with a smaller prime factor is done
// as a complex transform of half the length, for which FFTW's plans are fast enough. Rader's
// transform beats FFTW's on odd primes from about 80 on, and the chirp-z transform on every one.
constexpr arma::uword odd_length_prime_threshold = 130;
constexpr arma::uword prime_threshold = 2000;
constexpr arma::uword rader_prime_threshold = 80;

}  // namespace

arma::uword largest_prime_factor(arma::uword n) {
  arma::uword largest = 1;
  for (arma::uword p = 2; p <= n / p; ++p) {
    while (n % p == 0) {
      largest = p;
      n /= p;
    }
  }
  return n > 1 ? n : largest;
}

arma::uword fast_length(arma::uword m) {
  // 64 bits: the candidates may pass the 32-bit range before reaching m.
  unsigned long long best = ~0ull;
  for (unsigned long long c : {1ull, 3ull, 5ull, 7ull}) {
    unsigned long long length = c;
    while (length < m) length *= 2;
    if (length < best) best = length;
  }
  return static_cast<arma::uword>(best);
}

spectral_plan::method preferred_method(arma::uword n) {
  const arma::uword p = largest_prime_factor(n);
  if (p == n && n % 2 == 1 && p > rader_prime_threshold) return spectral_plan::method::rader;
  if (p > prime_threshold || (n % 2 == 1 && p > odd_length_prime_threshold)) {
    return spectral_plan::method::chirp_z;
  }
  return spectral_plan::method::direct;
}

}  // namespace morva
