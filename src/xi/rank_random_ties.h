#ifndef MORVA_XI_RANK_RANDOM_TIES_H
#define MORVA_XI_RANK_RANDOM_TIES_H

#include "core/arma.h"
#include "core/host.h"
#include "core/stable_order.h"

namespace morva {

// Shuffles idx in place from its last position towards its second, one draw per step: m - 1
// draws for m elements, none for m <= 1.
void shuffle_indices_with_r_seed(arma::uvec& idx, host& rng);

// The same shuffle on count positions starting at first.
void shuffle_index_range(arma::uword* first, arma::uword count, host& rng);

// Ranks 1..n of x in ascending order of value, each group of equal values ordered by a random
// permutation. Groups are shuffled in ascending order of their value, so a ranking costs n minus
// the number of distinct values draws. NaN fails before any draw.
arma::uvec rank_random_ties_r_sync(arma::vec x, host& rng);

// The same ranking with the buffers of the order in scratch, for callers that order more series.
arma::uvec rank_random_ties_r_sync(const arma::vec& x, host& rng, order_scratch& scratch);

}  // namespace morva

#endif
