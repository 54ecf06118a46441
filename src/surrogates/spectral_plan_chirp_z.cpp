// The chirp-z (Bluestein) method of spectral_plan on FFTW, for lengths with a large prime factor.
#include "surrogates/spectral_plan.h"

#ifndef MORVA_FFT_ARMADILLO

#include <cmath>
#include <vector>

#include "core/constants.h"
#include "surrogates/spectral_plan_fftw.h"

namespace morva {

namespace fftw_support {

namespace {

// Bluestein: sum_t x_t e^{-2 pi i k t / n} = conj(w_k) sum_t (x_t conj(w_t)) w_{k-t} with
// w_j = e^{i pi j^2 / n}, a linear convolution done as a cyclic one of the fast length m. Only
// bins 0..n/2 are wanted (and only they are read by the inverse), so the chirp spans the offsets
// -(n-1)..n/2 and m >= n + n/2 keeps the cyclic wrap off them.
struct chirp_z_engine : spectral_plan::engine {
  explicit chirp_z_engine(arma::uword n)
      : engine(n),
        n(n),
        half_bins(n / 2 + 1),
        m(fast_length(n + n / 2)),
        scale(1.0 / static_cast<double>(n)),
        work(sizeof(cx) * m),
        spare(sizeof(cx) * m),
        to_frequency(complex_plan(m, work, spare, FFTW_FORWARD)),
        to_time(complex_plan(m, spare, work, FFTW_BACKWARD)) {
    // j^2 is reduced modulo 2n, the chirp's period, so that the angle stays below 2 pi and keeps
    // its precision for large j.
    chirp.resize(n);
    const unsigned long long period = 2ull * n;
    for (unsigned long long j = 0; j < n; ++j) {
      const double angle = pi * static_cast<double>((j * j) % period) / static_cast<double>(n);
      chirp[j] = {std::cos(angle), std::sin(angle)};
    }
    cx* b = work.complex();
    for (arma::uword i = 0; i < m; ++i) b[i] = 0.0;
    for (arma::uword j = 0; j < half_bins; ++j) b[j] = chirp[j];
    for (arma::uword j = 1; j < n; ++j) b[m - j] = chirp[j];
    to_frequency.execute();
    kernel.resize(m);
    const double inverse_m = 1.0 / static_cast<double>(m);
    for (arma::uword i = 0; i < m; ++i) kernel[i] = spare.complex()[i] * inverse_m;
  }

  // work holds the input on entry and the cyclic convolution with the chirp (or, conjugated, with
  // its reverse) on return.
  void convolve(bool conjugate_kernel) {
    to_frequency.execute();
    cx* c = spare.complex();
    if (conjugate_kernel) {
      for (arma::uword i = 0; i < m; ++i) c[i] = times_conj(c[i], kernel[i]);
    } else {
      for (arma::uword i = 0; i < m; ++i) c[i] = times(c[i], kernel[i]);
    }
    to_time.execute();
  }

  void forward(const double* x, cx* half) override {
    cx* c = work.complex();
    for (arma::uword t = 0; t < n; ++t) c[t] = {x[t] * chirp[t].real(), -x[t] * chirp[t].imag()};
    for (arma::uword t = n; t < m; ++t) c[t] = 0.0;
    convolve(false);
    for (arma::uword k = 0; k < half_bins; ++k) half[k] = times_conj(c[k], chirp[k]);
  }

  // y_t = (1/n) Re sum_k G_k e^{+2 pi i k t / n} over the one-sided spectrum G (bins 1..(n-1)/2
  // doubled stand for their conjugate partners); the + sign turns the chirp around:
  // e^{+2 pi i k t / n} = w_t w_k conj(w_{t-k}).
  void inverse(cx* half, double* y) override {
    cx* c = work.complex();
    const arma::uword last_pair = (n - 1) / 2;
    c[0] = half[0].real() * chirp[0];
    for (arma::uword k = 1; k <= last_pair; ++k) c[k] = times(half[k], chirp[k]) * 2.0;
    if (n % 2 == 0) c[n / 2] = times(half[n / 2], chirp[n / 2]);
    for (arma::uword k = half_bins; k < m; ++k) c[k] = 0.0;
    convolve(true);
    for (arma::uword t = 0; t < n; ++t) {
      y[t] = (chirp[t].real() * c[t].real() - chirp[t].imag() * c[t].imag()) * scale;
    }
  }

  arma::uword n;
  arma::uword half_bins;
  arma::uword m;
  double scale;
  std::vector<cx> chirp;   // w_0..w_{n-1}
  std::vector<cx> kernel;  // the chirp's length-m transform, times 1/m
  buffer work;
  buffer spare;
  plan_owner to_frequency;
  plan_owner to_time;
};

}  // namespace

std::unique_ptr<spectral_plan::engine> make_chirp_z_engine(arma::uword n) {
  return std::unique_ptr<spectral_plan::engine>(new chirp_z_engine(n));
}

}  // namespace fftw_support

}  // namespace morva

#endif
