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

namespace morva {

// Buffers reused across the lags, pairs and surrogates of one analysis.
struct lag_pair_workspace {
  std::vector<arma::uword> follow_order;
  std::vector<arma::uword> ranks;
};

// The lead series enters through its order alone. lead_order and follow_order are the stable_order
// of two series of one length n, follow (its n values) holds no NaN, and lag <= n. NA (without
// drawing) when the segments have fewer than two values.
double lag_pair_xi(const arma::uword* lead_order, const double* follow,
                   const arma::uword* follow_order, arma::uword n, arma::uword lag, host& rng,
                   lag_pair_workspace& work);

// The steps of lag_pair_xi, for callers that pair one segment with many others. With m = n - lag,
// the segments have m values, and m >= 2.

// The ranks 1..m of follow[lag .. n-1], by position within the segment, into ranks (m values),
// drawing for its ties exactly as lag_pair_xi does.
void later_segment_ranks(const double* follow, const arma::uword* follow_order, arma::uword n,
                         arma::uword lag, host& rng, lag_pair_workspace& work, arma::uword* ranks);

// The same ranks of a series that has no ties, which need no draws.
void tie_free_later_segment_ranks(const arma::uword* follow_order, arma::uword n, arma::uword lag,
                                  arma::uword* ranks);

// xi of lead[0 .. m-1], entering through the stable order of the whole lead (n values), against
// the later segment's ranks.
double xi_from_later_ranks(const arma::uword* lead_order, arma::uword n,
                           const arma::uword* later_ranks, arma::uword m);

// Whether any two of the n values of a series are equal (-0.0 equals 0.0), from its stable order.
// Only then can a segment of it have ties, and only then do its ranks need draws.
bool has_ties(const double* values, const arma::uword* order, arma::uword n);

}  // namespace morva

#endif
