#ifndef MORVA_CORE_STABLE_ORDER_H
#define MORVA_CORE_STABLE_ORDER_H

#include "core/arma.h"

namespace morva {

// The positions 0..n-1 of x by ascending value; equal values (-0.0 and +0.0 included) keep their
// order of position. Fails with the matrix library's own text, "sort_index(): detected NaN", when
// any value is NaN, before anything else is done.
arma::uvec stable_order(const arma::vec& x);

}  // namespace morva

#endif
