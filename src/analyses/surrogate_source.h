// Sets of surrogate series of a multivariate series X (n x k), one set per surrogate, each made in
// two steps: its draws, taken on the calling thread in a fixed order, then the series computed from
// them, which draws nothing and so can run on any thread.
#ifndef MORVA_ANALYSES_SURROGATE_SOURCE_H
#define MORVA_ANALYSES_SURROGATE_SOURCE_H

#include <memory>
#include <vector>

#include "core/arma.h"
#include "core/host.h"
#include "surrogates/iaaft.h"
#include "surrogates/latent_gaussian.h"
#include "surrogates/miaaft.h"

namespace morva {

enum class null_kind {
  // Every column gets a univariate surrogate with phases of its own: each series keeps its values
  // and its autocorrelation, and nothing links the series. A column marked latent gets a
  // latent-Gaussian surrogate (surrogates/latent_gaussian.h), the others IAAFT surrogates.
  independent,
  // All columns start from the same random phases (multivariate IAAFT): the null of the registered
  // matrix and cross-correlation routines.
  shared_phases,
  // Every column is a random permutation of its own values: no serial dependence at all.
  permutation,
};

class surrogate_source {
 public:
  // latent: empty, or one flag per column of X (independent surrogates only); a latent column's
  // surrogates match its short-lag structure at lags 1..matched_lags (latent_gaussian.h). Built on
  // the calling thread, whose host looks for an interrupt during the latent columns' set-up.
  surrogate_source(const arma::mat& X, null_kind kind, const refinement_rule& refinement, host& rng,
                   const std::vector<bool>& latent = {}, arma::uword matched_lags = 0);
  ~surrogate_source();

  // How many values one set draws: per column n (one phase per bin) for an IAAFT surrogate and
  // n / 2 for a latent-Gaussian one under independent surrogates, the shared phases' (n - 1) / 2
  // for shared phases, n - 1 per column for permutations (the shuffle of shuffle_index_range).
  arma::uword draws_per_set() const;

  // The draws of one set, in the order the set uses them: column by column.
  void draw(host& rng, double* draws) const;

  // What one thread needs to make sets.
  class workspace {
   public:
    workspace(const arma::mat& X, null_kind kind, bool any_latent);

    std::unique_ptr<iaaft_workspace> refinement;
    std::unique_ptr<latent_workspace> latent;
    std::unique_ptr<miaaft_workspace> shared;
    std::vector<std::vector<arma::uword>> last_orders;
    arma::uvec permutation;

    // The buffers its IAAFT remaps order with, or null: free for other orders between two sets.
    order_scratch* remap_scratch() { return refinement ? &refinement->order.scratch : nullptr; }
  };
  std::unique_ptr<workspace> make_workspace() const;

  // One set from its draws into out (n x k). earlier[j] is set to the order column j's values were
  // last assigned in (valid until the workspace makes the next set), or to null where there is
  // none. With records, k of them, each refined column's record there (the others' rounds -1).
  void make(const double* draws, workspace& work, arma::mat& out, host& rng,
            std::vector<const std::vector<arma::uword>*>& earlier,
            refinement_record* records = nullptr) const;

 private:
  const arma::mat& X_;
  null_kind kind_;
  refinement_rule refinement_;
  arma::mat sorted_;      // every IAAFT column's values in ascending order
  arma::mat amplitudes_;  // every IAAFT column's amplitude spectrum (independent surrogates)
  std::vector<std::unique_ptr<latent_model>> models_;  // every latent column's model
  std::vector<bool> latent_;                           // one flag per column
  std::vector<arma::uword> offsets_;  // where each column's draws start in a set's (independent)
};

}  // namespace morva

#endif
