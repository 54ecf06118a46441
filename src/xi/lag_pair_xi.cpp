/*
 * Gets the xi of a lag pair from orders of the whole series: lag_pair_xi hands over to
 * lag_pair_statistics, which uses the filter and the closing formula defined here.
 */
#include "xi/lag_pair_xi.h"

#include <vector>

#include "core/blocks.h"

namespace morva {

void later_segment_order(const arma::uword* follow_order, arma::uword n, arma::uword lag,
                         arma::uword* order, host* interrupts) {
  arma::uword k = 0;
  in_blocks(n, interrupts, [&](arma::uword begin, arma::uword end) {
    for (arma::uword i = begin; i < end; ++i) {
      const arma::uword p = follow_order[i];
      // Entries are dropped, never reordered: with lag 2, the order 3 1 4 2 0 becomes 1 2 0.
      if (p >= lag) order[k++] = p - lag;
    }
  });
}

double xi_from_jump_sum(double sum, arma::uword m) {
  const double md = static_cast<double>(m);
  // Needs m >= 2, as m = 1 divides by zero.
  return 1.0 - (sum * 3.0) / (md * md - 1.0);
}

double lag_pair_xi(const arma::uword* lead_order, const double* follow,
                   const arma::uword* follow_order, arma::uword n, arma::uword lag, host& rng,
                   lag_pair_workspace& work) {
  static const std::vector<arma::uword> one_neighbour{1};
  double xi = 0.0;
  // The lead may be null because the position rule without gaps never reads its values.
  lag_pair_statistics(nullptr, lead_order, follow, follow_order, n, lag, tie_rule::position,
                      one_neighbour, rng, work, &xi);
  return xi;
}

bool has_ties(const double* values, const arma::uword* order, arma::uword n) {
  for (arma::uword i = 1; i < n; ++i) {
    if (values[order[i]] == values[order[i - 1]]) return true;
  }
  return false;
}

}  // namespace morva
