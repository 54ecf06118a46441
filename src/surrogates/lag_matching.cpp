#include "surrogates/lag_matching.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace morva {

arma::uword candidates_per_boundary(arma::uword boundaries) {
  return static_cast<arma::uword>(std::ceil(
      matching_candidates / std::sqrt(static_cast<double>(std::max<arma::uword>(boundaries, 1)))));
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
// the sums of their neighbours at each lag.
struct side {
  std::vector<arma::uword> at;
  std::vector<double> neighbours;  // at.size() x lags, by candidate

  void fill(const double* z, const arma::uword* order, arma::uword n, arma::uword lags) {
    neighbours.resize(at.size() * lags);
    for (std::size_t c = 0; c < at.size(); ++c) {
      const arma::uword i = order[at[c]];
      for (arma::uword h = 1; h <= lags; ++h) {
        double sum = 0.0;
        if (i >= h) sum += z[i - h];
        if (i + h < n) sum += z[i + h];
        neighbours[c * lags + h - 1] = sum;
      }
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
    if (order[k] < lags || order[k] + lags >= n) s.at.push_back(k);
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

}  // namespace

void match_lag_profile(const lag_profile& target, arma::uword lags, double* z, double* values,
                       arma::uword* order, arma::uword n) {
  lags = std::min<arma::uword>(lags, n > 0 ? n - 1 : 0);
  if (lags == 0) return;
  const lag_profile start = lag_profile_of(z, n, lags);
  std::vector<double> gap_product(lags + 1), gap_head(lags + 1), gap_tail(lags + 1);
  for (arma::uword h = 1; h <= lags; ++h) {
    gap_product[h] = start.products[h] - target.products[h];
    gap_head[h] = start.head[h] - target.head[h];
    gap_tail[h] = start.tail[h] - target.tail[h];
  }
  std::vector<arma::uword> boundaries;
  for (arma::uword k = 1; k < n; ++k) {
    if (z[order[k]] != z[order[k - 1]]) boundaries.push_back(k);
  }
  const arma::uword near = candidates_per_boundary(boundaries.size());
  side lower, upper;
  for (arma::uword step = 0; step < n; ++step) {
    exchange best;
    for (std::size_t q = 0; q < boundaries.size(); ++q) {
      const arma::uword b = boundaries[q];
      const arma::uword from = q == 0 ? 0 : boundaries[q - 1];
      const arma::uword to = q + 1 < boundaries.size() ? boundaries[q + 1] : n;
      offer(b - std::min(near, b - from), b, from, b, order, n, lags, lower);
      offer(b, std::min(to, b + near), b, to, order, n, lags, upper);
      lower.fill(z, order, n, lags);
      upper.fill(z, order, n, lags);
      for (std::size_t a = 0; a < lower.at.size(); ++a) {
        const arma::uword i = order[lower.at[a]];
        for (std::size_t c = 0; c < upper.at.size(); ++c) {
          const arma::uword j = order[upper.at[c]];
          const double d = z[j] - z[i];
          const double* near_i = &lower.neighbours[a * lags];
          const double* near_j = &upper.neighbours[c * lags];
          double gain = 0.0;
          for (arma::uword h = 1; h <= lags; ++h) {
            const double product = d * (near_i[h - 1] - near_j[h - 1]);
            gain += product * (2.0 * gap_product[h] + product);
          }
          const bool at_ends = i < lags || j < lags || i + lags >= n || j + lags >= n;
          const arma::uword apart = i > j ? i - j : j - i;
          if (at_ends || apart <= lags) {
            gain = 0.0;
            exchange_effect(i, j, d, near_i, near_j, lags, n,
                            [&](arma::uword h, double product, double head, double tail) {
                              gain += product * (2.0 * gap_product[h] + product) +
                                      head * (2.0 * gap_head[h] + head) +
                                      tail * (2.0 * gap_tail[h] + tail);
                            });
          }
          if (gain < best.gain) best = {gain, lower.at[a], upper.at[c]};
        }
      }
    }
    // Rounding can leave a gain a hair below 0 where an exchange changes nothing.
    if (!(best.gain < -1e-9)) return;
    const arma::uword i = order[best.lower];
    const arma::uword j = order[best.upper];
    std::vector<double> near_i(lags), near_j(lags);
    for (arma::uword h = 1; h <= lags; ++h) {
      near_i[h - 1] = (i >= h ? z[i - h] : 0.0) + (i + h < n ? z[i + h] : 0.0);
      near_j[h - 1] = (j >= h ? z[j - h] : 0.0) + (j + h < n ? z[j + h] : 0.0);
    }
    exchange_effect(i, j, z[j] - z[i], near_i.data(), near_j.data(), lags, n,
                    [&](arma::uword h, double product, double head, double tail) {
                      gap_product[h] += product;
                      gap_head[h] += head;
                      gap_tail[h] += tail;
                    });
    std::swap(z[i], z[j]);
    std::swap(values[i], values[j]);
    std::swap(order[best.lower], order[best.upper]);
  }
}

}  // namespace morva
