// The magnitudes of a series: how far each value lies from the series' middle, measured in ranks.
//
// On normal scores z = qnorm(rank / (n + 1)) these are |z| up to a monotone map, whatever scale the
// series is on, so dependence in the size of the values (volatility) shows in their xi. Values
// equally far below and above the middle rank would tie; the upper one is counted as the larger, so
// that a series without ties has magnitudes without ties and its statistics need no draws.
#ifndef MORVA_XI_MAGNITUDES_H
#define MORVA_XI_MAGNITUDES_H

#include "core/arma.h"

namespace morva {

// keys[p] for every position p of a series of n values given with its stable order: with r_p the
// average rank of values[p] (ties share it), keys[p] = 2 |2 r_p - (n + 1)| + (2 r_p > n + 1), a
// whole number below 2n + 2. Equal values get equal keys.
void magnitude_keys(const double* values, const arma::uword* order, arma::uword n, double* keys);

}  // namespace morva

#endif
