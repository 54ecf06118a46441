// The random order given to equal values, shared by every ranking that draws for its ties: the
// ranking of a whole series and the ranking of a lag pair's later segment.
#ifndef MORVA_XI_TIE_GROUPS_H
#define MORVA_XI_TIE_GROUPS_H

#include "core/arma.h"
#include "core/blocks.h"
#include "core/host.h"

namespace morva {

// Shuffles one group of count tied positions as shuffle_index_range does, with the same draws; a
// group of more than pass_block positions looks for an interrupt every pass_block draws.
void shuffle_tie_group(arma::uword* first, arma::uword count, host& rng);

// Shuffles every group of two or more consecutive positions of order[0..m-1] that tie, in
// ascending order of position, each with shuffle_tie_group: a group of g positions takes g - 1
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
    if (i - 1 > b) shuffle_tie_group(order + b, i - b, rng);
    b = i;
    if (b >= next_check) {
      rng.check_interrupt();
      next_check = b + pass_block;
    }
  }
}

}  // namespace morva

#endif
