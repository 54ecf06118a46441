#include "analyses/set_statistics.h"

#include <algorithm>
#include <numeric>

namespace morva {

void set_statistics::compute(const arma::mat& S, const std::vector<lag_item>& items, host& rng,
                             double* out,
                             const std::vector<const std::vector<arma::uword>*>* earlier) {
  ranked_.prepare(S, settings_.computes(family::magnitudes), rng, earlier, settings_.gaps);
  const std::vector<arma::uword>& scales = settings_.scales;
  const bool one_count = scales.size() == 1 && scales[0] <= 1;
  // The table pays where it holds several series: one walk then serves four of them at once.
  const bool table_fits = one_count ? S.n_rows < rank_table::max_length
                                    : scales.back() <= rank_table::max_neighbours &&
                                          scales.size() <= rank_table::max_scales &&
                                          S.n_rows < rank_table::neighbour_max_length;
  // Columns with gaps are ranked pair by pair, each pair filtered to its complete pairs.
  if (!ranked_.any_ties() && !ranked_.any_gaps() && table_fits && S.n_cols >= 4) {
    compute_tie_free(items, rng, out);
  } else {
    compute_pair_by_pair(items, rng, out);
  }
  windows_.compute(ranked_, settings_.windows, rng, out + items.size() * settings_.count());
}

void set_statistics::compute_pair_by_pair(const std::vector<lag_item>& items, host& rng,
                                          double* out) {
  const std::vector<arma::uword>& scales = settings_.scales;
  const arma::uword n = ranked_.length();
  pair_values_.resize(scales.size());
  for (arma::uword f = 0; f < settings_.families.size(); ++f) {
    const family fam = settings_.families[f];
    for (arma::uword i = 0; i < items.size(); ++i) {
      rng.check_interrupt();
      const lag_item& item = items[i];
      const pair_gaps gaps{ranked_.present(item.lead), ranked_.present(item.follow)};
      const bool gapped = gaps.lead_present < n || gaps.follow_present < n;
      lag_pair_statistics(ranked_.values(fam, item.lead), ranked_.order(fam, item.lead),
                          ranked_.values(fam, item.follow), ranked_.order(fam, item.follow), n,
                          item.lag, settings_.ties, scales, rng, work_, pair_values_.data(),
                          !ranked_.any_ties(), gapped ? &gaps : nullptr);
      for (arma::uword s = 0; s < scales.size(); ++s) {
        out[(f * scales.size() + s) * items.size() + i] = pair_values_[s];
      }
    }
  }
}

// Without ties no statistic draws and both tie rules give the same value, so the items may be
// taken in any order: lag by lag, every follow series' later segment is ranked once into a table,
// and every lead is walked once against the whole table.
void set_statistics::compute_tie_free(const std::vector<lag_item>& items, host& rng, double* out) {
  if (sorted_items_ != &items || by_lag_.size() != items.size()) {
    sorted_items_ = &items;
    by_lag_.resize(items.size());
    std::iota(by_lag_.begin(), by_lag_.end(), arma::uword(0));
    std::sort(by_lag_.begin(), by_lag_.end(), [&](arma::uword a, arma::uword b) {
      return items[a].lag != items[b].lag ? items[a].lag < items[b].lag
                                          : items[a].lead < items[b].lead;
    });
  }
  column_of_.assign(ranked_.columns(), -1);
  const arma::uword count = settings_.scales.size();
  for (arma::uword f = 0; f < settings_.families.size(); ++f) {
    double* values = out + f * count * items.size();
    for (arma::uword first = 0; first < by_lag_.size();) {
      const arma::uword lag = items[by_lag_[first]].lag;
      arma::uword last = first;
      while (last < by_lag_.size() && items[by_lag_[last]].lag == lag) ++last;
      rng.check_interrupt();
      compute_lag_group(items, first, last, settings_.families[f], rng, values);
      first = last;
    }
  }
}

// The items by_lag_[first .. last - 1], all of one lag, into values.
void set_statistics::compute_lag_group(const std::vector<lag_item>& items, arma::uword first,
                                       arma::uword last, family fam, host& rng, double* values) {
  const arma::uword n = ranked_.length();
  const arma::uword lag = items[by_lag_[first]].lag;
  const arma::uword count = settings_.scales.size();
  if (n - lag < 2) {
    for (arma::uword i = first; i < last; ++i) {
      for (arma::uword s = 0; s < count; ++s) values[s * items.size() + by_lag_[i]] = rng.na_real();
    }
    return;
  }
  follows_.clear();
  for (arma::uword i = first; i < last; ++i) {
    const arma::uword j = items[by_lag_[i]].follow;
    if (column_of_[j] < 0) {
      column_of_[j] = static_cast<long>(follows_.size());
      follows_.push_back(j);
    }
  }
  table_.reset(n - lag, follows_.size());
  // A lag group of long series takes seconds: look between columns and between leads.
  for (arma::uword c = 0; c < follows_.size(); ++c) {
    rng.check_interrupt();
    table_.rank_tie_free(c, ranked_.order(fam, follows_[c]), n, lag);
  }
  xi_.resize(follows_.size() * count);
  for (arma::uword i = first; i < last; ++i) {
    const lag_item& item = items[by_lag_[i]];
    if (i == first || item.lead != items[by_lag_[i - 1]].lead) {
      rng.check_interrupt();
      table_.xi_of_lead(ranked_.order(fam, item.lead), n, settings_.scales, xi_.data());
    }
    for (arma::uword s = 0; s < count; ++s) {
      values[s * items.size() + by_lag_[i]] = xi_[s * follows_.size() + column_of_[item.follow]];
    }
  }
  for (arma::uword j : follows_) column_of_[j] = -1;
}

}  // namespace morva
