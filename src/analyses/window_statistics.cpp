#include "analyses/window_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morva {

namespace {

// Counts of ranks 0 .. size - 1 present, with prefix sums in O(log size) (a Fenwick tree).
class rank_counts {
 public:
  explicit rank_counts(std::vector<arma::uword>& tree, arma::uword size) : tree_(tree) {
    tree_.assign(size + 1, 0);
  }
  void add(arma::uword rank, long change) {
    for (arma::uword i = rank + 1; i < tree_.size(); i += i & (~i + 1)) {
      tree_[i] = static_cast<arma::uword>(static_cast<long>(tree_[i]) + change);
    }
  }
  // How many present ranks are below `rank`.
  arma::uword below(arma::uword rank) const {
    arma::uword total = 0;
    for (arma::uword i = rank; i > 0; i -= i & (~i + 1)) total += tree_[i];
    return total;
  }

 private:
  std::vector<arma::uword>& tree_;
};

// The squares of the present scores less their mean, and 0 (their mean) where a score is missing:
// a product with a missing value then adds nothing to a sum over the pairs.
void centred_present_squares(const double* scores, arma::uword n, arma::uword present,
                             double* squares) {
  double total = 0;
  for (arma::uword p = 0; p < n; ++p) {
    squares[p] = scores[p] * scores[p];
    if (scores[p] == scores[p]) total += squares[p];
  }
  const double mean = total / static_cast<double>(present);
  for (arma::uword p = 0; p < n; ++p) squares[p] = scores[p] == scores[p] ? squares[p] - mean : 0;
}

// Long series take a while per statistic: look for interrupts every this many points.
constexpr arma::uword points_between_checks = arma::uword(1) << 16;

}  // namespace

void window_statistics::compute(const ranked_series& ranked, const window_settings& settings,
                                host& rng, double* out) {
  if (settings.count() == 0) return;
  score_columns(ranked, settings);
  for (arma::uword i = 0; i < settings.items.size(); ++i) {
    rng.check_interrupt();
    const window_item& item = settings.items[i];
    switch (item.of) {
      case window_family::squares:
        out[i] = squares_sum(item, rng);
        break;
      case window_family::closeness:
        out[i] = closeness(ranked, item, settings.radius, rng);
        break;
      case window_family::reversal:
        out[i] = largest_skewness(item, rng);
        break;
    }
  }
}

// Tied values share the score of their mid-rank, so that the scores, like the ranks, do not
// depend on the order in which ties were met.
void window_statistics::score_columns(const ranked_series& ranked,
                                      const window_settings& settings) {
  const arma::uword n = ranked.length();
  const arma::uword k = ranked.columns();
  scores_.set_size(n, k);
  squares_.set_size(n, k);
  spread_.set_size(k);
  for (arma::uword j = 0; j < k; ++j) {
    score_column(ranked,
                 settings.column_scores.empty() ? settings.scores : settings.column_scores[j], j);
    if (ranked.present(j) == n) {
      squares_.col(j) = arma::square(scores_.col(j));
      squares_.col(j) -= arma::mean(squares_.col(j));
    } else {
      centred_present_squares(scores_.colptr(j), n, ranked.present(j), squares_.colptr(j));
    }
    spread_[j] = std::sqrt(arma::accu(arma::square(squares_.col(j))));
  }
}

// Column j's scores by the mid-ranks of its present values (NaN where it is missing).
void window_statistics::score_column(const ranked_series& ranked, const std::vector<double>& table,
                                     arma::uword j) {
  const arma::uword n = ranked.length();
  const arma::uword count = ranked.present(j);
  const double* values = ranked.values(family::values, j);
  const arma::uword* order = ranked.order(family::values, j);
  for (arma::uword first = 0; first < count;) {
    arma::uword last = first;
    while (last + 1 < count && values[order[last + 1]] == values[order[first]]) ++last;
    const double score = table[first + last];
    for (arma::uword p = first; p <= last; ++p) scores_(order[p], j) = score;
    first = last + 1;
  }
  for (arma::uword p = count; p < n; ++p) {
    scores_(order[p], j) = std::numeric_limits<double>::quiet_NaN();
  }
}

double window_statistics::squares_sum(const window_item& item, host& rng) const {
  const arma::uword n = scores_.n_rows;
  const double scale = spread_[item.lead] * spread_[item.follow];
  if (!(scale > 0)) return rng.na_real();
  const double* lead = squares_.colptr(item.lead);
  const double* follow = squares_.colptr(item.follow);
  double total = 0;
  bool any = false;
  for (arma::uword lag = item.first_lag; lag <= item.last_lag && lag + 2 <= n; ++lag) {
    double sum = 0;
    for (arma::uword t = 0; t + lag < n; ++t) sum += lead[t] * follow[t + lag];
    total += sum / scale;
    any = true;
  }
  return any ? total : rng.na_real();
}

