#ifndef MORVA_SURROGATES_SHARED_PHASES_H
#define MORVA_SURROGATES_SHARED_PHASES_H

#include "core/arma.h"
#include "core/host.h"

namespace morva {

// An odd-symmetric phase vector of length n: bin 0 (and the Nyquist bin of an even n) is 0, bins
// 1..(n-1)/2 are drawn from U(0, 2 pi) in increasing order and bin n - i is minus bin i.
// (n - 1) / 2 draws for n >= 3, none otherwise.
arma::vec generate_shared_random_phases(int n, host& rng);

// The same in two steps, for callers that draw on one thread and refine on another: the draws
// (shared_phase_draws(n) of them, in bin order), then the phase vector laid out from them.
arma::uword shared_phase_draws(arma::uword n);
void draw_shared_phases(arma::uword n, host& rng, double* draws);
arma::vec shared_phases_from(arma::uword n, const double* draws);

}  // namespace morva

#endif
