#ifndef MORVA_ANALYSES_LAG_PAIR_H
#define MORVA_ANALYSES_LAG_PAIR_H

#include "core/arma.h"
#include "core/host.h"
#include "xi/lag_pair_xi.h"

namespace morva {

// xi of lead[0 .. n-1-lag] (the order) and follow[lag .. n-1] (the ranks), each segment copied:
// how far follow, lag steps later, is a function of lead now. n is the pair's length, passed rather
// than read from either series because the cross-correlation takes it from its first series alone:
// a shorter follow fails on its segment's bounds before any draw. Needs lag < n.
double xi_of_lag_pair(const arma::vec& lead, const arma::vec& follow, arma::uword n,
                      arma::uword lag, host& rng);

// Replaces running by value only when value is strictly greater, so that a NaN never enters.
inline void keep_larger(double& running, double value) {
  if (value > running) running = value;
}

}  // namespace morva

#endif
