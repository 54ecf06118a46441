// The xi autocorrelation of one series at lags 1..max_lag, with its null distributions from
// univariate IAAFT surrogates.
#ifndef MORVA_ANALYSES_XI_ACF_H
#define MORVA_ANALYSES_XI_ACF_H

#include "core/arma.h"
#include "core/host.h"

namespace morva {

struct xi_acf_result {
  arma::vec xi_empirical;        // max_lag values; entry k - 1 is lag k
  arma::vec max_statistic_dist;  // n_surr values: each surrogate's largest xi, never below -1
  arma::mat pointwise_dist;      // max_lag x n_surr: every surrogate's xi at every lag
};

// Draws the empirical stage's xi first (lag 1 first), then surrogate by surrogate its n phases
// followed by its xi at lags 1..max_lag. Refuses max_lag < 0, n_surr < 0 and n <= max_lag + 1
// before any allocation or draw.
xi_acf_result xi_acf_maxstat(const arma::vec& x, int max_lag, int n_surr, int max_iter, host& rng);

}  // namespace morva

#endif
