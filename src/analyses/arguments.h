// The refusals every analysis makes before it allocates or draws anything. Read as unsigned element
// counts, a negative count asks for billions of elements, and a max_lag at the top of the int range
// makes max_lag + 1 overflow; so the counts are refused first and the length check, which computes
// max_lag + 1, comes last.
#ifndef MORVA_ANALYSES_ARGUMENTS_H
#define MORVA_ANALYSES_ARGUMENTS_H

#include <string>

#include "core/arma.h"
#include "core/host.h"

namespace morva {

// Stops, in this order, on a max_lag below lowest or one whose max_lag + 1 overflows, on a
// negative n_surr, and with too_short when the n time points are not more than max_lag + 1.
void check_counts(int max_lag, int lowest, int n_surr, arma::uword n, const std::string& too_short,
                  const host& rng);

}  // namespace morva

#endif
