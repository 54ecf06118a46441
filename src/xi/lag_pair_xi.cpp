#include "xi/lag_pair_xi.h"

#include <cstdint>

#include "core/blocks.h"
#include "core/constants.h"
#include "xi/rank_random_ties.h"

namespace morva {

namespace {

// The ranks 1..m of follow[lag .. n-1] (m = n - lag), by position within the segment, drawing for
// its ties in ascending order of value.
void later_segment_ranks(const double* follow, const arma::uword* follow_order, arma::uword n,
                         arma::uword lag, host& rng, lag_pair_workspace& work, arma::uword* ranks) {
  const arma::uword m = n - lag;
  work.follow_order.resize(m);
  arma::uword* order = work.follow_order.data();
  later_segment_order(follow_order, n, lag, order);

  const double* later = follow + lag;
  shuffle_tie_groups(
      order, m,
      [later, order](arma::uword b, arma::uword i) { return later[order[i]] == later[order[b]]; },
      rng);

  for (arma::uword j = 0; j < m; ++j) ranks[order[j]] = j + 1;
}

// The sum of |rank[p] - rank[previous p]| over the positions p < m of the lead order, in that
// order. Every partial sum is a whole number, so Sum only decides how fast it is added up; a double
// adds it exactly as xi_coefficient does at any length.
template <typename Sum>
double jump_sum(const arma::uword* lead_order, arma::uword n, const arma::uword* rank,
                arma::uword m) {
  const arma::uword* p = lead_order;
  const arma::uword* const end = lead_order + n;
  while (*p >= m) ++p;
  arma::uword previous = rank[*p];
  Sum sum = 0;
  for (++p; p != end; ++p) {
    if (*p >= m) continue;
    const arma::uword r = rank[*p];
    sum += static_cast<Sum>(r > previous ? r - previous : previous - r);
    previous = r;
  }
  return static_cast<double>(sum);
}

// xi of lead[0 .. m-1], entering through the stable order of the whole lead, against the later
// segment's ranks.
double xi_from_later_ranks(const arma::uword* lead_order, arma::uword n,
                           const arma::uword* later_ranks, arma::uword m) {
  const double sum = m < exact_sum_length ? jump_sum<std::int64_t>(lead_order, n, later_ranks, m)
                                          : jump_sum<double>(lead_order, n, later_ranks, m);
  return xi_from_jump_sum(sum, m);
}

}  // namespace

void later_segment_order(const arma::uword* follow_order, arma::uword n, arma::uword lag,
                         arma::uword* order, host* interrupts) {
  arma::uword k = 0;
  in_blocks(n, interrupts, [&](arma::uword begin, arma::uword end) {
    for (arma::uword i = begin; i < end; ++i) {
      const arma::uword p = follow_order[i];
      if (p >= lag) order[k++] = p - lag;
    }
  });
}

double xi_from_jump_sum(double sum, arma::uword m) {
  const double md = static_cast<double>(m);
  return 1.0 - (sum * 3.0) / (md * md - 1.0);
}

double lag_pair_xi(const arma::uword* lead_order, const double* follow,
                   const arma::uword* follow_order, arma::uword n, arma::uword lag, host& rng,
                   lag_pair_workspace& work) {
  const arma::uword m = n - lag;
  if (m < 2) return rng.na_real();
  work.ranks.resize(m);
  later_segment_ranks(follow, follow_order, n, lag, rng, work, work.ranks.data());
  return xi_from_later_ranks(lead_order, n, work.ranks.data(), m);
}

bool has_ties(const double* values, const arma::uword* order, arma::uword n) {
  for (arma::uword i = 1; i < n; ++i) {
    if (values[order[i]] == values[order[i - 1]]) return true;
  }
  return false;
}

}  // namespace morva