double window_statistics::largest_skewness(const window_item& item, host& rng) const {
  const arma::uword n = scores_.n_rows;
  const double* lead = scores_.colptr(item.lead);
  const double* follow = scores_.colptr(item.follow);
  double largest = -1;
  for (arma::uword lag = item.first_lag; lag <= item.last_lag && lag + 2 <= n; ++lag) {
    // A change with a missing end is NaN, and is left out of the moments.
    double count = 0;
    double mean = 0;
    for (arma::uword t = 0; t + lag < n; ++t) {
      const double d = follow[t + lag] - lead[t];
      if (d == d) {
        mean += d;
        ++count;
      }
    }
    if (count < 2) continue;
    mean /= count;
    double second = 0;
    double third = 0;
    for (arma::uword t = 0; t + lag < n; ++t) {
      const double d = follow[t + lag] - lead[t] - mean;
      if (d == d) {
        second += d * d;
        third += d * d * d;
      }
    }
    second /= count;
    third /= count;
    // Constant changes have no skewness; they leave the statistic where it was.
    if (second > 0) largest = std::max(largest, std::abs(third) / std::pow(second, 1.5));
  }
  return largest >= 0 ? largest : rng.na_real();
}

// The points (lead at t, follow at t + lag), t < m, are taken in the order of their first
// coordinate, keeping those within the radius of it in a window; the window's second coordinates
// are counted by rank, so the close pairs are found in O(m log m) rather than by comparing all.
double window_statistics::closeness(const ranked_series& ranked, const window_item& item,
                                    double radius, host& rng) {
  const arma::uword n = scores_.n_rows;
  const arma::uword lag = item.first_lag;
  if (lag + 2 > n) return rng.na_real();
  const double* lead = scores_.colptr(item.lead);
  const double* follow = scores_.colptr(item.follow) + lag;
  // The points whose coordinates are both present, in the order of either coordinate, from the
  // series' own orders without sorting again: the scores rise with the values, tied values share
  // a score, and a series with gaps is ordered through its present values.
  const auto complete = [&](arma::uword t) { return lead[t] == lead[t] && follow[t] == follow[t]; };
  const arma::uword* lead_order = ranked.order(family::values, item.lead);
  const arma::uword* follow_order = ranked.order(family::values, item.follow);
  by_lead_.clear();
  by_follow_.clear();
  for (arma::uword p = 0; p < n; ++p) {
    if (lead_order[p] < n - lag && complete(lead_order[p])) by_lead_.push_back(lead_order[p]);
    if (follow_order[p] >= lag && complete(follow_order[p] - lag)) {
      by_follow_.push_back(follow_order[p] - lag);
    }
  }
  const arma::uword m = by_lead_.size();
  if (m < 2) return rng.na_real();
  follow_rank_.resize(n - lag);
  follow_sorted_.resize(m);
  for (arma::uword r = 0; r < m; ++r) {
    follow_sorted_[r] = follow[by_follow_[r]];
    follow_rank_[by_follow_[r]] = r;
  }
  // The ranks of the follows within the radius of each follow, [low, high), move up with its rank.
  close_low_.resize(m);
  close_high_.resize(m);
  double close_follows = 0;
  for (arma::uword r = 0, low = 0, high = 0; r < m; ++r) {
    while (follow_sorted_[r] - follow_sorted_[low] >= radius) ++low;
    while (high < m && follow_sorted_[high] - follow_sorted_[r] < radius) ++high;
    close_low_[r] = low;
    close_high_[r] = high;
    close_follows += static_cast<double>(r - low);
  }
  rank_counts window(counts_, m);
  double close_points = 0;
  for (arma::uword p = 0, left = 0; p < m; ++p) {
    if (p % points_between_checks == 0) rng.check_interrupt();
    const arma::uword t = by_lead_[p];
    while (lead[t] - lead[by_lead_[left]] >= radius) window.add(follow_rank_[by_lead_[left++]], -1);
    const arma::uword rank = follow_rank_[t];
    close_points +=
        static_cast<double>(window.below(close_high_[rank]) - window.below(close_low_[rank]));
    window.add(rank, 1);
  }
  const double pairs = 0.5 * static_cast<double>(m) * static_cast<double>(m - 1);
  const double c1 = close_follows / pairs;
  return close_points / pairs - c1 * c1;
}

}  // namespace morva
