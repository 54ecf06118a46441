// The lagged xi analyses: statistics of chosen lag pairs of a multivariate series and of each of
// its surrogate sets, for the values and (on request) their magnitudes. The R face's analyses and
// the registered routines all run here.
#ifndef MORVA_ANALYSES_LAGGED_ANALYSIS_H
#define MORVA_ANALYSES_LAGGED_ANALYSIS_H

#include <functional>
#include <vector>

#include "analyses/set_statistics.h"
#include "analyses/surrogate_source.h"
#include "core/arma.h"
#include "core/host.h"

namespace morva {

struct lagged_request {
  std::vector<lag_item> empirical;   // statistics of the data
  std::vector<lag_item> surrogates;  // statistics of every surrogate set
  arma::uword groups = 0;            // how many group maxima each surrogate set has
  bool keep_every_statistic = true;  // besides the group maxima
  statistic_settings statistics;
  null_kind null = null_kind::independent;
  std::vector<bool> latent;  // with independent surrogates: the columns given latent-Gaussian ones
  int n_surr = 0;
  int max_iter = 100;
  // Where X has gaps (missing values, NaN; statistics.gaps set): X with its gaps filled, which
  // the surrogates are made from; every surrogate set then gets NaN where X has them, so that the
  // data and every set are compared on the same pairs. Empty without gaps.
  arma::mat filled;
  // The refinement's rank share (refinement_rule, surrogates/largest_change.h): 0, the registered
  // routines' rule, or the R face's.
  double rank_share = 0.0;
  // Whether every set's refinement records (rounds, discrepancy) follow its statistics.
  bool record_refinement = false;
  // Every set made right after its draws on the calling thread, whatever the host allows: the
  // order of the registered matrix routine for fewer than two series, where a set that fails
  // does so after its own draws only.
  bool one_set_at_a_time = false;
};

// A "statistic" column below is a family and a neighbour count (statistic_settings::count).
struct lagged_result {
  arma::mat empirical;  // empirical items x statistics
  arma::cube every;     // surrogate items x statistics x n_surr (empty unless kept)
  arma::cube maxima;    // groups x statistics x n_surr: NA where a group has no defined statistic
  arma::vec window_empirical;  // the data's window statistics, one per window
  arma::mat window_every;      // the surrogates': windows x n_surr
  // Under record_refinement, per series and surrogate set (k x n_surr): the refinement's rounds
  // and the surrogate's spectral discrepancy (refinement_record), NA where a series is not refined.
  arma::mat rounds;
  arma::mat discrepancy;
};

// Refuses items and windows that name a series, lag or group that X and the request do not have,
// windows without their scores, a negative n_surr, neighbour counts that are not ascending from
// 1, and a filled series that is not X's shape without NaN or comes without gaps allowed, before
// anything is drawn.
void check_request(const arma::mat& X, const lagged_request& request, host& rng);

// The statistics of the data's items (items x statistics), drawing only for ties, items in order;
// its window statistics into windows, when given. They are computed with `with`, a workspace of
// the request's statistics, when given.
arma::mat data_statistics(const arma::mat& X, const lagged_request& request, host& rng,
                          arma::vec* windows = nullptr, set_statistics* with = nullptr);

// Surrogate set by surrogate set: the set's own draws (draws_per_set of the source), then its
// statistics of the surrogate items, which draw only for ties and are handed to store(set, values)
// (items x statistics, column-major, then the window statistics, then under record_refinement
// every series' rounds and every series' discrepancy), from any thread, once per set. Where no
// column of the series the sets are made from (X, or filled) ties (nor holds a NaN), nothing but
// the sets' draws is drawn and the sets are made on up to rng.threads() threads (draw_then_make),
// with results and draws that do not depend on the number of threads. `data`, when given, is
// called once with a host and possibly a statistics workspace (data_statistics' `with`): on
// several threads without gaps on R's thread while the others make the first sets, otherwise
// before anything else is drawn.
using set_store = std::function<void(arma::uword, const double*)>;
using data_job = std::function<void(host&, set_statistics*)>;
void surrogate_statistics(const arma::mat& X, const lagged_request& request, host& rng,
                          const set_store& store, const data_job& data = nullptr);

// Both, as the R face reads them: the data's statistics (surrogate_statistics' `data`) and the
// surrogates'.
lagged_result lagged_analysis(const arma::mat& X, const lagged_request& request, host& rng);

}  // namespace morva

#endif
