#ifndef MORVA_SURROGATES_LARGEST_CHANGE_H
#define MORVA_SURROGATES_LARGEST_CHANGE_H

#include "core/arma.h"

namespace morva {

// The largest |next - previous| over all elements, the convergence measure of the IAAFT
// refinement. Elements whose difference is NaN are passed over; no elements at all fails with
// empty_series (core/failures.h).
double largest_change(const arma::mat& next, const arma::mat& previous);

// Below this largest change the refinement has converged.
constexpr double iaaft_tolerance = 1e-06;

}  // namespace morva

#endif
