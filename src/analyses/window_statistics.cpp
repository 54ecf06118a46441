#include "analyses/window_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/prefetch.h"

namespace morva {

namespace {

// Which of the ranks 0 .. size - 1 are present, each at most once, with counts below a rank: a bit
// per rank, and the blocks of 64 ranks counted in a Fenwick tree. The tree over the blocks stays
// in cache, where one over the ranks of a long series would not.
class present_ranks {
 public:
  present_ranks(std::vector<std::uint64_t>& bits, std::vector<std::uint32_t>& tree,
                arma::uword size)
      : bits_(bits), tree_(tree) {
    bits_.assign(size / 64 + 1, 0);
    tree_.assign(bits_.size() + 1, 0);
  }
  void insert(arma::uword rank) {
    bits_[rank / 64] |= bit(rank);
    add(rank / 64, 1);
  }
  // Counts are unsigned: adding the largest one subtracts 1.
  void erase(arma::uword rank) {
    bits_[rank / 64] &= ~bit(rank);
    add(rank / 64, std::numeric_limits<std::uint32_t>::max());
  }
  // How many present ranks are below `rank` (at most size).
  arma::uword below(arma::uword rank) const {
    const arma::uword block = rank / 64;
    arma::uword total = ones(bits_[block] & (bit(rank) - 1));
    for (arma::uword i = block; i > 0; i -= i & (~i + 1)) total += tree_[i];
    return total;
  }

 private:
  static std::uint64_t bit(arma::uword rank) { return std::uint64_t(1) << (rank % 64); }
  static arma::uword ones(std::uint64_t word) {
#if defined(__GNUC__)
    return static_cast<arma::uword>(__builtin_popcountll(word));
#else
    arma::uword count = 0;
    for (; word != 0; word &= word - 1) ++count;
    return count;
#endif
  }
  void add(arma::uword block, std::uint32_t change) {
    for (arma::uword i = block + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += change;
  }
  std::vector<std::uint64_t>& bits_;
  std::vector<std::uint32_t>& tree_;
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

// How many points ahead the sweep asks for a point's close ranks, which it reads in the leads'
// order, jumping about memory.
constexpr arma::uword close_lookahead = 16;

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

window_statistics::point_columns window_statistics::points_of(const window_item& item) const {
  return {scores_.colptr(item.lead), scores_.colptr(item.follow) + item.first_lag,
          scores_.n_rows - item.first_lag};
}

// The points (lead at t, follow at t + lag) whose coordinates are both present are put in order
// from the series' own orders, without sorting again: the scores rise with the values, tied values
// share a score, and a series with gaps is ordered through its present values.
//
// The points' follows in order into sorted_, with each point's follow rank; returns how many.
arma::uword window_statistics::order_follows(const ranked_series& ranked, const window_item& item) {
  const point_columns points = points_of(item);
  const arma::uword lag = item.first_lag;
  const arma::uword* follow_order = ranked.order(family::values, item.follow);
  follow_rank_.resize(points.count);
  sorted_.resize(points.count);
  arma::uword m = 0;
  for (arma::uword p = 0; p < scores_.n_rows; ++p) {
    const arma::uword s = follow_order[p];
    if (s < lag || !points.complete(s - lag)) continue;
    follow_rank_[s - lag] = static_cast<std::uint32_t>(m);
    sorted_[m++] = points.follow[s - lag];
  }
  return m;
}

// The points' leads in order into sorted_, with their follow ranks.
void window_statistics::order_leads(const ranked_series& ranked, const window_item& item) {
  const point_columns points = points_of(item);
  const arma::uword* lead_order = ranked.order(family::values, item.lead);
  rank_by_lead_.resize(points.count);
  for (arma::uword p = 0, q = 0; p < scores_.n_rows; ++p) {
    const arma::uword t = lead_order[p];
    if (t >= points.count || !points.complete(t)) continue;
    sorted_[q] = points.lead[t];
    rank_by_lead_[q++] = follow_rank_[t];
  }
}

// The pairs of follows within the radius of each other; for each follow rank, the ranks within
// the radius of it, [low, high), which move up with it.
double window_statistics::close_follow_pairs(arma::uword m, double radius) {
  close_.resize(m);
  double close_follows = 0;
  for (arma::uword r = 0, low = 0, high = 0; r < m; ++r) {
    while (sorted_[r] - sorted_[low] >= radius) ++low;
    while (high < m && sorted_[high] - sorted_[r] < radius) ++high;
    close_[r] = {static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high)};
    close_follows += static_cast<double>(r - low);
  }
  return close_follows;
}

// The points are taken in the order of their leads, keeping those within the radius of the lead
// in a window whose follows are counted by rank, so the close pairs are found in O(m log m) rather
// than by comparing all.
double window_statistics::closeness(const ranked_series& ranked, const window_item& item,
                                    double radius, host& rng) {
  const arma::uword n = scores_.n_rows;
  const arma::uword lag = item.first_lag;
  if (lag + 2 > n) return rng.na_real();
  const arma::uword m = order_follows(ranked, item);
  if (m < 2) return rng.na_real();
  const double close_follows = close_follow_pairs(m, radius);
  order_leads(ranked, item);
  present_ranks window(rank_bits_, block_counts_, m);
  double close_points = 0;
  for (arma::uword p = 0, left = 0; p < m; ++p) {
    if (p % points_between_checks == 0) rng.check_interrupt();
    while (sorted_[p] - sorted_[left] >= radius) window.erase(rank_by_lead_[left++]);
    if (p + close_lookahead < m) prefetch(&close_[rank_by_lead_[p + close_lookahead]]);
    const std::uint32_t rank = rank_by_lead_[p];
    close_points +=
        static_cast<double>(window.below(close_[rank].high) - window.below(close_[rank].low));
    window.insert(rank);
  }
  const double pairs = 0.5 * static_cast<double>(m) * static_cast<double>(m - 1);
  const double c1 = close_follows / pairs;
  return close_points / pairs - c1 * c1;
}

}  // namespace morva
