// The computations of the registered routines, a public surface whose every result, message and
// draw is frozen. The three analyses are adapters that check their arguments as they always have,
// build a request for the analysis engine (analyses/lagged_analysis.h) with position ties, one
// neighbour, no magnitudes and their own null, and reduce its statistics to their results. All five
// report the core's failures as the routines always have (registered/frozen_failures.h).
//
// Each refuses, in this order and before any allocation or draw, a max_lag below its lowest value
// or one whose max_lag + 1 overflows, a negative n_surr and a series too short for max_lag. Series
// with a NaN (and, in the cross-correlation, of unequal lengths) take the copying path of the plain
// composition, which fails where copies of the lag pairs fail, after the draws before them.
#ifndef MORVA_REGISTERED_REGISTERED_ROUTINES_H
#define MORVA_REGISTERED_REGISTERED_ROUTINES_H

#include "core/arma.h"
#include "core/host.h"

namespace morva {

struct xi_acf_result {
  arma::vec xi_empirical;        // max_lag values; entry k - 1 is lag k
  arma::vec max_statistic_dist;  // n_surr values: each surrogate's largest xi, never below -1
  arma::mat pointwise_dist;      // max_lag x n_surr: every surrogate's xi at every lag
};

// The xi autocorrelation of x at lags 1..max_lag, with univariate IAAFT surrogates. Draws the
// empirical stage's xi first (lag 1 first), then surrogate by surrogate its n phases followed by
// its xi at lags 1..max_lag.
xi_acf_result xi_acf_maxstat(const arma::vec& x, int max_lag, int n_surr, int max_iter, host& rng);

struct xi_ccf_result {
  arma::vec xi_emp_x_leads;   // max_lag + 1 values; entry lag is xi(x now, y lag steps later)
  arma::vec xi_emp_y_leads;   // the same with y leading; empty unless bidirectional
  arma::vec max_dist_lag0;    // n_surr values: each surrogate's lag-0 statistic
  arma::vec max_dist_lagged;  // n_surr values: each surrogate's largest over lags 1..max_lag, or -1
};

// The xi cross-correlation at lags 0..max_lag, x leading y and on request y leading x, with
// multivariate IAAFT surrogates of the pair (shared phases). Draws the empirical stage's xi first
// (lag by lag, x leading before y leading), then surrogate by surrogate its shared phases followed
// by its xi in the same order, lag 0 always. n is the length of x.
xi_ccf_result xi_ccf_maxstat(const arma::vec& x, const arma::vec& y, int max_lag, int n_surr,
                             int max_iter, bool bidirectional, host& rng);

struct xi_matrix_result {
  arma::cube xi_emp;          // k x k x (max_lag + 1): cell (i, j, l) is xi(column i now, j at l)
  arma::vec max_dist_lag0;    // n_surr values: each surrogate's largest lag-0 xi over i != j
  arma::vec max_dist_lagged;  // n_surr values: the same over lags 1..max_lag
};

// The lagged xi matrix: every ordered pair of columns at every lag 0..max_lag, with the maxima over
// pairs of distinct columns of multivariate IAAFT surrogates (shared phases). Draws the empirical
// stage's xi first (i outermost, lag innermost, diagonal included), then surrogate by surrogate its
// shared phases followed by its xi pair by pair (i != j), lag 0 always. Its surrogates run on
// rng.threads() threads where no column ties.
xi_matrix_result xi_matrix_maxstat(const arma::mat& X, int max_lag, int n_surr, int max_iter,
                                   host& rng);

// The core's surrogate_iaaft (surrogates/iaaft.h) and xi_coefficient (xi/xi_coefficient.h), as
// the registered routines of those names compute them.
arma::mat registered_surrogate_iaaft(const arma::vec& x, int n_surr, int max_iter, host& rng);
double registered_xi_coefficient(arma::vec x, arma::vec y, host& rng);

}  // namespace morva

#endif
