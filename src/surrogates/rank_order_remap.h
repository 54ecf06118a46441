// The rank-order remap of IAAFT: a series' values put in the rank order of an iterate.
#ifndef MORVA_SURROGATES_RANK_ORDER_REMAP_H
#define MORVA_SURROGATES_RANK_ORDER_REMAP_H

#include <vector>

#include "core/arma.h"
#include "core/stable_order.h"

namespace morva {

// The values of sorted_values arranged in the rank order of order_source (ties by position).
// A NaN in order_source fails with nan_in_order (core/failures.h).
arma::vec rank_order_remap(const arma::vec& order_source, const arma::vec& sorted_values);

// What rank_order_remap keeps from call to call: the sort's buffers and the last order found, from
// which the next remap of a slightly different series (the next refinement iterate) starts.
struct remap_buffer {
  order_scratch scratch;
  std::vector<arma::uword> order;
  // Whether order is that of an earlier iterate of the series being refined, and so worth starting
  // from; a new surrogate's first iterate is unrelated to the last one's, and is sorted afresh.
  bool continues = false;
};

// rank_order_remap into `remapped`, with equal lengths of its three series; nothing is written
// when order_source holds a NaN. Returns false only when, continuing from the buffer's order, it
// finds that order again, so that with the same sorted_values as last time `remapped` is what the
// last call wrote; a fresh order counts as moved.
bool rank_order_remap(const arma::vec& order_source, const arma::vec& sorted_values,
                      arma::vec& remapped, remap_buffer& buffer);

}  // namespace morva

#endif
