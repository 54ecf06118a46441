#include "surrogates/spectral.h"

#include <cmath>
#include <complex>
#include <stdexcept>

#include "surrogates/amplitude_adjustment.h"

namespace morva {

namespace {

void require_length(const spectral_plan& plan, arma::uword n) {
  if (plan.length() != n) throw std::logic_error("spectral_plan: planned for another length");
}

template <typename A, typename B>
void require_same_size(const A& a, const B& b) {
  arma::arma_assert_same_size(a, b, "element-wise multiplication");
}

// The transforms of a series whose values are at most `largest` in magnitude, and of the iterates
// refined from it, stay below a small multiple of largest * n^2: by Parseval's identity every
// intermediate value of each engine (a partial sum of a transform, a product with a unit kernel) is
// at most sqrt(length) times the norm of what it transforms, and the amplitudes are at most
// n * largest. The widest, the chirp-z inverse, reaches about 8 * largest * n^2; below 2^1000 that
// leaves 2^21 to spare.
constexpr int transform_bound_exponent = 1000;
constexpr double transform_bound = 0x1p1000;

// |X_k| of x itself, whatever its magnitude; defined with the engine.
void unscaled_amplitude_spectrum(const arma::vec& x, spectral_plan& plan, arma::vec& amplitudes);

}  // namespace

arma::vec sorted_values(const arma::vec& x) {
  // arma::sort refuses NaN with its own text. A series with a NaN has NaN amplitudes, so its first
  // remap fails with the index sort's message whatever this copy holds; it is returned unsorted.
  if (x.has_nan()) return x;
  return arma::sort(x);
}

double largest_magnitude(const double* x, arma::uword n) {
  double largest = 0.0;
  for (arma::uword i = 0; i < n; ++i) {
    const double magnitude = std::fabs(x[i]);
    if (magnitude > largest) largest = magnitude;
  }
  return largest;
}

double transform_scale(double largest, arma::uword n) {
  const double square = static_cast<double>(n) * static_cast<double>(n);
  if (!std::isfinite(largest) || !(largest * square > transform_bound)) return 1.0;
  // largest < 2^a and n^2 < 2^b, so largest * n^2 * 2^(bound - a - b) stays below the bound.
  int a = 0;
  int b = 0;
  std::frexp(largest, &a);
  std::frexp(square, &b);
  return std::ldexp(1.0, transform_bound_exponent - a - b);
}

void amplitude_spectrum(const arma::vec& x, spectral_plan& plan, arma::vec& amplitudes) {
  const double scale = transform_scale(largest_magnitude(x.memptr(), x.n_elem), x.n_elem);
  if (scale == 1.0) {
    unscaled_amplitude_spectrum(x, plan, amplitudes);
  } else {
    unscaled_amplitude_spectrum(arma::vec(x * scale), plan, amplitudes);
  }
}

arma::vec amplitude_spectrum(const arma::vec& x) {
  spectral_plan plan(x.n_elem);
  arma::vec amplitudes;
  amplitude_spectrum(x, plan, amplitudes);
  return amplitudes;
}

arma::vec phase_spectrum(const arma::vec& s) {
  spectral_plan plan(s.n_elem);
  arma::vec phases;
  phase_spectrum(s, plan, phases);
  return phases;
}

arma::vec synthesize_from_phases(const arma::vec& amplitudes, const arma::vec& phases) {
  require_same_size(amplitudes, phases);
  spectral_plan plan(phases.n_elem);
  arma::vec y;
  synthesize_from_phases(amplitudes, phases, plan, y);
  return y;
}

#ifdef MORVA_FFT_ARMADILLO

namespace {

void unscaled_amplitude_spectrum(const arma::vec& x, spectral_plan& plan, arma::vec& amplitudes) {
  require_length(plan, x.n_elem);
  amplitudes = arma::abs(arma::fft(x));
}

}  // namespace

void phase_spectrum(const arma::vec& s, spectral_plan& plan, arma::vec& phases) {
  require_length(plan, s.n_elem);
  phases = arma::arg(arma::fft(s));
}

void rotations_of(const arma::vec& phases, arma::cx_vec& rotations) {
  // The real part is exactly +0, so each rotation is (cos, sin).
  rotations = arma::exp(arma::cx_vec(arma::zeros(phases.n_elem), phases));
}

void synthesize_from_rotations(const arma::vec& amplitudes, const arma::cx_vec& rotations,
                               spectral_plan& plan, arma::vec& y) {
  // A real amplitude times a complex value scales both components, with no cross terms.
  const arma::cx_vec spectrum = amplitudes % rotations;
  require_length(plan, rotations.n_elem);
  y = arma::real(arma::ifft(spectrum));
}

void synthesize_from_phases(const arma::vec& amplitudes, const arma::vec& phases,
                            spectral_plan& plan, arma::vec& y) {
  require_same_size(amplitudes, phases);
  arma::cx_vec rotations;
  rotations_of(phases, rotations);
  synthesize_from_rotations(amplitudes, rotations, plan, y);
}

void adjust_amplitudes(const arma::vec& remapped, const arma::vec& amplitudes, spectral_plan& plan,
                       arma::vec& y) {
  arma::vec phases;
  phase_spectrum(remapped, plan, phases);
  synthesize_from_phases(amplitudes, phases, plan, y);
}

#else

namespace {

// Bins 0..n/2 of the forward transform of x, with the n-element result that they will fill.
const std::complex<double>* half_spectrum(const arma::vec& x, spectral_plan& plan,
                                          arma::vec& result) {
  require_length(plan, x.n_elem);
  result.set_size(x.n_elem);
  plan.forward(x.memptr());
  return plan.spectrum();
}

void unscaled_amplitude_spectrum(const arma::vec& x, spectral_plan& plan, arma::vec& amplitudes) {
  const std::complex<double>* X = half_spectrum(x, plan, amplitudes);
  const arma::uword n = x.n_elem;
  for (arma::uword k = 0; k < plan.bins(); ++k) {
    amplitudes[k] = std::abs(X[k]);
    if (k > 0) amplitudes[n - k] = amplitudes[k];
  }
}

}  // namespace

void phase_spectrum(const arma::vec& s, spectral_plan& plan, arma::vec& phases) {
  const std::complex<double>* X = half_spectrum(s, plan, phases);
  const arma::uword n = s.n_elem;
  for (arma::uword k = 0; k < plan.bins(); ++k) {
    phases[k] = std::atan2(X[k].imag(), X[k].real());
    if (k > 0 && n - k != k) phases[n - k] = std::atan2(-X[k].imag(), X[k].real());
  }
}

void rotations_of(const arma::vec& phases, arma::cx_vec& rotations) {
  rotations.set_size(phases.n_elem);
  for (arma::uword k = 0; k < phases.n_elem; ++k) {
    rotations[k] = {std::cos(phases[k]), std::sin(phases[k])};
  }
}

namespace {

// The series of amplitudes[k] * rotation(k), rotation(k) being a point of the unit circle, into y.
template <typename Rotation>
void synthesize(const arma::vec& amplitudes, const Rotation& rotation, spectral_plan& plan,
                arma::vec& y) {
  const arma::uword n = amplitudes.n_elem;
  require_length(plan, n);
  y.set_size(n);
  if (n == 0) return;
  // The random phases of a univariate surrogate are not odd in the bin, so the spectrum is not
  // Hermitian; the real part of its inverse is the inverse of its Hermitian part
  // (Y_k + conj(Y_{n-k})) / 2, which the real transform computes.
  std::complex<double>* H = plan.spectrum();
  H[0] = amplitudes[0] * rotation(0).real();
  for (arma::uword k = 1; k < plan.bins(); ++k) {
    const arma::uword j = n - k;
    const std::complex<double> at_k = rotation(k);
    const std::complex<double> at_j = rotation(j);
    H[k] = {0.5 * (amplitudes[k] * at_k.real() + amplitudes[j] * at_j.real()),
            0.5 * (amplitudes[k] * at_k.imag() - amplitudes[j] * at_j.imag())};
  }
  plan.inverse(y.memptr());
}

}  // namespace

void synthesize_from_rotations(const arma::vec& amplitudes, const arma::cx_vec& rotations,
                               spectral_plan& plan, arma::vec& y) {
  require_same_size(amplitudes, rotations);
  synthesize(
      amplitudes, [&](arma::uword k) { return rotations[k]; }, plan, y);
}

// The rotations computed where they are used: a series of its own phases needs no table of them.
void synthesize_from_phases(const arma::vec& amplitudes, const arma::vec& phases,
                            spectral_plan& plan, arma::vec& y) {
  require_same_size(amplitudes, phases);
  synthesize(
      amplitudes,
      [&](arma::uword k) { return std::complex<double>(std::cos(phases[k]), std::sin(phases[k])); },
      plan, y);
}

void adjust_amplitudes(const arma::vec& remapped, const arma::vec& amplitudes, spectral_plan& plan,
                       arma::vec& y) {
  require_same_size(amplitudes, remapped);
  const arma::uword n = remapped.n_elem;
  require_length(plan, n);
  y.set_size(n);
  if (n == 0) return;
  plan.forward(remapped.memptr());
  take_target_amplitudes(plan.spectrum(), plan.bins(), amplitudes);
  plan.inverse(y.memptr());
}

#endif

}  // namespace morva
