// The transforms of one series length, planned once and reused for every transform of that length
// in a call. Real series only: the forward transform keeps bins 0..n/2 (the others are their
// conjugates), the inverse reads a Hermitian spectrum from those bins.
//
// Two engines, chosen when the package is built: FFTW (the default) and Armadillo's built-in engine
// (MORVA_FFT_ARMADILLO, set by MORVA_FFT=armadillo). FFTW's estimated plans are far from n log n on
// lengths with a large prime factor; there a prime length is transformed by Rader's convolution
// and another length by a chirp-z (Bluestein) convolution, both on smooth padded lengths.
//
// The choice of method is in spectral_plan.cpp; each engine is in a file of its own:
// spectral_plan_fftw.{h,cpp} (what the FFTW methods share, and FFTW's own transforms),
// spectral_plan_rader.cpp, spectral_plan_chirp_z.cpp and spectral_plan_armadillo.cpp.
#ifndef MORVA_SURROGATES_SPECTRAL_PLAN_H
#define MORVA_SURROGATES_SPECTRAL_PLAN_H

#include <complex>
#include <memory>

#include "core/arma.h"

namespace morva {

class spectral_plan {
 public:
  // How the transforms are computed. automatic is preferred_method(n); direct is FFTW's own real
  // transforms; chirp_z and rader (odd prime lengths only) are convolutions done with FFTW's
  // complex transforms of a smooth length. The Armadillo build ignores the choice and always uses
  // armadillo, its built-in engine.
  enum class method { automatic, direct, chirp_z, rader, armadillo };

  explicit spectral_plan(arma::uword n, method how = method::automatic);
  ~spectral_plan();
  spectral_plan(const spectral_plan&) = delete;
  spectral_plan& operator=(const spectral_plan&) = delete;

  arma::uword length() const { return n_; }
  // n / 2 + 1 bins for n >= 1, none for n = 0.
  arma::uword bins() const { return n_ == 0 ? 0 : n_ / 2 + 1; }
  // The method in use; never automatic.
  method used() const { return used_; }

  // The plan's spectrum buffer, bins() values: written by forward, read (and overwritten) by
  // inverse.
  std::complex<double>* spectrum() { return spectrum_; }

  // spectrum()[k] = sum_t x[t] exp(-2 pi i k t / n) for k = 0..n/2; x holds n values.
  void forward(const double* x);

  // y[t] = (1/n) sum_k H_k exp(+2 pi i k t / n) over the Hermitian spectrum H whose bins 0..n/2
  // are in spectrum(); the imaginary parts of bin 0 and of bin n/2 (even n) are not read. y holds
  // n values. spectrum() is left undefined.
  void inverse(double* y);

  // One method's buffers and plans, defined where the methods are.
  struct engine;

 private:
  arma::uword n_;
  method used_;
  std::unique_ptr<engine> engine_;
  std::complex<double>* spectrum_ = nullptr;
};

// The largest prime factor of n (1 for n <= 1).
arma::uword largest_prime_factor(arma::uword n);

// The smallest length >= m of the form 2^a c with c = 1, 3, 5 or 7: the lengths on which FFTW's
// estimated plans are fast, measured (bench/); other products of small primes can cost half as
// much again per element.
arma::uword fast_length(arma::uword m);

// The method that transforms n fastest under FFTW, from measurements (bench/): direct, unless n
// has a prime factor that FFTW's estimated plans handle slowly; then rader for an odd prime n and
// chirp_z otherwise.
spectral_plan::method preferred_method(arma::uword n);

}  // namespace morva

#endif
