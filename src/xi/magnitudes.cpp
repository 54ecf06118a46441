#include "xi/magnitudes.h"

#include <cstdint>

namespace morva {

void magnitude_keys(const double* values, const arma::uword* order, arma::uword n, double* keys) {
  const std::int64_t middle = static_cast<std::int64_t>(n) + 1;
  arma::uword b = 0;
  while (b < n) {
    arma::uword e = b + 1;
    while (e < n && values[order[e]] == values[order[b]]) ++e;
    // Twice the average of the ranks b + 1 .. e.
    const std::int64_t twice_rank = static_cast<std::int64_t>(b + 1 + e);
    const std::int64_t distance = twice_rank > middle ? twice_rank - middle : middle - twice_rank;
    const double key = static_cast<double>(2 * distance + (twice_rank > middle ? 1 : 0));
    for (arma::uword j = b; j < e; ++j) keys[order[j]] = key;
    b = e;
  }
}

}  // namespace morva
