/*
 * Ranks y with random ties, orders x stably, then sums the absolute rank jumps between neighbours
 * in x-order and scales the sum into xi.
 */
#include "xi/xi_coefficient.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/blocks.h"
#include "core/stable_order.h"
#include "xi/rank_random_ties.h"

namespace morva {

double xi_coefficient(arma::vec x, arma::vec y, host& rng) {
  const std::int32_t n = static_cast<std::int32_t>(x.n_elem);
  if (n < 2) return rng.na_real();
  if (y.n_elem != x.n_elem) {
    rng.stop("C++ Error: 'x' and 'y' must have the same length (" + std::to_string(x.n_elem) +
             " and " + std::to_string(y.n_elem) + ").");
  }

  // One set of sort buffers for both series: on long series, fresh memory costs as much as sorting.
  order_scratch scratch;
  scratch.interrupts = &rng;
  const arma::uvec rank = rank_random_ties_r_sync(y, rng, scratch);
  arma::uvec order(x.n_elem, arma::fill::none);
  stable_order(x.memptr(), x.n_elem, order.memptr(), scratch);

  double sum = 0.0;
  in_blocks(x.n_elem, &rng, [&](arma::uword begin, arma::uword end) {
    // Only the very first position has no predecessor; later blocks reach back into the one
    // before, so no jump is lost at a boundary.
    for (arma::uword k = std::max<arma::uword>(begin, 1); k < end; ++k) {
      // Ranks are unsigned, so they become doubles before subtracting: 2 - 5 would wrap around.
      sum +=
          std::fabs(static_cast<double>(rank[order[k]]) - static_cast<double>(rank[order[k - 1]]));
    }
  });
  const double nd = static_cast<double>(n);
  // Ranks 3 1 2 in x-order give sum 3 and xi 1 - 9 / 8 = -0.125.
  return 1.0 - (sum * 3.0) / (nd * nd - 1.0);
}

}  // namespace morva
