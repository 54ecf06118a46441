#include "surrogates/iaaft.h"

#include <cmath>

#include "core/constants.h"
#include "core/failures.h"
#include "surrogates/largest_change.h"

namespace morva {

iaaft_workspace::iaaft_workspace(arma::uword n, spectral_plan::method how)
    : plan(n, how), phases(n), adjusted(n), next(n), remapped(n) {}

void generate_single_iaaft_worker(const arma::vec& sorted_values,
                                  const arma::vec& target_amplitudes, arma::vec& surrogate,
                                  int max_iter, host& rng) {
  iaaft_workspace work(sorted_values.n_elem);
  generate_single_iaaft_worker(sorted_values, target_amplitudes, surrogate, max_iter, rng, work);
}

void generate_single_iaaft_worker(const arma::vec& sorted_values,
                                  const arma::vec& target_amplitudes, arma::vec& surrogate,
                                  int max_iter, host& rng, iaaft_workspace& work) {
  // Every bin gets its own phase, drawn before anything else, so the number of draws never
  // depends on the values or on how soon the refinement converges.
  work.phases.set_size(sorted_values.n_elem);
  draw_iaaft_phases(sorted_values.n_elem, rng, work.phases.memptr());
  refine_iaaft(sorted_values, target_amplitudes, work.phases, surrogate, max_iter, rng, work);
}

void draw_iaaft_phases(arma::uword n, host& rng, double* phases) {
  for (arma::uword k = 0; k < n; ++k) phases[k] = (rng.runif(0.0, 1.0) * 2.0) * pi;
}

void refine_iaaft(const arma::vec& sorted_values, const arma::vec& target_amplitudes,
                  const arma::vec& phases, arma::vec& surrogate, int max_iter, host& rng,
                  iaaft_workspace& work) {
  refine_iaaft(sorted_values, target_amplitudes, phases, surrogate, refinement_rule{max_iter, 0.0},
               rng, work);
}

void refine_iaaft(const arma::vec& sorted_values, const arma::vec& target_amplitudes,
                  const arma::vec& phases, arma::vec& surrogate, const refinement_rule& rule,
                  host& rng, iaaft_workspace& work, refinement_record* record) {
  const arma::uword n = sorted_values.n_elem;
  // Values so large that a transform could overflow are refined scaled, as their amplitudes were
  // computed (amplitude_spectrum); the change is measured unscaled, and the last remap gives the
  // series' own values.
  const double scale = transform_scale(largest_magnitude(sorted_values.memptr(), n), n);
  const arma::vec* refined_values = &sorted_values;
  if (scale != 1.0) {
    work.scaled_values = sorted_values * scale;
    refined_values = &work.scaled_values;
  }

  synthesize_from_phases(target_amplitudes, phases, work.plan, work.adjusted);
  // The first iterate is unrelated to the last surrogate's: its order is found afresh.
  work.order.continues = false;
  work.order.scratch.interrupts = &rng;
  // Under a rank share each round remaps into `next`, free until the adjustment, so that the last
  // round's remap is still in `remapped` to be compared with.
  const bool by_ranks = rule.rank_share > 0.0;
  arma::vec& remap_into = by_ranks ? work.next : work.remapped;
  int rounds = 0;
  for (int iteration = 1; iteration <= rule.max_iter; ++iteration) {
    rng.check_interrupt();
    const bool moved = rank_order_remap(work.adjusted, *refined_values, remap_into, work.order);
    rounds = iteration;
    // An order found again remaps to the values whose adjustment the iterate already is: the
    // next one would equal it bit for bit (a change of 0), so the transforms are spared.
    if (!moved) break;
    if (by_ranks) {
      const bool too_few =
          iteration > 1 && too_few_moved(work.next, work.remapped, rule.rank_share);
      work.remapped.swap(work.next);
      if (too_few) break;
    }
    adjust_amplitudes(work.remapped, target_amplitudes, work.plan, work.next);
    const double change = largest_change(work.next, work.adjusted) / scale;
    work.adjusted.swap(work.next);
    if (change < iaaft_tolerance) break;
  }

  rank_order_remap(work.adjusted, sorted_values, work.remapped, work.order);
  if (surrogate.n_elem < n) throw output_too_short(surrogate.n_elem, n);
  if (n > 0) surrogate.head(n) = work.remapped;
  if (record) {
    record->rounds = rounds;
    record->discrepancy =
        spectral_discrepancy(work.remapped, target_amplitudes, work.plan, work.next);
  }
}

double spectral_discrepancy(const arma::vec& surrogate, const arma::vec& target_amplitudes,
                            spectral_plan& plan, arma::vec& spectrum) {
  const arma::uword n = surrogate.n_elem;
  if (n < 2) return 0.0;
  amplitude_spectrum(surrogate, plan, spectrum);
  double off = 0.0;
  double size = 0.0;
  for (arma::uword k = 1; k < n; ++k) {
    const double difference = spectrum[k] - target_amplitudes[k];
    off += difference * difference;
    size += target_amplitudes[k] * target_amplitudes[k];
  }
  return size > 0.0 ? std::sqrt(off / size) : 0.0;
}

arma::mat surrogate_iaaft(const arma::vec& x, int n_surr, int max_iter, host& rng) {
  return surrogate_iaaft(x, n_surr, refinement_rule{max_iter, 0.0}, rng, nullptr);
}

arma::mat surrogate_iaaft(const arma::vec& x, int n_surr, const refinement_rule& rule, host& rng,
                          std::vector<refinement_record>* records) {
  if (n_surr < 0) rng.stop("C++ Error: 'n_surr' must not be negative.");
  // Every column is written before the matrix is returned. Zeroing it first would take a pass
  // over all of it (and, on fresh memory, all its page faults) before the first check for an
  // interrupt: seconds, for thousands of surrogates of long series.
  arma::mat surrogates(x.n_elem, static_cast<arma::uword>(n_surr), arma::fill::none);
  if (records) records->assign(static_cast<std::size_t>(n_surr), refinement_record{});
  const arma::vec values = sorted_values(x);
  iaaft_workspace work(x.n_elem);
  arma::vec amplitudes;
  amplitude_spectrum(x, work.plan, amplitudes);
  arma::vec surrogate(x.n_elem, arma::fill::zeros);
  for (int j = 0; j < n_surr; ++j) {
    rng.check_interrupt();
    work.phases.set_size(x.n_elem);
    draw_iaaft_phases(x.n_elem, rng, work.phases.memptr());
    refine_iaaft(values, amplitudes, work.phases, surrogate, rule, rng, work,
                 records ? &(*records)[static_cast<std::size_t>(j)] : nullptr);
    surrogates.col(j) = surrogate;
    rng.report_progress(static_cast<unsigned long long>(j) + 1,
                        static_cast<unsigned long long>(n_surr));
  }
  return surrogates;
}

}  // namespace morva
