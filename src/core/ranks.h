// Ranks of a series from its stable order (core/stable_order.h): its runs of ties (which the
// magnitudes walk too), and what R's rank() and unique() give, without R's own sort, which on long
// series costs more than the rest of an analysis' set-up.
#ifndef MORVA_CORE_RANKS_H
#define MORVA_CORE_RANKS_H

#include "core/arma.h"

namespace morva {

// Calls on_run(b, e) for every run order[b..e-1] of equal values among n values given with their
// stable order, in ascending order of value: the run holds the ranks b + 1 .. e.
template <typename OnRun>
void for_each_tie_run(const double* values, const arma::uword* order, arma::uword n,
                      OnRun&& on_run) {
  arma::uword b = 0;
  while (b < n) {
    arma::uword e = b + 1;
    while (e < n && values[order[e]] == values[order[b]]) ++e;
    on_run(b, e);
    b = e;
  }
}

// ranks[p] for every position p of n values given with their stable order: the rank 1..n of
// values[p], equal values sharing the average of their ranks, as R's rank(ties.method =
// "average") gives it (-0.0 and 0.0 are equal).
void average_ranks(const double* values, const arma::uword* order, arma::uword n, double* ranks);

// How many distinct values the n values hold, given their stable order.
arma::uword distinct_values(const double* values, const arma::uword* order, arma::uword n);

}  // namespace morva

#endif
