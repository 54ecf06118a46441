/*
 * Computes xi between two series lag by lag, then repeats the calculation on surrogate pairs to
 * collect the null distributions of the maxima. Each series is ordered once, and the two orders
 * serve every lag in both directions; the same buffers are refilled for each surrogate. Ranking
 * and surrogate generation share one `rng`, so the sequence of calls is part of the result:
 * reordering them can change the numbers obtained from a given seed.
 */
#include "analyses/xi_ccf.h"

#include "analyses/arguments.h"
#include "analyses/lag_pair.h"
#include "core/stable_order.h"
#include "surrogates/miaaft.h"

namespace morva {

xi_ccf_result xi_ccf_maxstat(const arma::vec& x, const arma::vec& y, int max_lag, int n_surr,
                             int max_iter, bool bidirectional, host& rng) {
  const arma::uword n = x.n_elem;
  check_counts(max_lag, -1, n_surr, n, "C++ Error: Time series length is too short.", rng);
  // The count includes lag 0: max_lag = 3 gives lags 0, 1, 2 and 3, while max_lag = -1 gives no
  // empirical lag.
  const arma::uword lags = static_cast<arma::uword>(max_lag + 1);
  const arma::uword surrogates = static_cast<arma::uword>(n_surr);

  xi_ccf_result out;
  out.xi_emp_x_leads.zeros(lags);
  out.xi_emp_y_leads.zeros(bidirectional ? lags : 0);
  lag_pair_workspace work;
  order_scratch scratch;
  arma::uvec x_order(n);
  arma::uvec y_order(n);
  // Series of unequal lengths or with a NaN take the copying path, which fails where copies fail.
  const bool ordered = y.n_elem == n && !x.has_nan() && !y.has_nan();
  if (ordered) {
    stable_order(x.memptr(), n, x_order.memptr(), scratch);
    stable_order(y.memptr(), n, y_order.memptr(), scratch);
  }
  for (arma::uword lag = 0; lag < lags; ++lag) {
    rng.check_interrupt();
    out.xi_emp_x_leads[lag] =
        ordered ? lag_pair_xi(x_order.memptr(), y.memptr(), y_order.memptr(), n, lag, rng, work)
                : xi_of_lag_pair(x, y, n, lag, rng);
    if (bidirectional) {
      out.xi_emp_y_leads[lag] =
          ordered ? lag_pair_xi(y_order.memptr(), x.memptr(), x_order.memptr(), n, lag, rng, work)
                  : xi_of_lag_pair(y, x, n, lag, rng);
    }
  }

  arma::mat pair(n, 2);
  pair.col(0) = x;
  pair.col(1) = y;

  out.max_dist_lag0.zeros(surrogates);
  out.max_dist_lagged.zeros(surrogates);
  if (surrogates == 0) return out;
  miaaft_workspace refinement(pair);
  for (arma::uword s = 0; s < surrogates; ++s) {
    rng.check_interrupt();
    arma::mat surrogate(n, 2, arma::fill::zeros);
    // Has to precede the ordering below, because `last_order` belongs to the surrogate made most
    // recently.
    generate_single_miaaft(refinement, surrogate, max_iter, rng);
    const double* xs = surrogate.colptr(0);
    const double* ys = surrogate.colptr(1);
    // Each column was assigned its values in the order of its last remap.
    stable_order_from(xs, n, refinement.last_order(0), x_order.memptr(), scratch);
    stable_order_from(ys, n, refinement.last_order(1), y_order.memptr(), scratch);
    // Captures by reference, so it reads the orders just refilled for this surrogate.
    const auto x_leads = [&](arma::uword lag) {
      return lag_pair_xi(x_order.memptr(), ys, y_order.memptr(), n, lag, rng, work);
    };
    const auto y_leads = [&](arma::uword lag) {
      return lag_pair_xi(y_order.memptr(), xs, x_order.memptr(), n, lag, rng, work);
    };

    // Lag 0 is taken even when max_lag is -1 and the empirical vectors are empty. x leads before
    // y, as in the empirical stage.
    double lag0 = x_leads(0);
    if (bidirectional) keep_larger(lag0, y_leads(0));
    double lagged = -1.0;
    for (arma::uword lag = 1; lag < lags; ++lag) {
      rng.check_interrupt();
      keep_larger(lagged, x_leads(lag));
      if (bidirectional) keep_larger(lagged, y_leads(lag));
    }
    out.max_dist_lag0[s] = lag0;
    out.max_dist_lagged[s] = lagged;
  }
  return out;
}

}  // namespace morva
