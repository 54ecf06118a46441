#include "surrogates/iaaft.h"

#include <stdexcept>
#include <utility>

#include "surrogates/largest_change.h"
#include "surrogates/spectral.h"

namespace morva {

namespace {

constexpr double pi = 3.141592653589793;

}  // namespace

void generate_single_iaaft_worker(const arma::vec& sorted_values,
                                  const arma::vec& target_amplitudes, arma::vec& surrogate,
                                  int max_iter, host& rng) {
  const arma::uword n = sorted_values.n_elem;

  // Every bin gets its own phase, drawn before anything else, so the number of draws never
  // depends on the values or on how soon the refinement converges.
  arma::vec phases(n);
  for (arma::uword k = 0; k < n; ++k) phases[k] = (rng.runif(0.0, 1.0) * 2.0) * pi;

  arma::vec adjusted = synthesize_from_phases(target_amplitudes, phases);
  for (int iteration = 1; iteration <= max_iter; ++iteration) {
    const arma::vec remapped = rank_order_remap(adjusted, sorted_values);
    arma::vec next = synthesize_from_phases(target_amplitudes, phase_spectrum(remapped));
    const double change = largest_change(next, adjusted);
    adjusted = std::move(next);
    if (change < iaaft_tolerance) break;
  }

  const arma::vec result = rank_order_remap(adjusted, sorted_values);
  if (surrogate.n_elem < n) throw std::out_of_range("Mat::elem(): index out of bounds");
  if (n > 0) surrogate.head(n) = result;
}

arma::mat surrogate_iaaft(const arma::vec& x, int n_surr, int max_iter, host& rng) {
  if (n_surr < 0) rng.stop("C++ Error: 'n_surr' must not be negative.");
  arma::mat surrogates(x.n_elem, static_cast<arma::uword>(n_surr), arma::fill::zeros);
  const arma::vec values = sorted_values(x);
  const arma::vec amplitudes = amplitude_spectrum(x);
  arma::vec work(x.n_elem, arma::fill::zeros);
  for (int j = 0; j < n_surr; ++j) {
    generate_single_iaaft_worker(values, amplitudes, work, max_iter, rng);
    surrogates.col(j) = work;
  }
  return surrogates;
}

}  // namespace morva
