// Univariate IAAFT surrogates: a reordering of a series' values whose amplitude spectrum comes
// close to the series' own.
#ifndef MORVA_SURROGATES_IAAFT_H
#define MORVA_SURROGATES_IAAFT_H

#include <vector>

#include "core/arma.h"
#include "core/host.h"
#include "surrogates/largest_change.h"
#include "surrogates/rank_order_remap.h"
#include "surrogates/spectral.h"
#include "surrogates/spectral_plan.h"

namespace morva {

// Draws one surrogate into the first n elements of `surrogate`, written only once its final remap
// has succeeded (a shorter `surrogate` then fails with output_too_short). Makes exactly n draws,
// one phase per bin in bin order, before any other work; then refines for at most max_iter
// iterations (none when max_iter <= 0). target_amplitudes are amplitude_spectrum's, scaled as it
// scales them.
void generate_single_iaaft_worker(const arma::vec& sorted_values,
                                  const arma::vec& target_amplitudes, arma::vec& surrogate,
                                  int max_iter, host& rng);

// What the refinement of surrogates of one length n works in: the plan of its transforms and
// every buffer, made once per call and reused by every iteration and every surrogate.
struct iaaft_workspace {
  explicit iaaft_workspace(arma::uword n,
                           spectral_plan::method how = spectral_plan::method::automatic);

  spectral_plan plan;
  arma::vec phases;
  arma::vec adjusted;
  arma::vec next;
  arma::vec remapped;
  arma::vec scaled_values;  // the series' values scaled by transform_scale, when that is not 1
  remap_buffer order;

  // The order in which the last surrogate was assigned its values (by its last remap), from which
  // ordering the surrogate starts cheaply.
  const std::vector<arma::uword>& last_order() const { return order.order; }
};

// The same surrogate, drawn with the same draws, computed in a workspace of length n.
void generate_single_iaaft_worker(const arma::vec& sorted_values,
                                  const arma::vec& target_amplitudes, arma::vec& surrogate,
                                  int max_iter, host& rng, iaaft_workspace& work);

// The same surrogate in two steps, for callers that draw on one thread and refine on another: the n
// phases (one draw per bin, in bin order), then the refinement from them, which draws nothing (rng
// is only asked for interrupts).
void draw_iaaft_phases(arma::uword n, host& rng, double* phases);
void refine_iaaft(const arma::vec& sorted_values, const arma::vec& target_amplitudes,
                  const arma::vec& phases, arma::vec& surrogate, int max_iter, host& rng,
                  iaaft_workspace& work);

// The refinement under a rule; with a record, also how it went (which costs one transform more).
void refine_iaaft(const arma::vec& sorted_values, const arma::vec& target_amplitudes,
                  const arma::vec& phases, arma::vec& surrogate, const refinement_rule& rule,
                  host& rng, iaaft_workspace& work, refinement_record* record = nullptr);

// The discrepancy of refinement_record between `surrogate` and the target amplitudes of a series
// of the same values, its spectrum found through `plan` into `spectrum`.
double spectral_discrepancy(const arma::vec& surrogate, const arma::vec& target_amplitudes,
                            spectral_plan& plan, arma::vec& spectrum);

// n_surr surrogates of x as the columns of an n x n_surr matrix, drawn one after another, each
// reported to the host's progress when done. A negative n_surr is refused before any allocation or
// draw.
arma::mat surrogate_iaaft(const arma::vec& x, int n_surr, int max_iter, host& rng);

// The same under a rule; with records, each surrogate's record there (n_surr of them).
arma::mat surrogate_iaaft(const arma::vec& x, int n_surr, const refinement_rule& rule, host& rng,
                          std::vector<refinement_record>* records);

}  // namespace morva

#endif
