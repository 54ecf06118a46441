// The statistics of the lag items of one set of series (the data, or one surrogate set).
#ifndef MORVA_ANALYSES_SET_STATISTICS_H
#define MORVA_ANALYSES_SET_STATISTICS_H

#include <algorithm>
#include <vector>

#include "analyses/ranked_series.h"
#include "analyses/window_statistics.h"
#include "core/arma.h"
#include "core/host.h"
#include "xi/rank_table.h"
#include "xi/xi_settings.h"
#include "xi/xi_statistic.h"

namespace morva {

// The statistic of (series lead at t, series follow at t + lag); group numbers the maximum it
// enters among a surrogate's group maxima.
struct lag_item {
  arma::uword lead;
  arma::uword follow;
  arma::uword lag;
  arma::uword group;
};

// How every statistic of an analysis is computed.
struct statistic_settings {
  tie_rule ties = tie_rule::chatterjee;
  // The neighbour counts every statistic is computed at, ascending: each lag pair gives one
  // statistic per family and count.
  std::vector<arma::uword> scales{1};
  // The families computed, in the order of `family`.
  std::vector<family> families{family::values, family::magnitudes};
  // The statistics over windows of lags, the same for the data and every surrogate set.
  window_settings windows;
  // Whether the series may have missing values (NaN, gaps): every statistic then uses the pairs
  // whose members are both present. Without it a NaN fails as in any order.
  bool gaps = false;

  // Statistics per item: column f * scales + s holds families[f] at scales[s].
  arma::uword count() const { return families.size() * scales.size(); }
  bool computes(family fam) const {
    return std::find(families.begin(), families.end(), fam) != families.end();
  }
};

class set_statistics {
 public:
  explicit set_statistics(const statistic_settings& settings) : settings_(settings) {}

  // The statistics of items of the series S (n x k, no NaN unless the settings allow gaps) into
  // out (items x count(), column-major), items in order, values family first, every count of a
  // pair from one ordering; then those of the windows (windows.count() values). earlier as for
  // ranked_series::prepare.
  void compute(const arma::mat& S, const std::vector<lag_item>& items, host& rng, double* out,
               const std::vector<const std::vector<arma::uword>*>* earlier = nullptr);

  // The series are ordered with `scratch` (ranked_series::share_scratch).
  void share_order_scratch(order_scratch* scratch) { ranked_.share_scratch(scratch); }

  // Whether the last S had a column with ties: only then can its statistics draw.
  bool any_ties() const { return ranked_.any_ties(); }

 private:
  void compute_pair_by_pair(const std::vector<lag_item>& items, host& rng, double* out);
  void compute_tie_free(const std::vector<lag_item>& items, host& rng, double* out);
  void compute_lag_group(const std::vector<lag_item>& items, arma::uword first, arma::uword last,
                         family fam, host& rng, double* values);

  const statistic_settings& settings_;
  ranked_series ranked_;
  window_statistics windows_;
  xi_statistic_workspace work_;
  std::vector<double> pair_values_;
  const std::vector<lag_item>* sorted_items_ = nullptr;  // the items by_lag_ sorts
  std::vector<arma::uword> by_lag_;
  std::vector<long> column_of_;
  std::vector<arma::uword> follows_;
  std::vector<double> xi_;
  rank_table table_;
};

}  // namespace morva

#endif
