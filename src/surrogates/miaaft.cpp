#include "surrogates/miaaft.h"

#include <algorithm>
#include <limits>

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
  const arma::uword k = work.sorted.n_cols;
  rotations_of(phases, work.rotations);
  for (arma::uword j = 0; j < k; ++j) {
    arma::vec adjusted = column_of(work.adjusted, j);
    synthesize_from_rotations(column_of(work.amplitudes, j), work.rotations, work.plan, adjusted);
  }

  // Each column's first remap sorts afresh. Every later one starts from the order of the last; when
  // it finds that order again, the remapped column is the one whose adjustment is the column's
  // iterate, so the adjustment is copied instead of computed. The columns settle at different
  // rounds, so this spares many transforms before all have settled.
  for (remap_buffer& order : work.orders) {
    order.continues = false;
    order.scratch.interrupts = &rng;
  }
  // Columns whose values are large enough for a transform to overflow are refined scaled, as
  // their amplitudes were computed; their change is measured unscaled, and the last remap gives
  // the columns' own values.
  const bool scaled = !work.scaled_sorted.is_empty();
  arma::mat& refined_values = scaled ? work.scaled_sorted : work.sorted;
  for (int iteration = 1; iteration <= max_iter; ++iteration) {
    for (arma::uword j = 0; j < k; ++j) {
      rng.check_interrupt();
      const bool moved = rank_order_remap(column_of(work.adjusted, j), column_of(refined_values, j),
                                          work.remapped, work.orders[j]);
      arma::vec next = column_of(work.next, j);
      if (moved) {
        adjust_amplitudes(work.remapped, column_of(work.amplitudes, j), work.plan, next);
      } else {
        std::copy_n(work.adjusted.colptr(j), work.adjusted.n_rows, next.memptr());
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
  }
}

}  // namespace morva
