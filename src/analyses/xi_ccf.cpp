#include "analyses/xi_ccf.h"

#include "analyses/arguments.h"
#include "analyses/lag_pair.h"
#include "surrogates/miaaft.h"

namespace morva {

xi_ccf_result xi_ccf_maxstat(const arma::vec& x, const arma::vec& y, int max_lag, int n_surr,
                             int max_iter, bool bidirectional, host& rng) {
  const arma::uword n = x.n_elem;
  check_counts(max_lag, -1, n_surr, n, "C++ Error: Time series length is too short.", rng);
  const arma::uword lags = static_cast<arma::uword>(max_lag + 1);
  const arma::uword surrogates = static_cast<arma::uword>(n_surr);

  xi_ccf_result out;
  out.xi_emp_x_leads.zeros(lags);
  out.xi_emp_y_leads.zeros(bidirectional ? lags : 0);
  for (arma::uword lag = 0; lag < lags; ++lag) {
    out.xi_emp_x_leads[lag] = xi_of_lag_pair(x, y, n, lag, rng);
    if (bidirectional) out.xi_emp_y_leads[lag] = xi_of_lag_pair(y, x, n, lag, rng);
  }

  arma::mat pair(n, 2);
  pair.col(0) = x;
  pair.col(1) = y;

  out.max_dist_lag0.zeros(surrogates);
  out.max_dist_lagged.zeros(surrogates);
  for (arma::uword s = 0; s < surrogates; ++s) {
    arma::mat surrogate(n, 2, arma::fill::zeros);
    generate_single_miaaft(pair, surrogate, max_iter, rng);
    const arma::vec xs = surrogate.col(0);
    const arma::vec ys = surrogate.col(1);

    double lag0 = xi_of_lag_pair(xs, ys, n, 0, rng);
    if (bidirectional) keep_larger(lag0, xi_of_lag_pair(ys, xs, n, 0, rng));
    double lagged = -1.0;
    for (arma::uword lag = 1; lag < lags; ++lag) {
      keep_larger(lagged, xi_of_lag_pair(xs, ys, n, lag, rng));
      if (bidirectional) keep_larger(lagged, xi_of_lag_pair(ys, xs, n, lag, rng));
    }
    out.max_dist_lag0[s] = lag0;
    out.max_dist_lagged[s] = lagged;
  }
  return out;
}

}  // namespace morva
