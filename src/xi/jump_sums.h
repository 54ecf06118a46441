// The jump sums of the boosted xi: for ranks r in the lead's order, the sums over k of
// |r[k + d] - r[k]| at every distance d up to a neighbour count, in exact integer arithmetic.
#ifndef MORVA_XI_JUMP_SUMS_H
#define MORVA_XI_JUMP_SUMS_H

#include <cstdint>

#include "core/arma.h"
#include "core/host.h"

namespace morva {

// The sums over k of |r[k + d] - r[k]| for d = 1..min(scales[j], m - 1), each scale's sum extending
// the previous one's, checking for an interrupt between distances (or groups of four). On series
// too long for exact integer sums the terms are added in doubles one by one, as xi_coefficient
// adds them.
void cumulative_jump_sums(const std::uint32_t* r, arma::uword m, const arma::uword* scales,
                          arma::uword count, host& rng, double* sums);

}  // namespace morva

#endif
