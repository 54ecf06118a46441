#ifndef MORVA_XI_RANK_RANDOM_TIES_H
#define MORVA_XI_RANK_RANDOM_TIES_H

#include "core/arma.h"
#include "core/blocks.h"
#include "core/host.h"
#include "core/stable_order.h"

namespace morva {

// Shuffles the count positions starting at first in place, from the last towards the second, one
// draw per step: count - 1 draws, none for count <= 1. A long shuffle looks for an interrupt every
// pass_block draws.
void shuffle_index_range(arma::uword* first, arma::uword count, host& rng);

// The same shuffle from its count - 1 draws, taken earlier in the order it takes them.
void shuffle_index_range(arma::uword* first, arma::uword count, const double* draws);

// Ranks 1..n of x in ascending order of value, each group of equal values ordered by a random
// permutation. Groups are shuffled in ascending order of their value, so a ranking costs n minus
// the number of distinct values draws. NaN fails before any draw.
arma::uvec rank_random_ties_r_sync(arma::vec x, host& rng);

// Shuffles every group of two or more consecutive positions of order[0..m-1] that tie, in
// ascending order of position, each with shuffle_index_range: a group of g positions takes g - 1
// draws. tie(b, i) says whether the elements at positions b < i of the order are equal; equal
// elements are consecutive, as in a sorted order. Looks for an interrupt after every pass_block
// positions or so.
template <typename Tie>
void shuffle_tie_groups(arma::uword* order, arma::uword m, Tie tie, host& rng) {
  arma::uword next_check = pass_block;
  arma::uword b = 0;
  while (b + 1 < m) {
    arma::uword i = b + 1;
    while (i < m && tie(b, i)) ++i;
    if (i - 1 > b) shuffle_index_range(order + b, i - b, rng);
    b = i;
    if (b >= next_check) {
      rng.check_interrupt();
      next_check = b + pass_block;
    }
  }
}

// The same ranking with the buffers of the order in scratch, for callers that order more series.
arma::uvec rank_random_ties_r_sync(const arma::vec& x, host& rng, order_scratch& scratch);

}  // namespace morva

#endif
