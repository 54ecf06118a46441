/*
 * Gives each run of equal values one whole-number key, worked out from the run's bounds in the
 * stable order and written back by position.
 */
#include "xi/magnitudes.h"

#include <cstdint>

#include "core/ranks.h"

namespace morva {

void magnitude_keys(const double* values, const arma::uword* order, arma::uword n, double* keys) {
  const std::int64_t middle = static_cast<std::int64_t>(n) + 1;
  for_each_tie_run(values, order, n, [&](arma::uword b, arma::uword e) {
    // Twice the average of the ranks b + 1 .. e.
    const std::int64_t twice_rank = static_cast<std::int64_t>(b + 1 + e);
    const std::int64_t distance = twice_rank > middle ? twice_rank - middle : middle - twice_rank;
    // With n = 4, ranks 2 and 3 both have distance 1; doubling leaves room for the added 1, so
    // their keys are 2 and 3.
    const double key = static_cast<double>(2 * distance + (twice_rank > middle ? 1 : 0));
    for (arma::uword j = b; j < e; ++j) keys[order[j]] = key;
  });
}

}  // namespace morva
