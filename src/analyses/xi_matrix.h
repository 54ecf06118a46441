// The lagged xi matrix of a multivariate series: every ordered pair of columns at every lag
// 0..max_lag, with the null distributions of its lag-0 and lagged maxima over pairs of distinct
// columns from multivariate IAAFT surrogates.
#ifndef MORVA_ANALYSES_XI_MATRIX_H
#define MORVA_ANALYSES_XI_MATRIX_H

#include "core/arma.h"
#include "core/host.h"

namespace morva {

struct xi_matrix_result {
  arma::cube xi_emp;          // k x k x (max_lag + 1): cell (i, j, l) is xi(column i now, j at l)
  arma::vec max_dist_lag0;    // n_surr values: each surrogate's largest lag-0 xi over i != j
  arma::vec max_dist_lagged;  // n_surr values: the same over lags 1..max_lag
};

// Draws the empirical stage's xi first (i outermost, lag innermost, diagonal included), then
// surrogate by surrogate its shared phases followed by its xi pair by pair (i != j), lag 0 first.
// Refuses max_lag < -1, n_surr < 0 and T <= max_lag + 1 before any allocation or draw.
xi_matrix_result xi_matrix_maxstat(const arma::mat& X, int max_lag, int n_surr, int max_iter,
                                   host& rng);

}  // namespace morva

#endif
