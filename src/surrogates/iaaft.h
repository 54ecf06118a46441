// Univariate IAAFT surrogates: a reordering of a series' values whose amplitude spectrum comes
// close to the series' own.
#ifndef MORVA_SURROGATES_IAAFT_H
#define MORVA_SURROGATES_IAAFT_H

#include "core/arma.h"
#include "core/host.h"

namespace morva {

// Draws one surrogate into `surrogate` (n elements, overwritten only once its final remap has
// succeeded). Makes exactly n draws, one phase per bin in bin order, before any other work; then
// refines for at most max_iter iterations (none when max_iter <= 0).
void generate_single_iaaft_worker(const arma::vec& sorted_values,
                                  const arma::vec& target_amplitudes, arma::vec& surrogate,
                                  int max_iter, host& rng);

// n_surr surrogates of x as the columns of an n x n_surr matrix, drawn one after another. A
// negative n_surr is refused before any allocation or draw.
arma::mat surrogate_iaaft(const arma::vec& x, int n_surr, int max_iter, host& rng);

}  // namespace morva

#endif
