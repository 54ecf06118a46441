#include "surrogates/rank_order_remap.h"

#include <stdexcept>

namespace morva {

arma::vec rank_order_remap(const arma::vec& order_source, const arma::vec& sorted_values) {
  const arma::uvec order = stable_order(order_source);
  arma::vec remapped(order_source.n_elem);
  remapped.elem(order) = sorted_values;
  return remapped;
}

bool rank_order_remap(const arma::vec& order_source, const arma::vec& sorted_values,
                      arma::vec& remapped, remap_buffer& buffer) {
  const arma::uword n = order_source.n_elem;
  if (sorted_values.n_elem != n) throw std::logic_error("rank_order_remap: lengths differ");
  // The stable order is unique, so starting from an earlier order changes only the cost. An order
  // that fails or is interrupted may be left part-way, no permutation: the buffer is not continued
  // from until an order has been completed again.
  const bool from_earlier = buffer.continues && buffer.order.size() == n;
  buffer.continues = false;
  bool moved = true;
  if (from_earlier) {
    moved = reorder_stable(order_source.memptr(), n, buffer.order.data(), buffer.scratch);
  } else {
    buffer.order.resize(n);
    stable_order(order_source.memptr(), n, buffer.order.data(), buffer.scratch);
  }
  buffer.continues = true;
  remapped.set_size(n);
  for (arma::uword j = 0; j < n; ++j) remapped[buffer.order[j]] = sorted_values[j];
  return moved;
}

}  // namespace morva
