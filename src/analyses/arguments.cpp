/*
 * Hands the host's stop the message of the first limit broken.
 */
#include "analyses/arguments.h"

#include <cstdint>
#include <limits>

namespace morva {

void check_counts(int max_lag, int lowest, int n_surr, arma::uword n, const std::string& too_short,
                  const host& rng) {
  const int highest = std::numeric_limits<int>::max() - 1;
  if (max_lag < lowest || max_lag > highest) {
    rng.stop("C++ Error: 'max_lag' must be between " + std::to_string(lowest) + " and " +
             std::to_string(highest) + ".");
  }
  if (n_surr < 0) rng.stop("C++ Error: 'n_surr' must not be negative.");
  // With n = 10, max_lag 8 passes (9 < 10) and 9 stops, so the longest lag still leaves two pairs.
  if (max_lag + 1 >= static_cast<std::int32_t>(n)) rng.stop(too_short);
}

}  // namespace morva
