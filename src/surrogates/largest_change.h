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

// When the refinement of a surrogate stops: after at most max_iter rounds (none when max_iter <=
// 0), and before that once a round's remap finds the last round's order again, or once no value of
// an iterate moves by iaaft_tolerance or more. With rank_share > 0 it also stops once a round's
// remap gives fewer than rank_share * n positions a value other than the last round's: later
// rounds would move only a few ranks, which no rank statistic of the surrogate can see, and cost
// the transforms of every round. rank_share = 0 is the registered routines' rule.
struct refinement_rule {
  int max_iter = 100;
  double rank_share = 0.0;
};

// How one surrogate's refinement went: its rounds (remaps before the last, at most max_iter), and
// the relative distance between its amplitude spectrum and the target's, sqrt(sum (|S_k| -
// A_k)^2) / sqrt(sum A_k^2) over bins 1..n-1 (bin 0, the sum, is the series' own; 0 when every
// target amplitude is).
struct refinement_record {
  int rounds = 0;
  double discrepancy = 0.0;
};

// Whether a round's remap, `remapped`, gives fewer than rank_share * n of its n positions a value
// other than the last round's remap, `previous`, gave them (a NaN counts as moved).
bool too_few_moved(const arma::vec& remapped, const arma::vec& previous, double rank_share);

}  // namespace morva

#endif
