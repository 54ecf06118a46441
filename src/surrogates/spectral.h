// The operations every surrogate is built from. Transforms have the series' own length n (no
// padding); the forward transform is unnormalised, the inverse carries the factor 1/n.
#ifndef MORVA_SURROGATES_SPECTRAL_H
#define MORVA_SURROGATES_SPECTRAL_H

#include "core/arma.h"
#include "surrogates/spectral_plan.h"

namespace morva {

// The values of x in ascending order, duplicates kept. Unlike arma::sort it accepts NaN (placed
// last), so that a NaN in a series surfaces later, in the first remap, as its nan_in_order.
arma::vec sorted_values(const arma::vec& x);

// |X_k| of the forward transform of x * transform_scale(x), bin by bin: of x itself unless its
// magnitudes are so large that a transform could overflow.
arma::vec amplitude_spectrum(const arma::vec& x);

// atan2(Im X_k, Re X_k) of the forward transform of s, bin by bin.
arma::vec phase_spectrum(const arma::vec& s);

// Re of the inverse transform of amplitudes * exp(i * phases), bins used exactly as given.
arma::vec synthesize_from_phases(const arma::vec& amplitudes, const arma::vec& phases);

// The largest |x_i| of n values, NaN passed over (0 for none).
double largest_magnitude(const double* x, arma::uword n);

// The power of two by which a series of length n whose largest magnitude is `largest` is scaled
// before the refinement transforms it, so that no transform of it or of its iterates overflows:
// exactly 1 (the arithmetic untouched) unless largest * n^2 is beyond 2^1000 (about 1e301), and
// for a non-finite largest. Scaling by a power of two is exact short of the subnormal range, and
// the rank-order remap gives back the series' own values, so a scaled refinement makes the
// surrogates the unscaled one would have made wherever that one could.
double transform_scale(double largest, arma::uword n);

// The same operations through a plan of the series' length, made once per call and reused, into
// buffers the caller owns (resized to n if they differ). Under FFTW their results differ from the
// operations above only by rounding; under the Armadillo engine they are the operations above.
void amplitude_spectrum(const arma::vec& x, spectral_plan& plan, arma::vec& amplitudes);
void phase_spectrum(const arma::vec& s, spectral_plan& plan, arma::vec& phases);
void synthesize_from_phases(const arma::vec& amplitudes, const arma::vec& phases,
                            spectral_plan& plan, arma::vec& y);

// synthesize_from_phases in two steps, for series that share their phases: exp(i * phases),
// computed once, then each series' synthesis from it.
void rotations_of(const arma::vec& phases, arma::cx_vec& rotations);
void synthesize_from_rotations(const arma::vec& amplitudes, const arma::cx_vec& rotations,
                               spectral_plan& plan, arma::vec& y);

// synthesize_from_phases(amplitudes, phase_spectrum(remapped)): one refinement step of IAAFT.
// Under FFTW the phases of a real series are odd in the bin, so only bins 0..n/2 are computed.
void adjust_amplitudes(const arma::vec& remapped, const arma::vec& amplitudes, spectral_plan& plan,
                       arma::vec& y);

}  // namespace morva

#endif
