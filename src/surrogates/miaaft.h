#ifndef MORVA_SURROGATES_MIAAFT_H
#define MORVA_SURROGATES_MIAAFT_H

#include <vector>

#include "core/arma.h"
#include "core/host.h"
#include "surrogates/largest_change.h"
#include "surrogates/rank_order_remap.h"
#include "surrogates/spectral.h"
#include "surrogates/spectral_plan.h"

namespace morva {

// One multivariate IAAFT surrogate of X (n x k) into out (already n x k): every column starts from
// the same shared phases, is refined with its own amplitudes and values, and all columns stop
// together on one convergence test over the whole matrix. Its only draws are the shared phases.
void generate_single_miaaft(const arma::mat& X, arma::mat& out, int max_iter, host& rng);

// The value sets and amplitude spectra of one multivariate series X, computed once, with the plan
// and buffers that its surrogates are refined in, reused by every surrogate of X.
struct miaaft_workspace {
  explicit miaaft_workspace(const arma::mat& X,
                            spectral_plan::method how = spectral_plan::method::automatic);

  spectral_plan plan;
  arma::mat sorted;
  arma::mat amplitudes;
  arma::mat adjusted;
  arma::mat next;
  arma::vec remapped;
  arma::mat previous;  // every column's last remap, under a rank_share (else empty)
  // Each column's transform_scale, and its values scaled by it when any is not 1 (else empty).
  arma::rowvec scales;
  arma::mat scaled_sorted;
  arma::cx_vec rotations;  // of the shared phases of the surrogate in the making
  // One per column: each remap starts from the order of the same column's previous iterate.
  std::vector<remap_buffer> orders;

  // The order in which column j of the last surrogate was assigned its values (by its last
  // remap), from which ordering that column starts cheaply.
  const std::vector<arma::uword>& last_order(arma::uword j) const { return orders[j].order; }
};

// The same surrogate of the X that `work` was made from, drawn with the same draws.
void generate_single_miaaft(miaaft_workspace& work, arma::mat& out, int max_iter, host& rng);

// Its refinement from shared phases already drawn (generate_shared_random_phases of the series'
// length): the surrogate without its draws. rng is only asked for interrupts.
void refine_miaaft(miaaft_workspace& work, const arma::vec& phases, arma::mat& out, int max_iter,
                   host& rng);

// The refinement under a rule (refinement_rule, surrogates/largest_change.h): the columns stop
// together, on the rank share once every column's remap moved too few values. With records, k of
// them, each column's record there: the rounds, which all columns share, and its own discrepancy
// (one transform more per column).
void refine_miaaft(miaaft_workspace& work, const arma::vec& phases, arma::mat& out,
                   const refinement_rule& rule, host& rng, refinement_record* records = nullptr);

}  // namespace morva

#endif
