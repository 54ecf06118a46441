#include "surrogates/lag_matching.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "surrogates/exchange_effect.h"

namespace morva {

arma::uword candidates_per_boundary(arma::uword boundaries) {
  const double share = std::sqrt(static_cast<double>(std::max<arma::uword>(boundaries, 1)));
  return static_cast<arma::uword>(
      std::ceil(std::max(matching_candidates_first, matching_candidates / share)));
}

lag_profile lag_profile_of(const double* z, arma::uword n, arma::uword lags) {
  lag_profile p;
  p.products.assign(lags + 1, 0.0);
  p.head.assign(lags + 1, 0.0);
  p.tail.assign(lags + 1, 0.0);
  for (arma::uword h = 1; h <= lags && h <= n; ++h) {
    double sum = 0.0;
    for (arma::uword t = 0; t + h < n; ++t) sum += z[t] * z[t + h];
    p.products[h] = sum;
    p.head[h] = p.head[h - 1] + z[h - 1];
    p.tail[h] = p.tail[h - 1] + z[n - h];
  }
  return p;
}

namespace {

// The positions (as indices into the order) offered for exchanges across one level boundary, with
// their neighbourhoods.
struct side {
  std::vector<arma::uword> at;
  std::vector<double> sums;  // at.size() x lags, by candidate
  std::vector<neighbourhood> near;

  // The level's near-boundary positions, then those of its positions at the series' ends
  // (end_ranks: their indices into the order, ascending) not already among them: those only an
  // exchange can move the end sums with.
  void offer(arma::uword near_from, arma::uword near_to, arma::uword level_from,
             arma::uword level_to, const std::vector<arma::uword>& end_ranks) {
    at.clear();
    for (arma::uword k = near_from; k < near_to; ++k) at.push_back(k);
    for (const arma::uword k : end_ranks) {
      if (k >= level_from && k < level_to && (k < near_from || k >= near_to)) at.push_back(k);
    }
  }

  void fill(const double* z, const arma::uword* order, arma::uword n, arma::uword lags,
            const std::vector<double>& product_gaps) {
    sums.resize(at.size() * lags);
    near.resize(at.size());
    for (std::size_t c = 0; c < at.size(); ++c) {
      describe(z, n, order[at[c]], lags, product_gaps, &sums[c * lags], near[c]);
    }
  }
};

struct exchange {
  double gain = 0.0;  // the change of the squared distance (negative: closer)
  arma::uword lower = 0;
  arma::uword upper = 0;
};

// The search for exchanges on one series: its gaps (profile minus target) lag by lag, and the
// level boundaries in its order.
class matching {
 public:
  matching(const lag_profile& target, arma::uword lags, double* z, arma::uword* order,
           arma::uword n)
      : lags_(lags),
        z_(z),
        order_(order),
        n_(n),
        product_(lags + 1),
        head_(lags + 1),
        tail_(lags + 1),
        sums_i_(lags),
        sums_j_(lags),
        rank_(n) {
    const lag_profile start = lag_profile_of(z, n, lags);
    for (arma::uword h = 1; h <= lags; ++h) {
      product_[h] = start.products[h] - target.products[h];
      head_[h] = start.head[h] - target.head[h];
      tail_[h] = start.tail[h] - target.tail[h];
    }
    for (arma::uword k = 1; k < n; ++k) {
      if (z[order[k]] != z[order[k - 1]]) boundaries_.push_back(k);
    }
    for (arma::uword k = 0; k < n; ++k) rank_[order[k]] = k;
  }

  arma::uword boundaries() const { return boundaries_.size(); }

  // The exchange, among `near` candidates on each side of every boundary, that brings the profile
  // closest; of equal ones the first by boundary, lower and upper candidate.
  exchange best(arma::uword near) {
    exchange found;
    shortlist_.clear();
    end_ranks_.clear();
    for (arma::uword i = 0; i < lags_; ++i) end_ranks_.push_back(rank_[i]);
    for (arma::uword i = std::max(lags_, n_ - lags_); i < n_; ++i) end_ranks_.push_back(rank_[i]);
    std::sort(end_ranks_.begin(), end_ranks_.end());
    for (std::size_t q = 0; q < boundaries_.size(); ++q) {
      const arma::uword b = boundaries_[q];
      const arma::uword from = q == 0 ? 0 : boundaries_[q - 1];
      const arma::uword to = q + 1 < boundaries_.size() ? boundaries_[q + 1] : n_;
      lower_.offer(b - std::min(near, b - from), b, from, b, end_ranks_);
      upper_.offer(b, std::min(to, b + near), b, to, end_ranks_);
      lower_.fill(z_, order_, n_, lags_, product_);
      upper_.fill(z_, order_, n_, lags_, product_);
      const double d = z_[order_[b]] - z_[order_[b - 1]];
      for (std::size_t a = 0; a < lower_.at.size(); ++a) {
        const arma::uword i = order_[lower_.at[a]];
        for (std::size_t c = 0; c < upper_.at.size(); ++c) {
          const arma::uword j = order_[upper_.at[c]];
          if (gain_at_least(i, j, d, lower_.near[a], upper_.near[c], lags_) > kept_below() + 1e-9) {
            continue;  // the margin allows for the rounding of both expressions
          }
          const double g = gain(i, j, lower_.near[a], upper_.near[c]);
          if (g < found.gain) found = {g, lower_.at[a], upper_.at[c]};
          if (g < -1e-9) keep({g, lower_.at[a], upper_.at[c]});
        }
      }
    }
    return found;
  }

