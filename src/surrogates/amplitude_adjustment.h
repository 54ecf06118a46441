// The step of an IAAFT round between its two transforms: every bin of a half spectrum given the
// target amplitude while it keeps its phase.
#ifndef MORVA_SURROGATES_AMPLITUDE_ADJUSTMENT_H
#define MORVA_SURROGATES_AMPLITUDE_ADJUSTMENT_H

#include <complex>

#include "core/arma.h"

namespace morva {

// Bins 0 .. bins - 1 of X, the half spectrum of a real series of amplitudes.n_elem values, each
// set to a e^{i theta}: theta its own phase, a the mean of the target amplitudes of bins k and
// n - k (the amplitude of the Hermitian part). a e^{i theta} is a X / |X|, without the arc
// tangent, sine and cosine, wherever |X|^2, a and a / |X| are normal finite numbers; zero,
// subnormal and non-finite bins, and a tiny bin that is to take a huge amplitude, keep atan2's
// conventions.
void take_target_amplitudes(std::complex<double>* X, arma::uword bins, const arma::vec& amplitudes);

}  // namespace morva

#endif
