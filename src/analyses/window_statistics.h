// Statistics of a pair of series over a window of lags at once, on the normal scores of their
// values: the families that see weak dependence spread over many lags, where xi, built to see any
// dependence at one lag, pays for its generality. Being functions of the ranks, they keep the
// analyses invariant under monotone transforms of each series.
#ifndef MORVA_ANALYSES_WINDOW_STATISTICS_H
#define MORVA_ANALYSES_WINDOW_STATISTICS_H

#include <cstdint>
#include <vector>

#include "analyses/ranked_series.h"
#include "core/arma.h"
#include "core/host.h"

namespace morva {

// The longest series the window statistics take: the closeness statistic indexes its points in 32
// bits, which takes half the memory and keeps more of it in cache.
constexpr arma::uword window_length_limit = 0xFFFFFFFFu;

// squares: the Pearson correlations of the squared normal scores of the lead at t and the follow
// at t + lag, summed over the window's lags (a one-sided McLeod-Li statistic on normal scores,
// and across series a portmanteau of volatility spill-over). closeness: the BDS correlation
// integral difference C2 - C1^2 of the points (lead at t, follow at t + lag), the window's one
// lag, with closeness radius `radius` on the normal-score scale. reversal: the largest absolute
// skewness of the changes (follow at t + lag) - (lead at t) over the window's lags, which a
// time-reversible series keeps near 0 and a cycle that rises faster than it falls does not.
enum class window_family { squares = 0, closeness = 1, reversal = 2 };
constexpr arma::uword window_family_count = 3;
constexpr const char* window_family_names[window_family_count] = {"squares", "bds", "reversal"};

// The statistic of family `of` of the pair (lead, follow) at lags first_lag .. last_lag.
struct window_item {
  window_family of;
  arma::uword lead;
  arma::uword follow;
  arma::uword first_lag;
  arma::uword last_lag;
};

struct window_settings {
  std::vector<window_item> items;
  // The normal score of each mid-rank r (1-based; a half where values tie) at scores[2 r - 2], for
  // series of (scores.size() + 1) / 2 values.
  std::vector<double> scores;
  // Where series have gaps: for each column, the table of its present values' count, as `scores`
  // is for n; each column is then scored by its ranks among its present values.
  std::vector<std::vector<double>> column_scores;
  double radius = 1;

  // Statistics per set, one per item.
  arma::uword count() const { return items.size(); }
};

class window_statistics {
 public:
  // The statistics of the ranked series (their values' orders) into out; NA where a pair has
  // fewer than two points at every lag of its window, or a series' squared scores are constant.
  // Where the series have gaps, the points are the pairs whose members are both present (the
  // squared scores count missing ones as their mean, adding nothing to a correlation).
  void compute(const ranked_series& ranked, const window_settings& settings, host& rng,
               double* out);

 private:
  void score_columns(const ranked_series& ranked, const window_settings& settings);
  double squares_sum(const window_item& item, host& rng) const;
  double closeness(const ranked_series& ranked, const window_item& item, double radius, host& rng);
  double largest_skewness(const window_item& item, host& rng) const;

  arma::mat scores_;   // n x k, the normal scores
  arma::mat squares_;  // n x k, the squared scores less their mean
  arma::vec spread_;   // per column, the root sum of squares of squares_
  void score_column(const ranked_series& ranked, const std::vector<double>& table, arma::uword j);
  // The points (lead at t, follow at t + lag), t < count, of a closeness item: follow starts at
  // the lag. A missing score is NaN.
  struct point_columns {
    const double* lead;
    const double* follow;
    arma::uword count;
    bool complete(arma::uword t) const { return lead[t] == lead[t] && follow[t] == follow[t]; }
  };
  point_columns points_of(const window_item& item) const;
  arma::uword order_follows(const ranked_series& ranked, const window_item& item);
  void order_leads(const ranked_series& ranked, const window_item& item);
  double close_follow_pairs(arma::uword m, double radius);
  std::vector<std::uint32_t> follow_rank_;   // by time: the follow's rank among the points
  std::vector<double> sorted_;               // the follows in order, then the leads in order
  std::vector<std::uint32_t> rank_by_lead_;  // the follows' ranks in the leads' order
  struct close_ranks {
    std::uint32_t low;
    std::uint32_t high;
  };
  std::vector<close_ranks> close_;  // by follow rank: the ranks within the radius, [low, high)
  std::vector<std::uint64_t> rank_bits_;
  std::vector<std::uint32_t> block_counts_;
};

}  // namespace morva

#endif
