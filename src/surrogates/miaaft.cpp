#include "surrogates/miaaft.h"

#include "surrogates/largest_change.h"
#include "surrogates/shared_phases.h"
#include "surrogates/spectral.h"

namespace morva {

void generate_single_miaaft(const arma::mat& X, arma::mat& out, int max_iter, host& rng) {
  const arma::uword n = X.n_rows;
  const arma::uword k = X.n_cols;

  arma::mat sorted(n, k);
  arma::mat amplitudes(n, k);
  for (arma::uword j = 0; j < k; ++j) {
    const arma::vec column = X.col(j);
    sorted.col(j) = sorted_values(column);
    amplitudes.col(j) = amplitude_spectrum(column);
  }

  // The shared phases replace every column's own: all columns start in phase.
  const arma::vec phases = generate_shared_random_phases(static_cast<int>(n), rng);
  arma::mat adjusted(n, k);
  for (arma::uword j = 0; j < k; ++j) {
    adjusted.col(j) = synthesize_from_phases(amplitudes.col(j), phases);
  }

  arma::mat remapped(n, k);
  arma::mat next(n, k);
  for (int iteration = 1; iteration <= max_iter; ++iteration) {
    for (arma::uword j = 0; j < k; ++j) {
      remapped.col(j) = rank_order_remap(adjusted.col(j), sorted.col(j));
    }
    for (arma::uword j = 0; j < k; ++j) {
      next.col(j) = synthesize_from_phases(amplitudes.col(j), phase_spectrum(remapped.col(j)));
    }
    // One test over the whole matrix: every column runs the same number of iterations.
    const double change = largest_change(next, adjusted);
    adjusted.swap(next);
    if (change < iaaft_tolerance) break;
  }

  for (arma::uword j = 0; j < k; ++j) {
    out.col(j) = rank_order_remap(adjusted.col(j), sorted.col(j));
  }
}

}  // namespace morva
