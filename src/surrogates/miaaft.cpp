#include "surrogates/miaaft.h"

#include <algorithm>
#include <limits>

#include "surrogates/iaaft.h"
#include "surrogates/largest_change.h"
#include "surrogates/shared_phases.h"

namespace morva {

namespace {

// Column j of a matrix as a vector over the same memory.
arma::vec column_of(arma::mat& m, arma::uword j) {
  return arma::vec(m.colptr(j), m.n_rows, false, true);
}

// largest_change over the whole matrix as it would be unscaled: each column's change, unscaled,
// and the largest of them (a NaN change passed over, as largest_change passes it over).
double unscaled_change(miaaft_workspace& work) {
  double change = -std::numeric_limits<double>::infinity();
  for (arma::uword j = 0; j < work.next.n_cols; ++j) {
    const double column_change =
        largest_change(column_of(work.next, j), column_of(work.adjusted, j)) / work.scales[j];
    if (column_change > change) change = column_change;
  }
  return change;
}

// Column j's remap of the round into work.remapped; whether it moved
// (surrogates/rank_order_remap.h).
bool remap_column(miaaft_workspace& work, arma::mat& refined_values, arma::uword j, host& rng) {
  rng.check_interrupt();
  return rank_order_remap(column_of(work.adjusted, j), column_of(refined_values, j), work.remapped,
                          work.orders[j]);
}

// Column j's next iterate from its remap: the remap's adjustment, or the iterate itself when the
// remap found the last order again, since the adjustment would equal it bit for bit. The columns
// settle at different rounds, so this spares many transforms before all have settled.
void next_iterate(miaaft_workspace& work, arma::uword j, bool moved, const arma::vec& remapped) {
  arma::vec next = column_of(work.next, j);
  if (moved) {
    adjust_amplitudes(remapped, column_of(work.amplitudes, j), work.plan, next);
  } else {
    std::copy_n(work.adjusted.colptr(j), work.adjusted.n_rows, next.memptr());
  }
}

// Under a rank share: every column's remap of the round, into work.previous once compared with the
// last round's there, and whether every column moved too few values to go on (never in the first
// round, which has no last one).
bool remap_every_column(miaaft_workspace& work, arma::mat& refined_values, double rank_share,
                        bool first, std::vector<char>& moved, host& rng) {
  bool too_few = !first;
  for (arma::uword j = 0; j < work.sorted.n_cols; ++j) {
    moved[j] = remap_column(work, refined_values, j, rng);
    const arma::vec previous = column_of(work.previous, j);
    if (too_few && moved[j]) too_few = too_few_moved(work.remapped, previous, rank_share);
    std::copy_n(work.remapped.memptr(), work.remapped.n_elem, work.previous.colptr(j));
  }
  return too_few;
}

}  // namespace

miaaft_workspace::miaaft_workspace(const arma::mat& X, spectral_plan::method how)
    : plan(X.n_rows, how),
      sorted(X.n_rows, X.n_cols),
      amplitudes(X.n_rows, X.n_cols),
      adjusted(X.n_rows, X.n_cols),
      next(X.n_rows, X.n_cols),
      remapped(X.n_rows),
      scales(X.n_cols),
      orders(X.n_cols) {
  arma::vec column(X.n_rows);
  for (arma::uword j = 0; j < X.n_cols; ++j) {
    column = X.col(j);
    sorted.col(j) = sorted_values(column);
    arma::vec amplitude = column_of(amplitudes, j);
    amplitude_spectrum(column, plan, amplitude);
    scales[j] = transform_scale(largest_magnitude(column.memptr(), column.n_elem), column.n_elem);
  }
  if (arma::any(scales != 1.0)) scaled_sorted = sorted.each_row() % scales;
}

void generate_single_miaaft(const arma::mat& X, arma::mat& out, int max_iter, host& rng) {
  miaaft_workspace work(X);
  generate_single_miaaft(work, out, max_iter, rng);
}

void generate_single_miaaft(miaaft_workspace& work, arma::mat& out, int max_iter, host& rng) {
  // The shared phases replace every column's own: all columns start in phase.
  const arma::vec phases = generate_shared_random_phases(static_cast<int>(work.plan.length()), rng);
  refine_miaaft(work, phases, out, max_iter, rng);
}

void refine_miaaft(miaaft_workspace& work, const arma::vec& phases, arma::mat& out, int max_iter,
                   host& rng) {
  refine_miaaft(work, phases, out, refinement_rule{max_iter, 0.0}, rng);
}

void refine_miaaft(miaaft_workspace& work, const arma::vec& phases, arma::mat& out,
                   const refinement_rule& rule, host& rng, refinement_record* records) {
  const arma::uword k = work.sorted.n_cols;
  rotations_of(phases, work.rotations);
  for (arma::uword j = 0; j < k; ++j) {
    arma::vec adjusted = column_of(work.adjusted, j);
    synthesize_from_rotations(column_of(work.amplitudes, j), work.rotations, work.plan, adjusted);
  }

  // Each column's first remap sorts afresh; every later one starts from the order of the last.
  for (remap_buffer& order : work.orders) {
    order.continues = false;
    order.scratch.interrupts = &rng;
  }
  // Columns whose values are large enough for a transform to overflow are refined scaled, as
  // their amplitudes were computed; their change is measured unscaled, and the last remap gives
  // the columns' own values.
  const bool scaled = !work.scaled_sorted.is_empty();
  arma::mat& refined_values = scaled ? work.scaled_sorted : work.sorted;
  const bool by_ranks = rule.rank_share > 0.0;
  if (by_ranks) work.previous.set_size(work.sorted.n_rows, k);
  std::vector<char> moved(k);
  int rounds = 0;
  for (int iteration = 1; iteration <= rule.max_iter; ++iteration) {
    rounds = iteration;
    if (by_ranks) {
      // All remaps first, so that a round that moved too few values takes no transform.
      if (remap_every_column(work, refined_values, rule.rank_share, iteration == 1, moved, rng)) {
        break;
      }
      for (arma::uword j = 0; j < k; ++j)
        next_iterate(work, j, moved[j], column_of(work.previous, j));
    } else {
      for (arma::uword j = 0; j < k; ++j) {
        next_iterate(work, j, remap_column(work, refined_values, j, rng), work.remapped);
      }
    }
    // One test over the whole matrix: every column runs the same number of iterations.
    const double change = scaled ? unscaled_change(work) : largest_change(work.next, work.adjusted);
    work.adjusted.swap(work.next);
    if (change < iaaft_tolerance) break;
  }

  for (arma::uword j = 0; j < k; ++j) {
    rank_order_remap(column_of(work.adjusted, j), column_of(work.sorted, j), work.remapped,
                     work.orders[j]);
    out.col(j) = work.remapped;
    if (records) {
      records[j] = {rounds, spectral_discrepancy(column_of(out, j), column_of(work.amplitudes, j),
                                                 work.plan, work.remapped)};
    }
  }
}

}  // namespace morva
