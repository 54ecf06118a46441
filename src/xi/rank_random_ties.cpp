#include "xi/rank_random_ties.h"

#include <cmath>
#include <cstdint>

#include "core/blocks.h"
#include "core/stable_order.h"

namespace morva {

namespace {

// Swaps position i with the one below or at it that the uniform u picks.
void shuffle_step(arma::uword* idx, std::int32_t i, double u) {
  std::int32_t j = static_cast<std::int32_t>(std::floor(static_cast<double>(i + 1) * u));
  // A source that can return 1.0 must not reach past the unshuffled part.
  if (j > i) j = i;
  std::swap(idx[i], idx[j]);
}

}  // namespace

void shuffle_index_range(arma::uword* idx, arma::uword count, host& rng) {
  arma::uword drawn = 0;
  for (std::int32_t i = static_cast<std::int32_t>(count) - 1; i >= 1; --i) {
    if (++drawn % pass_block == 0) rng.check_interrupt();
    shuffle_step(idx, i, rng.runif(0.0, 1.0));
  }
}

void shuffle_index_range(arma::uword* idx, arma::uword count, const double* draws) {
  for (std::int32_t i = static_cast<std::int32_t>(count) - 1; i >= 1; --i) {
    shuffle_step(idx, i, *draws++);
  }
}

arma::uvec rank_random_ties_r_sync(arma::vec x, host& rng) {
  order_scratch scratch;
  scratch.interrupts = &rng;
  return rank_random_ties_r_sync(x, rng, scratch);
}

arma::uvec rank_random_ties_r_sync(const arma::vec& x, host& rng, order_scratch& scratch) {
  const arma::uword n = x.n_elem;
  if (n == 0) return arma::uvec();

  arma::uvec order(n, arma::fill::none);
  stable_order(x.memptr(), n, order.memptr(), scratch);
  // Equal keys are equal values: the tie groups, without gathering the values in order.
  const std::uint64_t* sorted = scratch.sorted_keys;

  shuffle_tie_groups(
      order.memptr(), n, [sorted](arma::uword b, arma::uword i) { return sorted[i] == sorted[b]; },
      rng);

  // order is a permutation: every rank is written.
  arma::uvec rank(n, arma::fill::none);
  in_blocks(n, &rng, [&](arma::uword begin, arma::uword end) {
    for (arma::uword k = begin; k < end; ++k) rank[order[k]] = k + 1;
  });
  return rank;
}

}  // namespace morva
