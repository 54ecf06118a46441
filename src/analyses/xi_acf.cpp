#include "analyses/xi_acf.h"

#include "analyses/arguments.h"
#include "analyses/lag_pair.h"
#include "core/stable_order.h"
#include "surrogates/iaaft.h"
#include "surrogates/spectral.h"

namespace morva {

xi_acf_result xi_acf_maxstat(const arma::vec& x, int max_lag, int n_surr, int max_iter, host& rng) {
  const arma::uword n = x.n_elem;
  check_counts(max_lag, 0, n_surr, n,
               "C++ Error: Time series length 'n' must be strictly greater than 'max_lag + 1'.",
               rng);
  const arma::uword lags = static_cast<arma::uword>(max_lag);
  const arma::uword surrogates = static_cast<arma::uword>(n_surr);

  xi_acf_result out;
  out.xi_empirical.zeros(lags);
  lag_pair_workspace work;
  arma::uvec order(n);
  order_scratch scratch;
  if (x.has_nan()) {
    // Fails at lag 1 exactly where xi of the copied segments fails.
    for (arma::uword lag = 1; lag <= lags; ++lag) {
      rng.check_interrupt();
      out.xi_empirical[lag - 1] = xi_of_lag_pair(x, x, n, lag, rng);
    }
  } else {
    stable_order(x.memptr(), n, order.memptr(), scratch);
    for (arma::uword lag = 1; lag <= lags; ++lag) {
      rng.check_interrupt();
      out.xi_empirical[lag - 1] =
          lag_pair_xi(order.memptr(), x.memptr(), order.memptr(), n, lag, rng, work);
    }
  }

  // The pointwise matrix is the one result that can exceed the element limit; created first, its
  // size failure comes before n_surr doubles are committed to the maxima.
  out.pointwise_dist.zeros(lags, surrogates);
  out.max_statistic_dist.zeros(surrogates);
  if (surrogates == 0) return out;

  const arma::vec values = sorted_values(x);
  iaaft_workspace refinement(n);
  arma::vec amplitudes;
  amplitude_spectrum(x, refinement.plan, amplitudes);
  arma::vec surrogate(n, arma::fill::zeros);
  for (arma::uword s = 0; s < surrogates; ++s) {
    rng.check_interrupt();
    generate_single_iaaft_worker(values, amplitudes, surrogate, max_iter, rng, refinement);
    // A surrogate is a permutation of x's values: it has no NaN whenever it exists.
    // Its values were assigned in the order of the last remap.
    if (lags > 0)
      stable_order_from(surrogate.memptr(), n, refinement.last_order(), order.memptr(), scratch);
    double largest = -1.0;
    for (arma::uword lag = 1; lag <= lags; ++lag) {
      rng.check_interrupt();
      const double value =
          lag_pair_xi(order.memptr(), surrogate.memptr(), order.memptr(), n, lag, rng, work);
      out.pointwise_dist(lag - 1, s) = value;
      keep_larger(largest, value);
    }
    out.max_statistic_dist[s] = largest;
  }
  return out;
}

}  // namespace morva
