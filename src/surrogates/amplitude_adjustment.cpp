#include "surrogates/amplitude_adjustment.h"

#include <cfloat>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morva {

namespace {

// The amplitude that bins k and n - k share in the Hermitian part of a spectrum.
inline double paired_amplitude(const arma::vec& amplitudes, arma::uword k) {
  const double a = amplitudes[k];
  const double b = amplitudes[k == 0 ? 0 : amplitudes.n_elem - k];
  return a == b ? a : 0.5 * (a + b);
}

inline void take_amplitude(std::complex<double>& bin, double a) {
  const double re = bin.real();
  const double im = bin.imag();
  const double squared = re * re + im * im;
  if (squared >= DBL_MIN && squared <= DBL_MAX && a <= DBL_MAX) {
    const double scale = a / std::sqrt(squared);
    if (scale <= DBL_MAX) {
      bin = {re * scale, im * scale};
      return;
    }
  }
  const double theta = std::atan2(im, re);
  bin = {a * std::cos(theta), a * std::sin(theta)};
}

}  // namespace

void take_target_amplitudes(std::complex<double>* X, arma::uword bins,
                            const arma::vec& amplitudes) {
  arma::uword k = 0;
#if defined(__SSE2__)
  // Two bins a step: one square root and one division for both, the same correctly rounded
  // operations as one bin at a time, so the same values. A pair with a bin that is not normal
  // goes bin by bin.
  const __m128d smallest = _mm_set1_pd(DBL_MIN);
  const __m128d largest = _mm_set1_pd(DBL_MAX);
  double* values = reinterpret_cast<double*>(X);
  for (; k + 2 <= bins; k += 2) {
    const __m128d first = _mm_loadu_pd(values + 2 * k);
    const __m128d second = _mm_loadu_pd(values + 2 * k + 2);
    const __m128d re = _mm_unpacklo_pd(first, second);
    const __m128d im = _mm_unpackhi_pd(first, second);
    const __m128d squared = _mm_add_pd(_mm_mul_pd(re, re), _mm_mul_pd(im, im));
    const __m128d a =
        _mm_set_pd(paired_amplitude(amplitudes, k + 1), paired_amplitude(amplitudes, k));
    const __m128d scale = _mm_div_pd(a, _mm_sqrt_pd(squared));
    const __m128d normal =
        _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(squared, smallest), _mm_cmple_pd(squared, largest)),
                   _mm_and_pd(_mm_cmple_pd(a, largest), _mm_cmple_pd(scale, largest)));
    if (_mm_movemask_pd(normal) != 3) {
      take_amplitude(X[k], _mm_cvtsd_f64(a));
      take_amplitude(X[k + 1], _mm_cvtsd_f64(_mm_unpackhi_pd(a, a)));
      continue;
    }
    _mm_storeu_pd(values + 2 * k, _mm_mul_pd(first, _mm_unpacklo_pd(scale, scale)));
    _mm_storeu_pd(values + 2 * k + 2, _mm_mul_pd(second, _mm_unpackhi_pd(scale, scale)));
  }
#endif
  for (; k < bins; ++k) take_amplitude(X[k], paired_amplitude(amplitudes, k));
}

}  // namespace morva
