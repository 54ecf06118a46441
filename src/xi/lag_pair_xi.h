// The xi coefficient of a lag pair, (lead[0 .. n-1-lag], follow[lag .. n-1]), computed from the
// stable orders of the two whole series instead of sorting fresh copies of the segments.
//
// Filtering a stable order of a whole series to the positions a segment keeps gives exactly the
// stable order of that segment, so the segment's tie groups, their members, their starting order
// and hence their draws are those of xi_coefficient on the copied segments: same value, same draws,
// in O(n) per lag instead of two sorts.
#ifndef MORVA_XI_LAG_PAIR_XI_H
#define MORVA_XI_LAG_PAIR_XI_H

#include <vector>

#include "core/arma.h"
#include "core/host.h"
#include "xi/xi_statistic.h"

namespace morva {

// Buffers reused across the lags, pairs and surrogates of one analysis.
using lag_pair_workspace = xi_statistic_workspace;

// The lead series enters through its order alone. lead_order and follow_order are the stable_order
// of two series of one length n, follow (its n values) holds no NaN, and lag <= n. NA (without
// drawing) when the segments have fewer than two values.
double lag_pair_xi(const arma::uword* lead_order, const double* follow,
                   const arma::uword* follow_order, arma::uword n, arma::uword lag, host& rng,
                   lag_pair_workspace& work);

// The stable order of the later segment follow[lag .. n-1], as positions within it, from the
// stable order of the whole follow series: its positions p >= lag, in order, less lag. Looks for an
// interrupt every pass_block positions when interrupts is set.
void later_segment_order(const arma::uword* follow_order, arma::uword n, arma::uword lag,
                         arma::uword* order, host* interrupts = nullptr);

// 1 - 3 sum / (m^2 - 1): xi of a pair of m-value segments whose jump sum is sum.
double xi_from_jump_sum(double sum, arma::uword m);

// Whether any two of the n values of a series are equal (-0.0 equals 0.0), from its stable order.
// Only then can a segment of it have ties, and only then do its ranks need draws.
bool has_ties(const double* values, const arma::uword* order, arma::uword n);

}  // namespace morva

#endif
