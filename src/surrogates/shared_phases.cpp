/*
 * Draws one angle per mirrored pair of bins and lays it out with opposite signs; only the drawing
 * consumes rng, the layout depending on n and the draws alone.
 */
#include "surrogates/shared_phases.h"

#include "core/constants.h"

namespace morva {

arma::uword shared_phase_draws(arma::uword n) {
  // Unsigned n - 1 would wrap to a huge count at n = 0.
  return n > 2 ? (n - 1) / 2 : 0;
}

void draw_shared_phases(arma::uword n, host& rng, double* draws) {
  for (arma::uword i = 0; i < shared_phase_draws(n); ++i) draws[i] = rng.runif(0.0, two_pi);
}

arma::vec shared_phases_from(arma::uword n, const double* draws) {
  arma::vec phases(n, arma::fill::zeros);
  // For n = 8, draws 0..2 fill bins 1..3 and, negated, 7..5, leaving bin 4.
  for (arma::uword i = 1; i <= shared_phase_draws(n); ++i) {
    phases(i) = draws[i - 1];
    phases(n - i) = -draws[i - 1];
  }
  // Also the bounds check that refuses an empty series.
  if (n % 2 == 0) phases(n / 2) = 0.0;
  return phases;
}

arma::vec generate_shared_random_phases(int n, host& rng) {
  const arma::uword length = static_cast<arma::uword>(n);
  arma::vec draws(shared_phase_draws(length));
  draw_shared_phases(length, rng, draws.memptr());
  return shared_phases_from(length, draws.memptr());
}

}  // namespace morva
