#include "analyses/surrogate_source.h"

#include <numeric>

#include "surrogates/shared_phases.h"
#include "surrogates/spectral.h"
#include "xi/rank_random_ties.h"

namespace morva {

surrogate_source::workspace::workspace(const arma::mat& X, null_kind kind) {
  if (kind == null_kind::independent) {
    refinement = std::make_unique<iaaft_workspace>(X.n_rows);
    last_orders.resize(X.n_cols);
    column.set_size(X.n_rows);
    phases.set_size(X.n_rows);
  } else if (kind == null_kind::shared_phases) {
    shared = std::make_unique<miaaft_workspace>(X);
  } else {
    permutation.set_size(X.n_rows);
  }
}

surrogate_source::surrogate_source(const arma::mat& X, null_kind kind, int max_iter)
    : X_(X), kind_(kind), max_iter_(max_iter) {
  if (kind != null_kind::independent) return;
  const arma::uword n = X.n_rows;
  sorted_.set_size(n, X.n_cols);
  amplitudes_.set_size(n, X.n_cols);
  spectral_plan plan(n);
  arma::vec column(n);
  arma::vec amplitude;
  for (arma::uword j = 0; j < X.n_cols; ++j) {
    column = X.col(j);
    sorted_.col(j) = sorted_values(column);
    amplitude_spectrum(column, plan, amplitude);
    amplitudes_.col(j) = amplitude;
  }
}

surrogate_source::~surrogate_source() = default;

arma::uword surrogate_source::draws_per_set() const {
  const arma::uword n = X_.n_rows;
  switch (kind_) {
    case null_kind::independent:
      return n * X_.n_cols;
    case null_kind::shared_phases:
      return shared_phase_draws(n);
    case null_kind::permutation:
      return n > 0 ? (n - 1) * X_.n_cols : 0;
  }
  return 0;
}

void surrogate_source::draw(host& rng, double* draws) const {
  const arma::uword n = X_.n_rows;
  switch (kind_) {
    case null_kind::independent:
      for (arma::uword j = 0; j < X_.n_cols; ++j) draw_iaaft_phases(n, rng, draws + j * n);
      return;
    case null_kind::shared_phases:
      draw_shared_phases(n, rng, draws);
      return;
    case null_kind::permutation:
      for (arma::uword i = 0; i < draws_per_set(); ++i) draws[i] = rng.runif(0.0, 1.0);
      return;
  }
}

std::unique_ptr<surrogate_source::workspace> surrogate_source::make_workspace() const {
  return std::make_unique<workspace>(X_, kind_);
}

void surrogate_source::make(const double* draws, workspace& work, arma::mat& out, host& rng,
                            std::vector<const std::vector<arma::uword>*>& earlier) const {
  const arma::uword n = X_.n_rows;
  const arma::uword k = X_.n_cols;
  earlier.assign(k, nullptr);
  switch (kind_) {
    case null_kind::independent:
      for (arma::uword j = 0; j < k; ++j) {
        std::copy_n(draws + j * n, n, work.phases.memptr());
        const arma::vec sorted(const_cast<double*>(sorted_.colptr(j)), n, false, true);
        const arma::vec amplitudes(const_cast<double*>(amplitudes_.colptr(j)), n, false, true);
        refine_iaaft(sorted, amplitudes, work.phases, work.column, max_iter_, rng,
                     *work.refinement);
        out.col(j) = work.column;
        work.last_orders[j] = work.refinement->last_order();
        earlier[j] = &work.last_orders[j];
      }
      return;
    case null_kind::shared_phases:
      refine_miaaft(*work.shared, shared_phases_from(n, draws), out, max_iter_, rng);
      for (arma::uword j = 0; j < k; ++j) earlier[j] = &work.shared->last_order(j);
      return;
    case null_kind::permutation:
      for (arma::uword j = 0; j < k; ++j) {
        std::iota(work.permutation.begin(), work.permutation.end(), arma::uword(0));
        shuffle_index_range(work.permutation.memptr(), n, draws + j * (n - 1));
        for (arma::uword t = 0; t < n; ++t) out(t, j) = X_(work.permutation[t], j);
      }
      return;
  }
}

}  // namespace morva
