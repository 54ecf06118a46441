#include "xi/lag_pair_xi.h"

#include <cmath>

#include "xi/rank_random_ties.h"

namespace morva {

double lag_pair_xi(const arma::uword* lead_order, const double* follow,
                   const arma::uword* follow_order, arma::uword n, arma::uword lag, host& rng,
                   lag_pair_workspace& work) {
  const arma::uword m = n - lag;
  if (m < 2) return rng.na_real();

  // Order of the later segment, as positions within it.
  work.follow_order.resize(m);
  arma::uword* order = work.follow_order.data();
  arma::uword k = 0;
  for (arma::uword i = 0; i < n; ++i) {
    const arma::uword p = follow_order[i];
    if (p >= lag) order[k++] = p - lag;
  }

  const double* later = follow + lag;
  arma::uword b = 0;
  while (b + 1 < m) {
    arma::uword i = b + 1;
    while (i < m && later[order[i]] == later[order[b]]) ++i;
    if (i - 1 > b) shuffle_index_range(order + b, i - b, rng);
    b = i;
  }

  work.ranks.resize(m);
  arma::uword* rank = work.ranks.data();
  for (arma::uword j = 0; j < m; ++j) rank[order[j]] = j + 1;

  // Walk the earlier segment in its order, summing the jumps between successive ranks.
  double sum = 0.0;
  bool first = true;
  arma::uword previous = 0;
  for (arma::uword i = 0; i < n; ++i) {
    const arma::uword p = lead_order[i];
    if (p >= m) continue;
    const arma::uword r = rank[p];
    if (!first) sum += std::fabs(static_cast<double>(r) - static_cast<double>(previous));
    previous = r;
    first = false;
  }
  const double md = static_cast<double>(m);
  return 1.0 - (sum * 3.0) / (md * md - 1.0);
}

}  // namespace morva
