// The xi statistic of the R face: Chatterjee's xi under either tie rule, boosted by comparing each
// point in x-order with its M right nearest neighbours (Lin and Han, 2023).
//
// With r_k the rank of the y paired with the k-th smallest x (ties in x broken as the rule says),
// S_M = sum over d = 1..M of sum over k of |r_{k+d} - r_k| and
//
//   xi_M = 1 - S_M / E[S_M],
//
// E[S_M] being the value S_M has on average when y is independent of x. Without ties in y,
// E[S_M] = (n + 1) / 3 * sum_d (n - d), and at M = 1 this is Chatterjee's 1 - 3 S / (n^2 - 1),
// evaluated as xi_coefficient evaluates it. Under Chatterjee's rule, ties in y enter through r_i =
// #{j: y_j <= y_i} and l_i = #{j: y_j >= y_i}, and E[S_M] = 2 sum_i l_i (n - l_i) / (n (n - 1)) *
// sum_d (n - d), which at M = 1 is his 1 - n S / (2 sum_i l_i (n - l_i)). M is capped at n - 1.
#ifndef MORVA_XI_XI_STATISTIC_H
#define MORVA_XI_XI_STATISTIC_H

#include <cstdint>
#include <vector>

#include "core/arma.h"
#include "core/host.h"
#include "xi/xi_settings.h"

namespace morva {

// Buffers reused across the lag pairs of one analysis.
struct xi_statistic_workspace {
  std::vector<arma::uword> lead_sequence;  // the earlier segment's positions in x-order
  std::vector<arma::uword> follow_order;   // the later segment's positions by ascending value
  std::vector<arma::uword> ranks;          // by position within the later segment
  std::vector<std::uint32_t> in_x_order;   // the ranks gathered in x-order
};

// The counts of present values of a lag pair's two series where they have missing values (NaN):
// their orders then hold the present positions by ascending value, then the missing ones, and the
// statistic uses the pairs (lead at t, follow at t + lag) whose members are both present. Filtering
// the orders to those pairs gives their stable order, as filtering to a segment does.
struct pair_gaps {
  arma::uword lead_present;
  arma::uword follow_present;
};

// The statistic of the lag pair (lead[0 .. n-1-lag], follow[lag .. n-1]): how far follow, lag steps
// later, is a function of lead now. lead_order and follow_order are the stable orders of the two
// whole series (n values each, no NaN); lag <= n. NA, without drawing, when the segments have fewer
// than two values, and under Chatterjee's rule when the later segment is constant.
//
// Draws: under the position rule those of ranking the later segment (lag_pair_xi, which this is at
// M = 1); under Chatterjee's rule those of ranking the earlier segment with
// rank_random_ties_r_sync, whose order of ranks is the x-order: each tie group of the earlier
// segment, in ascending order of value, shuffled as that ranking shuffles it. tie_free says that
// neither whole series has two equal values, which spares looking for tie groups. With gaps (lead
// and follow given), the pairs are those whose members are both present, and the statistic is
// what the copied pairs give, with the same draws.
double lag_pair_statistic(const double* lead, const arma::uword* lead_order, const double* follow,
                          const arma::uword* follow_order, arma::uword n, arma::uword lag,
                          const xi_settings& settings, host& rng, xi_statistic_workspace& work,
                          bool tie_free = false);

// The statistics of one lag pair at several neighbour counts at once: out[j] is what
// lag_pair_statistic gives at neighbours = scales[j] (ascending, each at least 1). The pair is
// ordered and ranked once, so the draws are those of one statistic, and the jump sums of a larger
// count extend those of the smaller ones: the set costs what its largest count costs alone.
void lag_pair_statistics(const double* lead, const arma::uword* lead_order, const double* follow,
                         const arma::uword* follow_order, arma::uword n, arma::uword lag,
                         tie_rule ties, const std::vector<arma::uword>& scales, host& rng,
                         xi_statistic_workspace& work, double* out, bool tie_free = false,
                         const pair_gaps* gaps = nullptr);

// 1 - 3 sum / ((m + 1) * sum_d (m - d)), d = 1..neighbours: the boosted xi of a pair of m-value
// segments without ties whose jump sum is sum.
double xi_from_neighbour_jump_sum(double sum, arma::uword m, arma::uword neighbours);

// The statistic of two whole series of one length (the lag pair at lag 0), y holding the ranks.
// Refuses a y of another length, and a NaN, as xi_coefficient does; NA for fewer than two values.
double xi_statistic(const arma::vec& x, const arma::vec& y, const xi_settings& settings, host& rng);

}  // namespace morva

#endif
