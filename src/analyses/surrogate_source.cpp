/*
 * Makes surrogate sets from a matrix of series under one of three null kinds. The constructor
 * prepares once what every set shares, which only independent surrogates need: sorted values,
 * amplitude spectra, latent models and draw offsets. For each set, draw fills a flat array of
 * draws_per_set values and make turns that array into series. These three methods must agree on
 * where each column's draws lie. make changes only the workspace and its output arguments, so
 * concurrent calls each need their own.
 */
#include "analyses/surrogate_source.h"

#include <algorithm>
#include <numeric>

#include "surrogates/shared_phases.h"
#include "surrogates/spectral.h"
#include "xi/rank_random_ties.h"

namespace morva {

// Only the members the kind uses are allocated and the rest stay null or empty, so make needs a
// workspace built for its own kind.
surrogate_source::workspace::workspace(const arma::mat& X, null_kind kind, bool any_latent) {
  if (kind == null_kind::independent) {
    refinement = std::make_unique<iaaft_workspace>(X.n_rows);
    if (any_latent) latent = std::make_unique<latent_workspace>(X.n_rows);
    last_orders.resize(X.n_cols);
  } else if (kind == null_kind::shared_phases) {
    shared = std::make_unique<miaaft_workspace>(X);
  } else {
    permutation.set_size(X.n_rows);
  }
}

// X is held by reference and must outlive this object, since permutations read it again for every
// set.
surrogate_source::surrogate_source(const arma::mat& X, null_kind kind,
                                   const refinement_rule& refinement, host& rng,
                                   const std::vector<bool>& latent, arma::uword matched_lags)
    : X_(X), kind_(kind), refinement_(refinement), latent_(latent) {
  // Pads an empty flag list with false, so that latent_[j] can be read for every column.
  latent_.resize(X.n_cols, false);
  if (kind != null_kind::independent) return;
  const arma::uword n = X.n_rows;
  // Running totals with one entry more than there are columns, the last being the size of a set.
  // With n = 100 and only the second of three columns latent (50 draws), they are 0, 100, 150,
  // 250.
  offsets_.assign(1, 0);
  for (arma::uword j = 0; j < X.n_cols; ++j) {
    offsets_.push_back(offsets_.back() + (latent_[j] ? latent_draw_count(n) : n));
  }
  sorted_.set_size(n, X.n_cols);
  models_.resize(X.n_cols);
  amplitudes_.zeros(n, X.n_cols);
  spectral_plan plan(n);
  arma::vec column(n);
  arma::vec amplitude;
  for (arma::uword j = 0; j < X.n_cols; ++j) {
    column = X.col(j);
    if (latent_[j]) {
      models_[j] = std::make_unique<latent_model>(column, plan, matched_lags, rng);
    } else {
      sorted_.col(j) = sorted_values(column);
      amplitude_spectrum(column, plan, amplitude);
      amplitudes_.col(j) = amplitude;
    }
  }
}

surrogate_source::~surrogate_source() = default;

arma::uword surrogate_source::draws_per_set() const {
  const arma::uword n = X_.n_rows;
  switch (kind_) {
    case null_kind::independent:
      return offsets_.back();
    case null_kind::shared_phases:
      return shared_phase_draws(n);
    case null_kind::permutation:
      // n is unsigned, so n - 1 would wrap round for an empty series.
      return n > 0 ? (n - 1) * X_.n_cols : 0;
  }
  return 0;
}

void surrogate_source::draw(host& rng, double* draws) const {
  const arma::uword n = X_.n_rows;
  switch (kind_) {
    case null_kind::independent:
      for (arma::uword j = 0; j < X_.n_cols; ++j) {
        if (latent_[j]) {
          draw_latent_phases(n, rng, draws + offsets_[j]);
        } else {
          draw_iaaft_phases(n, rng, draws + offsets_[j]);
        }
      }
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
  const bool any_latent = std::find(latent_.begin(), latent_.end(), true) != latent_.end();
  return std::make_unique<workspace>(X_, kind_, any_latent);
}

void surrogate_source::make(const double* draws, workspace& work, arma::mat& out, host& rng,
                            std::vector<const std::vector<arma::uword>*>& earlier,
                            refinement_record* records) const {
  const arma::uword n = X_.n_rows;
  const arma::uword k = X_.n_cols;
  earlier.assign(k, nullptr);
  // Rounds of -1 remain wherever nothing is refined: latent and permuted columns.
  if (records) std::fill_n(records, k, refinement_record{-1, 0.0});
  switch (kind_) {
    case null_kind::independent:
      for (arma::uword j = 0; j < k; ++j) {
        if (latent_[j]) {
          make_latent_surrogate(*models_[j], draws + offsets_[j], *work.latent, out.colptr(j));
          // Copied because the next latent column reuses the same workspace; last_orders keeps its
          // size, so the pointers in earlier stay valid.
          work.last_orders[j] = work.latent->order;
          earlier[j] = &work.last_orders[j];
          continue;
        }
        // Read in place (the phases are the draws) and written in place.
        const arma::vec sorted(const_cast<double*>(sorted_.colptr(j)), n, false, true);
        const arma::vec phases(const_cast<double*>(draws + offsets_[j]), n, false, true);
        const arma::vec amplitudes(const_cast<double*>(amplitudes_.colptr(j)), n, false, true);
        // Bound to out's own memory at a fixed size, so out must already be n x k.
        arma::vec surrogate(out.colptr(j), n, false, true);
        refine_iaaft(sorted, amplitudes, phases, surrogate, refinement_, rng, *work.refinement,
                     records ? records + j : nullptr);
        work.last_orders[j] = work.refinement->last_order();
        earlier[j] = &work.last_orders[j];
      }
      return;
    case null_kind::shared_phases:
      refine_miaaft(*work.shared, shared_phases_from(n, draws), out, refinement_, rng, records);
      for (arma::uword j = 0; j < k; ++j) earlier[j] = &work.shared->last_order(j);
      return;
    case null_kind::permutation:
      for (arma::uword j = 0; j < k; ++j) {
        // Restarting from the identity makes a set depend on its draws alone, not on the sets this
        // workspace made before.
        std::iota(work.permutation.begin(), work.permutation.end(), arma::uword(0));
        // Each column takes n - 1 draws: with n = 5, column 2 starts at draw 8.
        shuffle_index_range(work.permutation.memptr(), n, draws + j * (n - 1));
        for (arma::uword t = 0; t < n; ++t) out(t, j) = X_(work.permutation[t], j);
      }
      return;
  }
}

}  // namespace morva
