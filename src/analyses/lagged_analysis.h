// The lagged xi analyses of the R face: statistics of chosen lag pairs of a multivariate series and
// of each of its surrogate sets, for the values and (on request) their magnitudes.
#ifndef MORVA_ANALYSES_LAGGED_ANALYSIS_H
#define MORVA_ANALYSES_LAGGED_ANALYSIS_H

#include <vector>

#include "analyses/surrogate_source.h"
#include "core/arma.h"
#include "core/host.h"
#include "xi/xi_settings.h"

namespace morva {

// The statistic of (series lead at t, series follow at t + lag); group numbers the maximum it
// enters among a surrogate's group maxima.
struct lag_item {
  arma::uword lead;
  arma::uword follow;
  arma::uword lag;
  arma::uword group;
};

struct lagged_request {
  std::vector<lag_item> empirical;   // statistics of the data
  std::vector<lag_item> surrogates;  // statistics of every surrogate set
  arma::uword groups = 0;            // how many group maxima each surrogate set has
  bool keep_every_statistic = true;  // besides the group maxima
  bool magnitudes = true;            // a second family of statistics on the magnitudes
  tie_rule ties = tie_rule::chatterjee;
  // The neighbour counts every statistic is computed at, ascending: each lag pair gives one
  // statistic per family and count.
  std::vector<arma::uword> scales{1};
  null_kind null = null_kind::independent;
  std::vector<bool> latent;  // with independent surrogates: the columns given latent-Gaussian ones
  int n_surr = 0;
  int max_iter = 100;
};

// A "statistic" column below is a family and a neighbour count: column f * scales + s holds family
// f at scales[s].
struct lagged_result {
  arma::mat empirical;  // empirical items x statistics
  arma::cube every;     // surrogate items x statistics x n_surr (empty unless kept)
  arma::cube maxima;    // groups x statistics x n_surr: NA where a group has no defined statistic
};

// The draws, in this order: the data's statistics (values family, items in order, then magnitudes
// family; every neighbour count of a pair from one ordering), then surrogate set by surrogate set:
// the set's own draws (draws_per_set of the source), then its statistics in the same order.
// Statistics draw only for ties (see lag_pair_statistic); where no column ties, nothing but the
// sets' draws is drawn, and the sets are made on up to rng.threads() threads: a batch of sets has
// its draws taken in order on the calling thread, then the batch is shared among the threads, each
// set made exactly as alone. Results and draws do not depend on the number of threads. Progress is
// reported in surrogate sets after every batch.
lagged_result lagged_analysis(const arma::mat& X, const lagged_request& request, host& rng);

}  // namespace morva

#endif
