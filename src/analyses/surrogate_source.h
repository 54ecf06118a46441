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
#include "surrogates/miaaft.h"

namespace morva {

enum class null_kind {
  // Every column gets a univariate IAAFT surrogate with phases of its own: each series keeps its
  // values and its autocorrelation, and nothing links the series.
  independent,
  // All columns start from the same random phases (multivariate IAAFT): the null of the registered
  // matrix and cross-correlation routines.
  shared_phases,
  // Every column is a random permutation of its own values: no serial dependence at all.
  permutation,
};

class surrogate_source {
 public:
  surrogate_source(const arma::mat& X, null_kind kind, int max_iter);
  ~surrogate_source();

  // How many values one set draws: n per column (one phase per bin) for independent IAAFT
  // surrogates, the shared phases' (n - 1) / 2 for shared phases, n - 1 per column for
  // permutations (the shuffle of shuffle_index_range).
  arma::uword draws_per_set() const;

  // The draws of one set, in the order the set uses them: column by column.
  void draw(host& rng, double* draws) const;

  // What one thread needs to make sets.
  class workspace {
   public:
    workspace(const arma::mat& X, null_kind kind);

    std::unique_ptr<iaaft_workspace> refinement;
    std::unique_ptr<miaaft_workspace> shared;
    std::vector<std::vector<arma::uword>> last_orders;
    arma::vec column;
    arma::vec phases;
    arma::uvec permutation;
  };
  std::unique_ptr<workspace> make_workspace() const;

  // One set from its draws into out (n x k). earlier[j] is set to the order column j's values were
  // last assigned in (valid until the workspace makes the next set), or to null where there is
  // none.
  void make(const double* draws, workspace& work, arma::mat& out, host& rng,
            std::vector<const std::vector<arma::uword>*>& earlier) const;

 private:
  const arma::mat& X_;
  null_kind kind_;
  int max_iter_;
  arma::mat sorted_;      // every column's values in ascending order (IAAFT kinds)
  arma::mat amplitudes_;  // every column's amplitude spectrum (independent IAAFT)
};

}  // namespace morva

#endif
