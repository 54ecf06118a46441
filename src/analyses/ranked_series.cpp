#include "analyses/ranked_series.h"

#include "xi/lag_pair_xi.h"
#include "xi/magnitudes.h"

namespace morva {

void ranked_series::prepare(const arma::mat& S, bool magnitudes, host& rng,
                            const std::vector<const std::vector<arma::uword>*>* earlier) {
  const arma::uword n = S.n_rows;
  const arma::uword k = S.n_cols;
  series_ = &S;
  value_orders_.set_size(n, k);
  any_ties_ = false;
  // The orders of long series look for interrupts as they go; the host outlives this call only.
  scratch_.interrupts = &rng;
  struct forget_host {
    order_scratch& scratch;
    ~forget_host() { scratch.interrupts = nullptr; }
  } forget{scratch_};
  if (magnitudes) {
    keys_.set_size(n, k);
    key_orders_.set_size(n, k);
  }
  for (arma::uword j = 0; j < k; ++j) {
    rng.check_interrupt();
    arma::uword* order = value_orders_.colptr(j);
    if (earlier && (*earlier)[j]) {
      stable_order_from(S.colptr(j), n, *(*earlier)[j], order, scratch_);
    } else {
      stable_order(S.colptr(j), n, order, scratch_);
    }
    if (!any_ties_ && has_ties(S.colptr(j), order, n)) any_ties_ = true;
    if (magnitudes) {
      magnitude_keys(S.colptr(j), order, n, keys_.colptr(j));
      stable_order(keys_.colptr(j), n, key_orders_.colptr(j), scratch_);
    }
  }
}

}  // namespace morva
