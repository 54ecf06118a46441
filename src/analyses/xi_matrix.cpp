#include "analyses/xi_matrix.h"

#include <algorithm>
#include <vector>

#include "analyses/arguments.h"
#include "analyses/lag_pair.h"
#include "core/stable_order.h"
#include "surrogates/miaaft.h"
#include "xi/lag_pair_xi.h"
#include "xi/rank_table.h"

namespace morva {

namespace {

// xi of every ordered pair of columns (i, j) of a matrix without NaN at every lag below lags, each
// handed to visit(i, j, lag, value); the diagonal too when asked.
//
// The draws are those of the pairs taken in order (i outermost, lag innermost), because only a
// column with ties draws when its later segments are ranked: such a column is ranked anew for every
// pair, in that order. A column without ties draws nothing, so at each lag the later segments of
// all such columns are ranked once, into one table that every lead is walked against once.
class lagged_pairs {
 public:
  lagged_pairs(arma::uword t, arma::uword k) : orders_(t, k), tie_free_(k) {}

  // earlier, when given, holds for each column a permutation to start its order from.
  template <typename Visit>
  void run(const arma::mat& M, arma::uword lags, bool diagonal, host& rng, Visit visit,
           const std::vector<remap_buffer>* earlier = nullptr) {
    const arma::uword t = M.n_rows;
    const arma::uword k = M.n_cols;
    shared_.clear();
    for (arma::uword j = 0; j < k; ++j) {
      rng.check_interrupt();
      if (earlier) {
        stable_order_from(M.colptr(j), t, (*earlier)[j].order, orders_.colptr(j), scratch_);
      } else {
        stable_order(M.colptr(j), t, orders_.colptr(j), scratch_);
      }
      // Longer series than the table takes are rare enough to go pair by pair.
      tie_free_[j] = t < rank_table::max_length && !has_ties(M.colptr(j), orders_.colptr(j), t);
      if (tie_free_[j]) shared_.push_back(j);
    }

    xi_.resize(shared_.size());
    for (arma::uword lag = 0; !shared_.empty() && lag < lags; ++lag) {
      rng.check_interrupt();
      table_.reset(t - lag, shared_.size());
      for (arma::uword c = 0; c < shared_.size(); ++c) {
        table_.rank_tie_free(c, orders_.colptr(shared_[c]), t, lag);
      }
      for (arma::uword i = 0; i < k; ++i) {
        table_.xi_of_lead(orders_.colptr(i), t, xi_.data());
        for (arma::uword c = 0; c < shared_.size(); ++c) {
          if (shared_[c] != i || diagonal) visit(i, shared_[c], lag, xi_[c]);
        }
      }
    }

    for (arma::uword i = 0; i < k; ++i) {
      for (arma::uword j = 0; j < k; ++j) {
        if (tie_free_[j] || (i == j && !diagonal)) continue;
        for (arma::uword lag = 0; lag < lags; ++lag) {
          rng.check_interrupt();
          visit(i, j, lag,
                lag_pair_xi(orders_.colptr(i), M.colptr(j), orders_.colptr(j), t, lag, rng, work_));
        }
      }
    }
  }

 private:
  arma::umat orders_;
  std::vector<bool> tie_free_;
  std::vector<arma::uword> shared_;  // the columns without ties
  std::vector<double> xi_;
  rank_table table_;
  order_scratch scratch_;
  lag_pair_workspace work_;
};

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
  miaaft_workspace refinement(X);
  arma::mat surrogate(t, k);
  // Lag 0 enters the surrogates' maxima even when the empirical stage has no lag at all.
  const arma::uword surrogate_lags = std::max<arma::uword>(lags, 1);
  for (arma::uword s = 0; s < surrogates; ++s) {
    rng.check_interrupt();
    generate_single_miaaft(refinement, surrogate, max_iter, rng);
    // The maxima take the same values in any order of the pairs: a NaN never enters them.
    double lag0 = -1.0;
    double lagged = -1.0;
    if (k > 1) {
      // Each column of the surrogate was assigned its values in the order of its last remap.
      pairs.run(
          surrogate, surrogate_lags, false, rng,
          [&](arma::uword, arma::uword, arma::uword lag, double xi) {
            keep_larger(lag == 0 ? lag0 : lagged, xi);
          },
          &refinement.orders);
    }
    out.max_dist_lag0[s] = lag0;
    out.max_dist_lagged[s] = lagged;
  }
  return out;
}

}  // namespace morva
