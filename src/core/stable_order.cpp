#include "core/stable_order.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace morva {

arma::uvec stable_order(const arma::vec& x) {
  const double* values = x.memptr();
  const arma::uword n = x.n_elem;
  for (arma::uword i = 0; i < n; ++i) {
    if (std::isnan(values[i])) throw std::logic_error("sort_index(): detected NaN");
  }
  arma::uvec order(n);
  for (arma::uword i = 0; i < n; ++i) order[i] = i;
  // Armadillo's own sort_index is not stable on long vectors; ties must start in position order.
  std::stable_sort(order.begin(), order.end(),
                   [values](arma::uword a, arma::uword b) { return values[a] < values[b]; });
  return order;
}

}  // namespace morva
