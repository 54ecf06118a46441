#include "analyses/xi_matrix.h"

#include "analyses/arguments.h"
#include "analyses/lag_pair.h"
#include "core/stable_order.h"
#include "surrogates/miaaft.h"

namespace morva {

xi_matrix_result xi_matrix_maxstat(const arma::mat& X, int max_lag, int n_surr, int max_iter,
                                   host& rng) {
  const arma::uword t = X.n_rows;
  const arma::uword k = X.n_cols;
  check_counts(max_lag, -1, n_surr, t, "C++ Error: Time series length is too short.", rng);
  const arma::uword lags = static_cast<arma::uword>(max_lag + 1);
  const arma::uword surrogates = static_cast<arma::uword>(n_surr);

  xi_matrix_result out;
  out.xi_emp.zeros(k, k, lags);
  lag_pair_workspace work;
  order_scratch scratch;
  arma::umat orders(t, k);
  const auto order_columns = [&](const arma::mat& M) {
    for (arma::uword j = 0; j < k; ++j) {
      rng.check_interrupt();
      stable_order(M.colptr(j), t, orders.colptr(j), scratch);
    }
  };
  const auto xi_of_columns = [&](const arma::mat& M, arma::uword i, arma::uword j,
                                 arma::uword lag) {
    return lag_pair_xi(orders.colptr(i), M.colptr(j), orders.colptr(j), t, lag, rng, work);
  };

  // A matrix with a NaN takes the copying path, which fails at the first pair that holds it.
  const bool ordered = lags > 0 && !X.has_nan();
  if (ordered) order_columns(X);
  for (arma::uword i = 0; i < k; ++i) {
    for (arma::uword j = 0; j < k; ++j) {
      for (arma::uword lag = 0; lag < lags; ++lag) {
        rng.check_interrupt();
        out.xi_emp(i, j, lag) =
            ordered ? xi_of_columns(X, i, j, lag) : xi_of_lag_pair(X.col(i), X.col(j), t, lag, rng);
      }
    }
  }

  out.max_dist_lag0.zeros(surrogates);
  out.max_dist_lagged.zeros(surrogates);
  miaaft_workspace refinement(X);
  for (arma::uword s = 0; s < surrogates; ++s) {
    rng.check_interrupt();
    arma::mat surrogate(t, k, arma::fill::zeros);
    generate_single_miaaft(refinement, surrogate, max_iter, rng);
    if (k > 1) order_columns(surrogate);
    double lag0 = -1.0;
    double lagged = -1.0;
    for (arma::uword i = 0; i < k; ++i) {
      for (arma::uword j = 0; j < k; ++j) {
        if (j == i) continue;
        rng.check_interrupt();
        keep_larger(lag0, xi_of_columns(surrogate, i, j, 0));
        for (arma::uword lag = 1; lag < lags; ++lag) {
          rng.check_interrupt();
          keep_larger(lagged, xi_of_columns(surrogate, i, j, lag));
        }
      }
    }
    out.max_dist_lag0[s] = lag0;
    out.max_dist_lagged[s] = lagged;
  }
  return out;
}

}  // namespace morva
