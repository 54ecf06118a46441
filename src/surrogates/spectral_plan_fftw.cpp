// spectral_plan on FFTW: its members, which dispatch to the engine of the method chosen, and the
// direct method, FFTW's own real transforms.
#include "surrogates/spectral_plan.h"

#ifndef MORVA_FFT_ARMADILLO

#include <algorithm>
#include <stdexcept>

#include "surrogates/spectral_plan_fftw.h"

namespace morva {

namespace fftw_support {

namespace {

// FFTW's real transforms of length n.
struct direct_engine : spectral_plan::engine {
  explicit direct_engine(arma::uword n)
      : engine(n),
        n(n),
        scale(1.0 / static_cast<double>(n)),
        real(sizeof(double) * n),
        to_spectrum(real_to_complex_plan(n, real, spectrum)),
        to_series(complex_to_real_plan(n, spectrum, real)) {}

  void forward(const double* x, cx*) override {
    std::copy_n(x, n, real.real());
    to_spectrum.execute();
  }

  void inverse(cx*, double* y) override {
    to_series.execute();
    const double* out = real.real();
    // Two products a step, which the compiler pairs into one vector multiply at any optimisation.
    arma::uword t = 0;
    for (; t + 2 <= n; t += 2) {
      y[t] = out[t] * scale;
      y[t + 1] = out[t + 1] * scale;
    }
    if (t < n) y[t] = out[t] * scale;
  }

  arma::uword n;
  double scale;
  buffer real;
  plan_owner to_spectrum;
  plan_owner to_series;
};

}  // namespace

std::unique_ptr<spectral_plan::engine> make_direct_engine(arma::uword n) {
  return std::unique_ptr<spectral_plan::engine>(new direct_engine(n));
}

}  // namespace fftw_support

spectral_plan::spectral_plan(arma::uword n, method how) : n_(n) {
  used_ = how == method::automatic || how == method::armadillo ? preferred_method(n) : how;
  if (n == 0) return;
  switch (used_) {
    case method::rader:
      if (n < 3 || largest_prime_factor(n) != n) {
        throw std::logic_error("spectral_plan: Rader's transform needs an odd prime length");
      }
      engine_ = fftw_support::make_rader_engine(n);
      break;
    case method::chirp_z:
      engine_ = fftw_support::make_chirp_z_engine(n);
      break;
    default:
      engine_ = fftw_support::make_direct_engine(n);
  }
  spectrum_ = engine_->spectrum.complex();
}

spectral_plan::~spectral_plan() = default;

void spectral_plan::forward(const double* x) {
  if (n_ == 0) return;
  engine_->forward(x, spectrum_);
}

void spectral_plan::inverse(double* y) {
  if (n_ == 0) return;
  // The imaginary parts of bins 0 and n/2 are not part of a Hermitian spectrum.
  spectrum_[0].imag(0.0);
  if (n_ % 2 == 0) spectrum_[n_ / 2].imag(0.0);
  engine_->inverse(spectrum_, y);
}

}  // namespace morva

#endif
