#include "surrogates/spectral.h"

#include "core/stable_order.h"

namespace morva {

arma::vec sorted_values(const arma::vec& x) {
  // arma::sort refuses NaN with its own text. A series with a NaN has NaN amplitudes, so its first
  // remap fails with the index sort's message whatever this copy holds; it is returned unsorted.
  if (x.has_nan()) return x;
  return arma::sort(x);
}

arma::vec amplitude_spectrum(const arma::vec& x) {
  return arma::abs(arma::fft(x));
}

arma::vec phase_spectrum(const arma::vec& s) {
  return arma::arg(arma::fft(s));
}

arma::vec synthesize_from_phases(const arma::vec& amplitudes, const arma::vec& phases) {
  // The real part is exactly +0, so each rotation is (cos, sin); a real amplitude times a complex
  // value scales both components, with no cross terms.
  const arma::cx_vec rotations = arma::exp(arma::cx_vec(arma::zeros(phases.n_elem), phases));
  return arma::real(arma::ifft(arma::cx_vec(amplitudes % rotations)));
}

arma::vec rank_order_remap(const arma::vec& order_source, const arma::vec& sorted_values) {
  const arma::uvec order = stable_order(order_source);
  arma::vec remapped(order_source.n_elem);
  remapped.elem(order) = sorted_values;
  return remapped;
}

}  // namespace morva