  // After an exchange: the best of the last search's runners-up that still come closer at the
  // gaps as they now are (positions the exchange moved are dropped), or a gain of 0 for none.
  exchange runner_up(const exchange& made) {
    exchange found;
    for (exchange& e : shortlist_) {
      if (e.lower == made.lower || e.lower == made.upper || e.upper == made.lower ||
          e.upper == made.upper) {
        e.gain = 0.0;
      }
      if (e.gain == 0.0) continue;
      const arma::uword i = order_[e.lower];
      const arma::uword j = order_[e.upper];
      neighbourhood near_i, near_j;
      describe(z_, n_, i, lags_, product_, sums_i_.data(), near_i);
      describe(z_, n_, j, lags_, product_, sums_j_.data(), near_j);
      e.gain = gain(i, j, near_i, near_j);
      if (e.gain < found.gain) found = e;
      if (!(e.gain < -1e-9)) e.gain = 0.0;
    }
    return found;
  }

  void apply(const exchange& e, double* values) {
    const arma::uword i = order_[e.lower];
    const arma::uword j = order_[e.upper];
    neighbour_sums(z_, n_, i, lags_, sums_i_.data());
    neighbour_sums(z_, n_, j, lags_, sums_j_.data());
    exchange_effect(i, j, z_[j] - z_[i], sums_i_.data(), sums_j_.data(), lags_, n_,
                    [&](arma::uword h, double product, double head, double tail) {
                      product_[h] += product;
                      head_[h] += head;
                      tail_[h] += tail;
                    });
    std::swap(z_[i], z_[j]);
    std::swap(values[i], values[j]);
    std::swap(order_[e.lower], order_[e.upper]);
    rank_[i] = e.upper;
    rank_[j] = e.lower;
  }

 private:
  // The gain an exchange must come below to be kept.
  double kept_below() const {
    return shortlist_.size() == shortlist_size ? shortlist_.back().gain : -1e-9;
  }

  double gain(arma::uword i, arma::uword j, const neighbourhood& near_i,
              const neighbourhood& near_j) const {
    return exchange_gain(i, j, z_[j] - z_[i], near_i, near_j, lags_, n_,
                         {product_.data(), head_.data(), tail_.data()});
  }

  // Keeps the shortlist_size best exchanges of a search, best first.
  void keep(const exchange& e) {
    if (shortlist_.size() == shortlist_size && !(e.gain < shortlist_.back().gain)) return;
    auto at =
        std::upper_bound(shortlist_.begin(), shortlist_.end(), e,
                         [](const exchange& a, const exchange& b) { return a.gain < b.gain; });
    shortlist_.insert(at, e);
    if (shortlist_.size() > shortlist_size) shortlist_.pop_back();
  }

  arma::uword lags_;
  double* z_;
  arma::uword* order_;
  arma::uword n_;
  std::vector<double> product_, head_, tail_;
  std::vector<arma::uword> boundaries_;
  side lower_, upper_;
  std::vector<exchange> shortlist_;
  std::vector<double> sums_i_, sums_j_;  // the neighbour sums of an exchange's two positions
  std::vector<arma::uword> rank_;        // of each position, its index into the order
  std::vector<arma::uword> end_ranks_;   // the end positions' indices, ascending, in a search
  static constexpr std::size_t shortlist_size = 48;
};

}  // namespace

void match_lag_profile(const lag_profile& target, arma::uword lags, double* z, double* values,
                       arma::uword* order, arma::uword n) {
  lags = std::min<arma::uword>(lags, n > 0 ? n - 1 : 0);
  if (lags == 0) return;
  matching search(target, lags, z, order, n);
  const arma::uword wide = candidates_per_boundary(search.boundaries());
  arma::uword near = static_cast<arma::uword>(matching_candidates_first);
  for (arma::uword step = 0; step < n; ++step) {
    exchange e = search.best(near);
    // Rounding can leave a gain a hair below 0 where an exchange changes nothing.
    if (e.gain < -1e-9) {
      search.apply(e, values);
      for (exchange next = search.runner_up(e); next.gain < -1e-9 && ++step < n;
           next = search.runner_up(e)) {
        e = next;
        search.apply(e, values);
      }
    } else if (near < wide) {
      near = wide;
    } else {
      return;
    }
  }
}

}  // namespace morva
