#include "analyses/xi_matrix.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "analyses/arguments.h"
#include "analyses/lag_pair.h"
#include "analyses/lagged_pairs.h"
#include "core/parallel.h"
#include "core/stable_order.h"
#include "surrogates/miaaft.h"
#include "surrogates/shared_phases.h"
#include "xi/lag_pair_xi.h"

namespace morva {

namespace {

// What one thread needs to make surrogates from drawn phases and take their maxima.
struct surrogate_worker {
  explicit surrogate_worker(const arma::mat& X)
      : refinement(X), pairs(X.n_rows, X.n_cols), surrogate(X.n_rows, X.n_cols) {}

  // The surrogate's largest xi over pairs of distinct columns, at lag 0 and over the other lags;
  // -1 where there is none.
  void maxima(const arma::vec& phases, int max_iter, arma::uword lags, host& rng, double& lag0,
              double& lagged) {
    refine_miaaft(refinement, phases, surrogate, max_iter, rng);
    lag0 = -1.0;
    lagged = -1.0;
    if (surrogate.n_cols < 2) return;
    // The maxima take the same values in any order of the pairs: a NaN never enters them. Each
    // column of the surrogate was assigned its values in the order of its last remap.
    pairs.run(
        surrogate, lags, false, rng,
        [&](arma::uword, arma::uword, arma::uword lag, double xi) {
          keep_larger(lag == 0 ? lag0 : lagged, xi);
        },
        &refinement);
  }

  miaaft_workspace refinement;
  lagged_pairs pairs;
  arma::mat surrogate;
};

// Whether any column of X (without NaN) holds two equal values. Its surrogates' columns hold the
// same values, so then ranking them can draw.
bool has_tied_column(const arma::mat& X) {
  arma::uvec order(X.n_rows);
  order_scratch scratch;
  for (arma::uword j = 0; j < X.n_cols; ++j) {
    stable_order(X.colptr(j), X.n_rows, order.memptr(), scratch);
    if (has_ties(X.colptr(j), order.memptr(), X.n_rows)) return true;
  }
  return false;
}

}  // namespace

xi_matrix_result xi_matrix_maxstat(const arma::mat& X, int max_lag, int n_surr, int max_iter,
                                   host& rng) {
  const arma::uword t = X.n_rows;
  const arma::uword k = X.n_cols;
  check_counts(max_lag, -1, n_surr, t, "C++ Error: Time series length is too short.", rng);
  const arma::uword lags = static_cast<arma::uword>(max_lag + 1);
  const arma::uword surrogates = static_cast<arma::uword>(n_surr);

  xi_matrix_result out;
  out.xi_emp.zeros(k, k, lags);
  lagged_pairs pairs(t, k);
  if (X.has_nan()) {
    // Copies of the segments fail at the first pair that holds a NaN, after the draws before it.
    for (arma::uword i = 0; i < k; ++i) {
      for (arma::uword j = 0; j < k; ++j) {
        for (arma::uword lag = 0; lag < lags; ++lag) {
          rng.check_interrupt();
          out.xi_emp(i, j, lag) = xi_of_lag_pair(X.col(i), X.col(j), t, lag, rng);
        }
      }
    }
  } else if (lags > 0) {
    pairs.run(X, lags, true, rng, [&](arma::uword i, arma::uword j, arma::uword lag, double xi) {
      out.xi_emp(i, j, lag) = xi;
    });
  }

  out.max_dist_lag0.zeros(surrogates);
  out.max_dist_lagged.zeros(surrogates);
  if (surrogates == 0) return out;
  // Lag 0 enters the surrogates' maxima even when the empirical stage has no lag at all.
  const arma::uword surrogate_lags = std::max<arma::uword>(lags, 1);
  const int length = static_cast<int>(t);

  // Where a column ties, ranking a surrogate draws, between its phases and the next surrogate's:
  // the surrogates are then made one after another. (A NaN fails in the first remap, after the
  // first phases, as it does there.)
  unsigned workers = static_cast<unsigned>(std::min<arma::uword>(rng.threads(), surrogates));
  if (workers > 1 && (k < 2 || X.has_nan() || has_tied_column(X))) workers = 1;
  std::vector<std::unique_ptr<surrogate_worker>> team;
  for (unsigned w = 0; w < std::max(workers, 1u); ++w) team.emplace_back(new surrogate_worker(X));

  if (workers <= 1) {
    for (arma::uword s = 0; s < surrogates; ++s) {
      rng.check_interrupt();
      const arma::vec phases = generate_shared_random_phases(length, rng);
      team[0]->maxima(phases, max_iter, surrogate_lags, rng, out.max_dist_lag0[s],
                      out.max_dist_lagged[s]);
    }
    return out;
  }

  // Otherwise the phases are all that is drawn: a batch of surrogates has its phases drawn in
  // order, here, and is then shared among the threads, each surrogate made exactly as alone.
  worker_host quiet(rng);
  const arma::uword batch =
      std::max<arma::uword>(workers, std::min<arma::uword>(256, (arma::uword(1) << 20) / t));
  std::vector<arma::vec> phases(batch);
  for (arma::uword first = 0; first < surrogates; first += batch) {
    const arma::uword size = std::min(batch, surrogates - first);
    for (arma::uword b = 0; b < size; ++b) {
      rng.check_interrupt();
      phases[b] = generate_shared_random_phases(length, rng);
    }
    parallel_for(size, workers, [&](arma::uword b, unsigned worker) {
      team[worker]->maxima(phases[b], max_iter, surrogate_lags, worker == 0 ? rng : quiet,
                           out.max_dist_lag0[first + b], out.max_dist_lagged[first + b]);
    });
  }
  return out;
}

}  // namespace morva
