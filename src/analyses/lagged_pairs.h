// xi of every ordered pair of columns of a matrix at every lag, for the lagged matrix analysis.
#ifndef MORVA_ANALYSES_LAGGED_PAIRS_H
#define MORVA_ANALYSES_LAGGED_PAIRS_H

#include <vector>

#include "core/arma.h"
#include "core/host.h"
#include "core/stable_order.h"
#include "surrogates/miaaft.h"
#include "xi/lag_pair_xi.h"
#include "xi/rank_table.h"

namespace morva {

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

  // earlier, when given, is the workspace that made M: each column's order starts from the order
  // its values were assigned in.
  template <typename Visit>
  void run(const arma::mat& M, arma::uword lags, bool diagonal, host& rng, Visit visit,
           const miaaft_workspace* earlier = nullptr) {
    const arma::uword t = M.n_rows;
    const arma::uword k = M.n_cols;
    shared_.clear();
    for (arma::uword j = 0; j < k; ++j) {
      rng.check_interrupt();
      if (earlier) {
        stable_order_from(M.colptr(j), t, earlier->last_order(j), orders_.colptr(j), scratch_);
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

}  // namespace morva

#endif
