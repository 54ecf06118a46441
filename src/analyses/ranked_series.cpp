#include "analyses/ranked_series.h"

#include <algorithm>
#include <limits>

#include "xi/lag_pair_xi.h"
#include "xi/magnitudes.h"

namespace morva {

void ranked_series::prepare(const arma::mat& S, bool magnitudes, host& rng,
                            const std::vector<const std::vector<arma::uword>*>* earlier,
                            bool gaps) {
  const arma::uword n = S.n_rows;
  const arma::uword k = S.n_cols;
  series_ = &S;
  value_orders_.set_size(n, k);
  present_.assign(k, n);
  any_ties_ = false;
  any_gaps_ = false;
  // The orders of long series look for interrupts as they go; the host outlives this call only.
  order_scratch& scratch = this->scratch();
  scratch.interrupts = &rng;
  struct forget_host {
    order_scratch& scratch;
    ~forget_host() { scratch.interrupts = nullptr; }
  } forget{scratch};
  if (magnitudes) {
    keys_.set_size(n, k);
    key_orders_.set_size(n, k);
  }
  for (arma::uword j = 0; j < k; ++j) {
    rng.check_interrupt();
    if (gaps && order_gapped_column(j, magnitudes, earlier ? (*earlier)[j] : nullptr)) continue;
    arma::uword* order = value_orders_.colptr(j);
    if (earlier && (*earlier)[j]) {
      stable_order_from(S.colptr(j), n, *(*earlier)[j], order, scratch);
    } else {
      stable_order(S.colptr(j), n, order, scratch);
    }
    if (!any_ties_ && has_ties(S.colptr(j), order, n)) any_ties_ = true;
    if (magnitudes) {
      magnitude_keys(S.colptr(j), order, n, keys_.colptr(j));
      stable_order(keys_.colptr(j), n, key_orders_.colptr(j), scratch);
    }
  }
}

// Orders column j through its present values when it has gaps (and says whether it had): the
// stable order of the present values alone is that of the column with its missing values left out.
bool ranked_series::order_gapped_column(arma::uword j, bool magnitudes,
                                        const std::vector<arma::uword>* earlier) {
  const arma::uword n = series_->n_rows;
  const double* values = series_->colptr(j);
  positions_.clear();
  missing_.clear();
  compact_.clear();
  for (arma::uword p = 0; p < n; ++p) {
    if (values[p] == values[p]) {
      positions_.push_back(p);
      compact_.push_back(values[p]);
    } else {
      missing_.push_back(p);
    }
  }
  if (missing_.empty()) return false;
  any_gaps_ = true;
  const arma::uword count = positions_.size();
  present_[j] = count;
  compact_order_.resize(count);
  if (earlier) {
    compact_index_.resize(n);
    for (arma::uword i = 0; i < count; ++i) compact_index_[positions_[i]] = i;
    compact_earlier_.clear();
    for (arma::uword p : *earlier) {
      if (values[p] == values[p]) compact_earlier_.push_back(compact_index_[p]);
    }
    stable_order_from(compact_.data(), count, compact_earlier_, compact_order_.data(), scratch());
  } else {
    stable_order(compact_.data(), count, compact_order_.data(), scratch());
  }
  if (!any_ties_ && has_ties(compact_.data(), compact_order_.data(), count)) any_ties_ = true;
  scatter_order(compact_order_.data(), value_orders_.colptr(j));
  if (magnitudes) {
    compact_keys_.resize(count);
    magnitude_keys(compact_.data(), compact_order_.data(), count, compact_keys_.data());
    double* keys = keys_.colptr(j);
    for (arma::uword p : missing_) keys[p] = std::numeric_limits<double>::quiet_NaN();
    for (arma::uword i = 0; i < count; ++i) keys[positions_[i]] = compact_keys_[i];
    stable_order(compact_keys_.data(), count, compact_order_.data(), scratch());
    scatter_order(compact_order_.data(), key_orders_.colptr(j));
  }
  return true;
}

// An order of the present values (compact indices) as positions of the column, then its missing
// positions.
void ranked_series::scatter_order(const arma::uword* compact_order, arma::uword* order) const {
  const arma::uword count = positions_.size();
  for (arma::uword i = 0; i < count; ++i) order[i] = positions_[compact_order[i]];
  std::copy(missing_.begin(), missing_.end(), order + count);
}

}  // namespace morva
