// What exchanging the values of two positions of a series does to its lag profile (lag_matching.h):
// the arithmetic of the exchange search, kept apart from the search itself.
//
// For lags h = 1..lags, an exchange of positions i and j that raises z[i] by d and lowers z[j] by
// d moves the lag-h product sum by p_h = d (s_i[h] - s_j[h]) (less d^2 when the two are h apart),
// s being the neighbour sums z[t - h] + z[t + h], and moves the head and tail sums by d or -d at
// the lags where one of the two is within h of an end. Its gain, the change of the squared
// distance to the target, is sum_h p_h (2 gap_h + p_h) plus the like terms of the end sums.
#ifndef MORVA_SURROGATES_EXCHANGE_EFFECT_H
#define MORVA_SURROGATES_EXCHANGE_EFFECT_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/arma.h"

namespace morva {

// out[h - 1] = z[i - h] + z[i + h] for h = 1..lags, a term left out where it falls outside z.
inline void neighbour_sums(const double* z, arma::uword n, arma::uword i, arma::uword lags,
                           double* out) {
  if (i >= lags && i + lags < n) {
    for (arma::uword h = 1; h <= lags; ++h) out[h - 1] = z[i - h] + z[i + h];
    return;
  }
  for (arma::uword h = 1; h <= lags; ++h) {
    out[h - 1] = (i >= h ? z[i - h] : 0.0) + (i + h < n ? z[i + h] : 0.0);
  }
}

// Whether position i is within lags of either end, where an exchange moves the end sums.
inline bool at_an_end(arma::uword i, arma::uword lags, arma::uword n) {
  return i < lags || i + lags >= n;
}

// A position's neighbour sums at each lag, with the sums over the lags that every exchange of it
// shares: the neighbour sums weighted by the product gaps, and their squares.
struct neighbourhood {
  const double* sums = nullptr;
  double weighted = 0.0;
  double squared = 0.0;
  double norm = 0.0;  // the square root of squared
  bool at_end = false;
};

// The neighbourhood of position i of z, its neighbour sums written to sums (lags values).
inline void describe(const double* z, arma::uword n, arma::uword i, arma::uword lags,
                     const std::vector<double>& product_gaps, double* sums, neighbourhood& out) {
  neighbour_sums(z, n, i, lags, sums);
  out.sums = sums;
  out.at_end = at_an_end(i, lags, n);
  out.weighted = 0.0;
  out.squared = 0.0;
  for (arma::uword h = 1; h <= lags; ++h) {
    out.weighted += sums[h - 1] * product_gaps[h];
    out.squared += sums[h - 1] * sums[h - 1];
  }
  out.norm = std::sqrt(out.squared);
}

// The gaps (profile minus target) of the product, head and tail sums, indexed by lag 1..lags.
struct profile_gaps {
  const double* product;
  const double* head;
  const double* tail;
};

// What a step of s at the lags h in (min(a, b), max(a, b)], up to lags, adds to the squared gaps:
// sum of s (2 gaps[h] + s), s = step where a < b and -step otherwise. An exchange of positions i
// and j steps the head sums so (a = i, b = j) and the tail sums with a and b their distances from
// the last position.
inline double end_step_effect(const double* gaps, arma::uword a, arma::uword b, double step,
                              arma::uword lags) {
  const double s = a < b ? step : -step;
  double effect = 0.0;
  for (arma::uword h = std::min(a, b) + 1; h <= std::max(a, b) && h <= lags; ++h) {
    effect += s * (2.0 * gaps[h] + s);
  }
  return effect;
}

// The gain of exchanging positions i and j, d = z[j] - z[i]: sum_h p_h (2 gap_h + p_h), expanded
// as 2 d (weighted_i - weighted_j) + d^2 (squared_i + squared_j - 2 s_i . s_j) so that an exchange
// costs one product of neighbour sums, then what the pair's own product and the end sums add.
inline double exchange_gain(arma::uword i, arma::uword j, double d, const neighbourhood& near_i,
                            const neighbourhood& near_j, arma::uword lags, arma::uword n,
                            const profile_gaps& gaps) {
  double cross = 0.0;
  for (arma::uword h = 0; h < lags; ++h) cross += near_i.sums[h] * near_j.sums[h];
  double g = 2.0 * d * (near_i.weighted - near_j.weighted) +
             d * d * (near_i.squared + near_j.squared - 2.0 * cross);
  const arma::uword apart = i > j ? i - j : j - i;
  if (apart <= lags) {
    // p_h lowered by d^2 at h = apart.
    const double p = d * (near_i.sums[apart - 1] - near_j.sums[apart - 1]);
    g -= d * d * (2.0 * gaps.product[apart] + 2.0 * p - d * d);
  }
  if (near_i.at_end || near_j.at_end) {
    g += end_step_effect(gaps.head, i, j, d, lags) +
         end_step_effect(gaps.tail, n - 1 - i, n - 1 - j, d, lags);
  }
  return g;
}

// A lower bound of that gain without the product of neighbour sums (Cauchy-Schwarz):
// 2 d (weighted_i - weighted_j) + d^2 (norm_i - norm_j)^2 for a pair away from the ends and from
// each other, minus infinity for the others. Most exchanges of a search are dismissed by it.
inline double gain_at_least(arma::uword i, arma::uword j, double d, const neighbourhood& near_i,
                            const neighbourhood& near_j, arma::uword lags) {
  if ((i > j ? i - j : j - i) <= lags || near_i.at_end || near_j.at_end) {
    return -std::numeric_limits<double>::infinity();
  }
  const double spread = near_i.norm - near_j.norm;
  return 2.0 * d * (near_i.weighted - near_j.weighted) + d * d * spread * spread;
}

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

}  // namespace morva

#endif
