#ifndef MORVA_SURROGATES_MIAAFT_H
#define MORVA_SURROGATES_MIAAFT_H

#include "core/arma.h"
#include "core/host.h"

namespace morva {

// One multivariate IAAFT surrogate of X (n x k) into out (already n x k): every column starts from
// the same shared phases, is refined with its own amplitudes and values, and all columns stop
// together on one convergence test over the whole matrix. Its only draws are the shared phases.
void generate_single_miaaft(const arma::mat& X, arma::mat& out, int max_iter, host& rng);

}  // namespace morva

#endif
