// The operations every surrogate is built from. Transforms have the series' own length n (no
// padding); the forward transform is unnormalised, the inverse carries the factor 1/n.
#ifndef MORVA_SURROGATES_SPECTRAL_H
#define MORVA_SURROGATES_SPECTRAL_H

#include "core/arma.h"

namespace morva {

// The values of x in ascending order, duplicates kept. Unlike arma::sort it accepts NaN (placed
// last), so that a NaN in a series surfaces later, in the first remap, with the remap's message.
arma::vec sorted_values(const arma::vec& x);

// |X_k| of the forward transform of x, bin by bin.
arma::vec amplitude_spectrum(const arma::vec& x);

// atan2(Im X_k, Re X_k) of the forward transform of s, bin by bin.
arma::vec phase_spectrum(const arma::vec& s);

// Re of the inverse transform of amplitudes * exp(i * phases), bins used exactly as given.
arma::vec synthesize_from_phases(const arma::vec& amplitudes, const arma::vec& phases);

// The values of sorted_values arranged in the rank order of order_source (ties by position).
// A NaN in order_source fails with "sort_index(): detected NaN".
arma::vec rank_order_remap(const arma::vec& order_source, const arma::vec& sorted_values);

}  // namespace morva

#endif
