#include "surrogates/lag_matching.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// out[h - 1] = z[i - h] + z[i + h] for h = 1..lags, a term left out where it falls outside z.
void neighbour_sums(const double* z, arma::uword n, arma::uword i, arma::uword lags, double* out) {
  for (arma::uword h = 1; h <= lags; ++h) {
    out[h - 1] = (i >= h ? z[i - h] : 0.0) + (i + h < n ? z[i + h] : 0.0);
  }
}

// Whether position i is within lags of either end, where an exchange moves the end sums.
bool at_an_end(arma::uword i, arma::uword lags, arma::uword n) {
  return i < lags || i + lags >= n;
}

// The positions (as indices into the order) offered for exchanges across one level boundary, with
// the sums of their neighbours at each lag.
struct side {
  std::vector<arma::uword> at;
  std::vector<double> neighbours;  // at.size() x lags, by candidate

  void fill(const double* z, const arma::uword* order, arma::uword n, arma::uword lags) {
    neighbours.resize(at.size() * lags);
    for (std::size_t c = 0; c < at.size(); ++c) {
      neighbour_sums(z, n, order[at[c]], lags, &neighbours[c * lags]);
    }
  }
};

// The level's near-boundary positions, then its positions at the series' ends not already among
// them: those only an exchange can move the end sums with.
void offer(arma::uword near_from, arma::uword near_to, arma::uword level_from, arma::uword level_to,
           const arma::uword* order, arma::uword n, arma::uword lags, side& s) {
  s.at.clear();
  for (arma::uword k = near_from; k < near_to; ++k) s.at.push_back(k);
  for (arma::uword k = level_from; k < level_to; ++k) {
    if (k >= near_from && k < near_to) continue;
    if (at_an_end(order[k], lags, n)) s.at.push_back(k);
  }
}

struct exchange {
  double gain = 0.0;  // the change of the squared distance (negative: closer)
  arma::uword lower = 0;
  arma::uword upper = 0;
};

// What exchanging the values at positions i (lower level) and j (upper level) does to the gaps
// (now minus target) of every lag, through the callback apply(h, product, head, tail).
template <typename Apply>
void exchange_effect(arma::uword i, arma::uword j, double d, const double* near_i,
                     const double* near_j, arma::uword lags, arma::uword n, Apply apply) {
  const arma::uword apart = i > j ? i - j : j - i;
  for (arma::uword h = 1; h <= lags; ++h) {
    // The pair (i, j) itself, at lag apart, keeps its product: the neighbour sums count it twice.
    double product = d * (near_i[h - 1] - near_j[h - 1]);
    if (apart == h) product -= d * d;
    const double head = (i < h ? d : 0.0) - (j < h ? d : 0.0);
    const double tail = (i + h >= n ? d : 0.0) - (j + h >= n ? d : 0.0);
    apply(h, product, head, tail);
  }
}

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
        near_i_(lags),
        near_j_(lags) {
    const lag_profile start = lag_profile_of(z, n, lags);
    for (arma::uword h = 1; h <= lags; ++h) {
      product_[h] = start.products[h] - target.products[h];
      head_[h] = start.head[h] - target.head[h];
      tail_[h] = start.tail[h] - target.tail[h];
    }
    for (arma::uword k = 1; k < n; ++k) {
      if (z[order[k]] != z[order[k - 1]]) boundaries_.push_back(k);
    }
  }

  arma::uword boundaries() const { return boundaries_.size(); }

  // The exchange, among `near` candidates on each side of every boundary, that brings the profile
  // closest; of equal ones the first by boundary, lower and upper candidate.
  exchange best(arma::uword near) {
    exchange found;
    shortlist_.clear();
    for (std::size_t q = 0; q < boundaries_.size(); ++q) {
      const arma::uword b = boundaries_[q];
      const arma::uword from = q == 0 ? 0 : boundaries_[q - 1];
      const arma::uword to = q + 1 < boundaries_.size() ? boundaries_[q + 1] : n_;
      offer(b - std::min(near, b - from), b, from, b, order_, n_, lags_, lower_);
      offer(b, std::min(to, b + near), b, to, order_, n_, lags_, upper_);
      lower_.fill(z_, order_, n_, lags_);
      upper_.fill(z_, order_, n_, lags_);
      for (std::size_t a = 0; a < lower_.at.size(); ++a) {
        for (std::size_t c = 0; c < upper_.at.size(); ++c) {
          const double g = gain(order_[lower_.at[a]], order_[upper_.at[c]],
                                &lower_.neighbours[a * lags_], &upper_.neighbours[c * lags_]);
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
      neighbour_sums(z_, n_, order_[e.lower], lags_, near_i_.data());
      neighbour_sums(z_, n_, order_[e.upper], lags_, near_j_.data());
      e.gain = gain(order_[e.lower], order_[e.upper], near_i_.data(), near_j_.data());
      if (e.gain < found.gain) found = e;
      if (!(e.gain < -1e-9)) e.gain = 0.0;
    }
    return found;
  }

  void apply(const exchange& e, double* values) {
    const arma::uword i = order_[e.lower];
    const arma::uword j = order_[e.upper];
    neighbour_sums(z_, n_, i, lags_, near_i_.data());
    neighbour_sums(z_, n_, j, lags_, near_j_.data());
    exchange_effect(i, j, z_[j] - z_[i], near_i_.data(), near_j_.data(), lags_, n_,
                    [&](arma::uword h, double product, double head, double tail) {
                      product_[h] += product;
                      head_[h] += head;
                      tail_[h] += tail;
                    });
    std::swap(z_[i], z_[j]);
    std::swap(values[i], values[j]);
    std::swap(order_[e.lower], order_[e.upper]);
  }

 private:
  // Keeps the shortlist_size best exchanges of a search, best first.
  void keep(const exchange& e) {
    if (shortlist_.size() == shortlist_size && !(e.gain < shortlist_.back().gain)) return;
    auto at =
        std::upper_bound(shortlist_.begin(), shortlist_.end(), e,
                         [](const exchange& a, const exchange& b) { return a.gain < b.gain; });
    shortlist_.insert(at, e);
    if (shortlist_.size() > shortlist_size) shortlist_.pop_back();
  }

  // The change of the squared distance that exchanging positions i and j would make; away from
  // the ends and from each other only the products move.
  double gain(arma::uword i, arma::uword j, const double* near_i, const double* near_j) const {
    const double d = z_[j] - z_[i];
    double g = 0.0;
    const bool at_ends = at_an_end(i, lags_, n_) || at_an_end(j, lags_, n_);
    const arma::uword apart = i > j ? i - j : j - i;
    if (!at_ends && apart > lags_) {
      for (arma::uword h = 1; h <= lags_; ++h) {
        const double product = d * (near_i[h - 1] - near_j[h - 1]);
        g += product * (2.0 * product_[h] + product);
      }
      return g;
    }
    exchange_effect(i, j, d, near_i, near_j, lags_, n_,
                    [&](arma::uword h, double product, double head, double tail) {
                      g += product * (2.0 * product_[h] + product) +
                           head * (2.0 * head_[h] + head) + tail * (2.0 * tail_[h] + tail);
                    });
    return g;
  }

  arma::uword lags_;
  double* z_;
  arma::uword* order_;
  arma::uword n_;
  std::vector<double> product_, head_, tail_;
  std::vector<arma::uword> boundaries_;
  side lower_, upper_;
  std::vector<exchange> shortlist_;
  std::vector<double> near_i_, near_j_;  // the neighbour sums of an exchange's two positions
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
