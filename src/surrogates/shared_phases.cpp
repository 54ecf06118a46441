#include "surrogates/shared_phases.h"

namespace morva {

arma::vec generate_shared_random_phases(int n, host& rng) {
  arma::vec phases(n, arma::fill::zeros);
  const int half = (n - 1) / 2;
  if (n > 2) {
    for (int i = 1; i <= half; ++i) {
      const double u = rng.runif(0.0, 6.283185307179586);
      phases(i) = u;
      phases(n - i) = -u;
    }
  }
  // Also the bounds check that refuses an empty series.
  if (n % 2 == 0) phases(n / 2) = 0.0;
  return phases;
}

}  // namespace morva
