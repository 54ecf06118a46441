#include "surrogates/largest_change.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace morva {

double largest_change(const arma::mat& next, const arma::mat& previous) {
  if (next.n_elem == 0) throw std::logic_error("max(): object has no elements");
  double largest = -std::numeric_limits<double>::infinity();
  for (arma::uword i = 0; i < next.n_elem; ++i) {
    const double change = std::fabs(next[i] - previous[i]);
    if (change > largest) largest = change;
  }
  return largest;
}

}  // namespace morva
