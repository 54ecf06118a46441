#ifndef MORVA_SURROGATES_SHARED_PHASES_H
#define MORVA_SURROGATES_SHARED_PHASES_H

#include "core/arma.h"
#include "core/host.h"

namespace morva {

// An odd-symmetric phase vector of length n: bin 0 (and the Nyquist bin of an even n) is 0, bins
// 1..(n-1)/2 are drawn from U(0, 2 pi) in increasing order and bin n - i is minus bin i.
// (n - 1) / 2 draws for n >= 3, none otherwise.
arma::vec generate_shared_random_phases(int n, host& rng);

}  // namespace morva

#endif
