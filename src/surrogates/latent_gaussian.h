// Latent-Gaussian surrogates of a series with few distinct values (binary, ordinal, counts): a
// stationary Gaussian series whose image under the data's own step function has the data's
// autocorrelation, mapped onto the data's values by rank.
//
// Per series, once: the step function puts a threshold at qnorm of each level's cumulative
// frequency; each circular sample autocorrelation of the data (lags 1 to n/2) is inverted exactly
// to the latent correlation whose image it is (step_correlation); the latent correlations are
// turned into a spectrum, clipped at a small positive floor where sampling noise made it negative
// (the inverted sequence need not be positive definite), and scaled to unit variance. Per
// surrogate: Gaussian phase randomisation of that spectrum, its k-th smallest value given the
// data's k-th smallest value.
#ifndef MORVA_SURROGATES_LATENT_GAUSSIAN_H
#define MORVA_SURROGATES_LATENT_GAUSSIAN_H

#include <vector>

#include "core/arma.h"
#include "core/host.h"
#include "core/stable_order.h"
#include "surrogates/spectral_plan.h"

namespace morva {

// The latent spectrum's floor, relative to its mean.
constexpr double latent_spectrum_floor = 1e-3;

// The circular sample autocorrelations of x at lags 0..n/2 (n = x's length, at least 1; all 0
// after lag 0 for a constant x).
arma::vec circular_autocorrelations(const arma::vec& x, spectral_plan& plan);

// The spectrum, bins 0..n/2, of the circular sequence with correlations[h] at lags h and n - h
// (h = 0..n/2, correlations[0] = 1), clipped at latent_spectrum_floor and scaled so that its mean
// over all n bins is 1 (unit variance). A valid correlation sequence keeps its spectrum, up to the
// floor.
arma::vec repaired_spectrum(const arma::vec& correlations, spectral_plan& plan);

// The amplitudes (square roots of the repaired latent spectrum, bins 0..n/2) behind the values x
// of length n. The data's own level frequencies give the step function. A constant series gets a
// flat spectrum (its surrogates are the constant anyway).
arma::vec latent_amplitudes(const arma::vec& x, spectral_plan& plan);

// The draws of one surrogate of length n: n / 2 phases, U(0, 2 pi), for bins 1..n/2 in order.
arma::uword latent_draw_count(arma::uword n);
void draw_latent_phases(arma::uword n, host& rng, double* phases);

// What making surrogates of length n works in, made once and reused.
struct latent_workspace {
  explicit latent_workspace(arma::uword n);

  spectral_plan plan;
  arma::vec gaussian;
  std::vector<arma::uword> order;  // the positions in the order they were given their values
  order_scratch scratch;
};

// One surrogate into out (n values) from its phases: the Gaussian series of the given amplitudes
// and phases (bin 0 empty; at an even n the last bin's amplitude times the cosine of its phase),
// whose k-th smallest value is replaced by sorted[k]. Draws nothing.
void make_latent_surrogate(const arma::vec& sorted, const arma::vec& amplitudes,
                           const double* phases, latent_workspace& work, double* out);

}  // namespace morva

#endif
