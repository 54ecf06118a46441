#include "xi/tie_groups.h"

#include "xi/rank_random_ties.h"

namespace morva {

void shuffle_tie_group(arma::uword* first, arma::uword count, host& rng) {
  shuffle_index_range(first, count, rng);
}

}  // namespace morva
