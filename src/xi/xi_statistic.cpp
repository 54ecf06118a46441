#include "xi/xi_statistic.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/blocks.h"
#include "core/stable_order.h"
#include "xi/jump_sums.h"
#include "xi/lag_pair_xi.h"
#include "xi/rank_random_ties.h"
#include "xi/xi_coefficient.h"

namespace morva {

namespace {

// How many (point, neighbour) pairs a walk of m points with `neighbours` neighbours compares.
double compared_pairs(arma::uword m, arma::uword neighbours) {
  const double md = static_cast<double>(m);
  const double nd = static_cast<double>(neighbours);
  return nd * md - nd * (nd + 1.0) / 2.0;
}

}  // namespace

double xi_from_neighbour_jump_sum(double sum, arma::uword m, arma::uword neighbours) {
  return 1.0 - (3.0 * sum) / ((static_cast<double>(m) + 1.0) * compared_pairs(m, neighbours));
}

namespace {

inline bool present(double value) {
  return value == value;
}

// The pairs t (lead at t, follow at t + lag) by ascending follow value, into work.follow_order:
// the later segment's positions, or with gaps those whose pair is complete. Returns how many.
arma::uword order_later_pairs(const double* lead, const arma::uword* follow_order, arma::uword n,
                              arma::uword lag, const pair_gaps* gaps, host& rng,
                              xi_statistic_workspace& work) {
  const arma::uword span = n - lag;
  work.follow_order.resize(span);
  arma::uword* order = work.follow_order.data();
  if (!gaps) {
    later_segment_order(follow_order, n, lag, order, &rng);
    return span;
  }
  arma::uword k = 0;
  in_blocks(gaps->follow_present, &rng, [&](arma::uword begin, arma::uword end) {
    for (arma::uword i = begin; i < end; ++i) {
      const arma::uword p = follow_order[i];
      if (p >= lag && present(lead[p - lag])) order[k++] = p - lag;
    }
  });
  return k;
}

// Ranks the m pairs in work.follow_order by their follow values into work.ranks (by pair
// position t) and returns sum_i l_i (m - l_i) under Chatterjee's rule, or -1 when the follow
// values have no ties or the rule is the position rule (whose ranks are those of values without
// ties). Under the position rule every tie group is shuffled (draws) and the ranks are 1..m; under
// Chatterjee's rule a member of a tie group gets the number of values <= its own, and nothing is
// drawn.
double rank_later_pairs(const double* follow, arma::uword n, arma::uword lag, arma::uword m,
                        tie_rule ties, bool tie_free, host& rng, xi_statistic_workspace& work) {
  work.ranks.resize(n - lag);
  arma::uword* order = work.follow_order.data();
  arma::uword* ranks = work.ranks.data();
  const auto rank_by_order = [&]() {
    in_blocks(m, &rng, [&](arma::uword begin, arma::uword end) {
      for (arma::uword j = begin; j < end; ++j) ranks[order[j]] = j + 1;
    });
  };

  if (tie_free) {
    rank_by_order();
    return -1.0;
  }
  const double* later = follow + lag;
  bool tied = false;
  double spread = 0.0;
  arma::uword b = 0;
  arma::uword next_check = pass_block;
  while (b < m) {
    arma::uword i = b + 1;
    while (i < m && later[order[i]] == later[order[b]]) ++i;
    if (i - b > 1) {
      tied = true;
      if (ties == tie_rule::position) shuffle_index_range(order + b, i - b, rng);
    }
    if (ties == tie_rule::chatterjee) {
      for (arma::uword j = b; j < i; ++j) ranks[order[j]] = i;
      // l = m - b values are >= this group's value.
      spread += static_cast<double>(i - b) * static_cast<double>(m - b) * static_cast<double>(b);
    }
    b = i;
    if (b >= next_check) {
      rng.check_interrupt();
      next_check = b + pass_block;
    }
  }
  if (ties == tie_rule::position) rank_by_order();
  return tied && ties == tie_rule::chatterjee ? spread : -1.0;
}

// The m pairs in x-order: their positions t by ascending lead value, each tie group shuffled
// under Chatterjee's rule.
void order_earlier_pairs(const double* lead, const arma::uword* lead_order, const double* follow,
                         arma::uword n, arma::uword lag, arma::uword m, tie_rule ties,
                         bool tie_free, const pair_gaps* gaps, host& rng,
                         xi_statistic_workspace& work) {
  const arma::uword span = n - lag;
  work.lead_sequence.resize(m);
  arma::uword* sequence = work.lead_sequence.data();
  arma::uword k = 0;
  if (gaps) {
    in_blocks(gaps->lead_present, &rng, [&](arma::uword begin, arma::uword end) {
      for (arma::uword i = begin; i < end; ++i) {
        const arma::uword p = lead_order[i];
        if (p < span && present(follow[p + lag])) sequence[k++] = p;
      }
    });
  } else {
    in_blocks(n, &rng, [&](arma::uword begin, arma::uword end) {
      for (arma::uword i = begin; i < end; ++i) {
        const arma::uword p = lead_order[i];
        if (p < span) sequence[k++] = p;
      }
    });
  }
  if (ties != tie_rule::chatterjee || tie_free) return;
  shuffle_tie_groups(
      sequence, m,
      [&](arma::uword b, arma::uword i) { return lead[sequence[i]] == lead[sequence[b]]; }, rng);
}

}  // namespace

void lag_pair_statistics(const double* lead, const arma::uword* lead_order, const double* follow,
                         const arma::uword* follow_order, arma::uword n, arma::uword lag,
                         tie_rule ties, const std::vector<arma::uword>& scales, host& rng,
                         xi_statistic_workspace& work, double* out, bool tie_free,
                         const pair_gaps* gaps) {
  const arma::uword m =
      n - lag < 2 ? 0 : order_later_pairs(lead, follow_order, n, lag, gaps, rng, work);
  if (m < 2) {
    std::fill(out, out + scales.size(), rng.na_real());
    return;
  }

  const double spread = rank_later_pairs(follow, n, lag, m, ties, tie_free, rng, work);
  order_earlier_pairs(lead, lead_order, follow, n, lag, m, ties, tie_free, gaps, rng, work);
  work.in_x_order.resize(m);
  in_blocks(m, &rng, [&](arma::uword begin, arma::uword end) {
    for (arma::uword k = begin; k < end; ++k) {
      work.in_x_order[k] = static_cast<std::uint32_t>(work.ranks[work.lead_sequence[k]]);
    }
  });
  cumulative_jump_sums(work.in_x_order.data(), m, scales.data(), scales.size(), rng, out);

  const double md = static_cast<double>(m);
  for (arma::uword j = 0; j < scales.size(); ++j) {
    const arma::uword neighbours =
        std::min<arma::uword>(std::max<arma::uword>(scales[j], 1), m - 1);
    const double sum = out[j];
    if (spread < 0.0) {
      out[j] = neighbours == 1 ? xi_from_jump_sum(sum, m)
                               : xi_from_neighbour_jump_sum(sum, m, neighbours);
    } else if (spread == 0.0) {
      out[j] = rng.na_real();
    } else if (neighbours == 1) {
      out[j] = 1.0 - (md * sum) / (2.0 * spread);
    } else {
      out[j] = 1.0 - (sum * md * (md - 1.0)) / (2.0 * spread * compared_pairs(m, neighbours));
    }
  }
}

double lag_pair_statistic(const double* lead, const arma::uword* lead_order, const double* follow,
                          const arma::uword* follow_order, arma::uword n, arma::uword lag,
                          const xi_settings& settings, host& rng, xi_statistic_workspace& work,
                          bool tie_free) {
  const std::vector<arma::uword> scales{std::max<arma::uword>(settings.neighbours, 1)};
  double out = 0.0;
  lag_pair_statistics(lead, lead_order, follow, follow_order, n, lag, settings.ties, scales, rng,
                      work, &out, tie_free);
  return out;
}

double xi_statistic(const arma::vec& x, const arma::vec& y, const xi_settings& settings,
                    host& rng) {
  if (settings.ties == tie_rule::position && settings.neighbours <= 1) {
    return xi_coefficient(x, y, rng);
  }
  const arma::uword n = x.n_elem;
  if (n < 2) return rng.na_real();
  if (y.n_elem != n) {
    rng.stop("C++ Error: 'x' and 'y' must have the same length (" + std::to_string(n) + " and " +
             std::to_string(y.n_elem) + ").");
  }
  arma::uvec y_order(n, arma::fill::none);
  arma::uvec x_order(n, arma::fill::none);
  {
    // Released before the ranking, whose buffers would otherwise come on top of the sort's.
    order_scratch scratch;
    scratch.interrupts = &rng;
    stable_order(y.memptr(), n, y_order.memptr(), scratch);
    stable_order(x.memptr(), n, x_order.memptr(), scratch);
  }
  xi_statistic_workspace work;
  return lag_pair_statistic(x.memptr(), x_order.memptr(), y.memptr(), y_order.memptr(), n, 0,
                            settings, rng, work);
}

}  // namespace morva
