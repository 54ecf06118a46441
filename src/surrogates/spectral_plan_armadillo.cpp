// spectral_plan on Armadillo's built-in engine (MORVA_FFT=armadillo), whatever method is asked for.
#include "surrogates/spectral_plan.h"

#ifdef MORVA_FFT_ARMADILLO

namespace morva {

// Armadillo's built-in engine on full-length complex vectors, exactly as the operations of
// spectral.cpp use it.
struct spectral_plan::engine {
  explicit engine(arma::uword n) : half(n == 0 ? 0 : n / 2 + 1) {}
  arma::cx_vec half;
};

spectral_plan::spectral_plan(arma::uword n, method)
    : n_(n), used_(method::armadillo), engine_(new engine(n)) {
  spectrum_ = engine_->half.memptr();
}

spectral_plan::~spectral_plan() = default;

void spectral_plan::forward(const double* x) {
  if (n_ == 0) return;
  const arma::cx_vec full = arma::fft(arma::vec(x, n_));
  for (arma::uword k = 0; k < bins(); ++k) spectrum_[k] = full[k];
}

void spectral_plan::inverse(double* y) {
  if (n_ == 0) return;
  arma::cx_vec full(n_);
  full[0] = spectrum_[0].real();
  for (arma::uword k = 1; k < bins(); ++k) {
    full[k] = spectrum_[k];
    full[n_ - k] = std::conj(spectrum_[k]);
  }
  if (n_ % 2 == 0) full[n_ / 2] = spectrum_[n_ / 2].real();
  const arma::vec real = arma::real(arma::ifft(full));
  for (arma::uword t = 0; t < n_; ++t) y[t] = real[t];
}

}  // namespace morva

#endif
