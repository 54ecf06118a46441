// The xi cross-correlation of two series at lags 0..max_lag, x leading y and on request also y
// leading x, with the null distributions of its lag-0 and largest lagged values from multivariate
// IAAFT surrogates of the pair.
#ifndef MORVA_ANALYSES_XI_CCF_H
#define MORVA_ANALYSES_XI_CCF_H

#include "core/arma.h"
#include "core/host.h"

namespace morva {

struct xi_ccf_result {
  arma::vec xi_emp_x_leads;   // max_lag + 1 values; entry lag is xi(x now, y lag steps later)
  arma::vec xi_emp_y_leads;   // the same with y leading; empty unless bidirectional
  arma::vec max_dist_lag0;    // n_surr values: each surrogate's lag-0 statistic
  arma::vec max_dist_lagged;  // n_surr values: each surrogate's largest over lags 1..max_lag, or -1
};

// Draws the empirical stage's xi first (lag by lag, x leading before y leading), then surrogate by
// surrogate its shared phases followed by its xi in the same order. n is the length of x. Refuses
// max_lag < -1, n_surr < 0 and n <= max_lag + 1 before any allocation or draw.
xi_ccf_result xi_ccf_maxstat(const arma::vec& x, const arma::vec& y, int max_lag, int n_surr,
                             int max_iter, bool bidirectional, host& rng);

}  // namespace morva

#endif
