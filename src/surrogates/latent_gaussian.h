// Latent-Gaussian surrogates of a series with few distinct values (binary, ordinal, counts): a
// stationary Gaussian series whose image under the data's own step function has the data's
// autocorrelation, mapped onto the data's values by rank.
//
// Per series, once: the step function puts a threshold at qnorm of each level's cumulative
// frequency; each circular sample autocorrelation of the data is inverted exactly to the latent
// correlation whose image it is (step_correlation), up to the lag where a Parzen lag window of
// width latent_window(n) ends, and weighted by that window; the latent correlations are turned into
// a spectrum, clipped at a small positive floor where sampling noise made it negative (the inverted
// sequence need not be positive definite), and scaled to unit variance. Per surrogate: phase
// randomisation of that spectrum, its k-th smallest value given the data's k-th smallest value, and
// its short-lag structure brought to the data's by exchanges of values (lag_matching.h).
//
// Measured on tuning series that the study does not report (n = 300, 99 surrogates, 60 to 100
// series a setting, before the exchanges): without the window, the sampling noise of the inverted
// correlations at long lags, clipped, leaves persistent binary series' and peaked spectra's
// surrogates unlike the data (binary AR(1) 0.95: 0.48 rejected at 5 %; binary AR(2) 1.6 -0.8:
// 1.0); a window of 2 sqrt(n) lags held both (0.04, 0.13), a narrower one (1.5 sqrt(n)) biased the
// short lags of persistent series, a wider one (3 sqrt(n)) let more noise in. Gaussian amplitudes
// in place of the fixed ones cost a fifth of the power. What the exchanges changed, and the ways of
// matching that were tried before them: bench/studies/results/latent-tuning.md.
#ifndef MORVA_SURROGATES_LATENT_GAUSSIAN_H
#define MORVA_SURROGATES_LATENT_GAUSSIAN_H

#include <vector>

#include "core/arma.h"
#include "core/host.h"
#include "core/stable_order.h"
#include "surrogates/lag_matching.h"
#include "surrogates/spectral_plan.h"

namespace morva {

// The latent spectrum's floor, relative to its mean.
constexpr double latent_spectrum_floor = 1e-3;

// The width, in lags, of the Parzen lag window on the latent correlations of a series of length n,
// and the window's weight at lag h = u * width.
double latent_window(arma::uword n);
double parzen_weight(double u);

// The circular sample autocorrelations of x at lags 0..n/2 (n = x's length, at least 1; all 0
// after lag 0 for a constant x).
arma::vec circular_autocorrelations(const arma::vec& x, spectral_plan& plan);

// The spectrum, bins 0..n/2, of the circular sequence with correlations[h] at lags h and n - h
// (h = 0..n/2, correlations[0] = 1), clipped at latent_spectrum_floor and scaled so that its mean
// over all n bins is 1 (unit variance). A valid correlation sequence keeps its spectrum, up to the
// floor.
arma::vec repaired_spectrum(const arma::vec& correlations, spectral_plan& plan);

// What the latent surrogates of one series x (length n) are made from, found once: its values
// ascending, their standardised copies, the amplitudes (square roots of the repaired latent
// spectrum, bins 0..n/2; flat for a constant series, whose surrogates are the constant anyway), and
// the profile of x at lags 1..matched_lags that every surrogate is brought to (lag_matching.h).
// Finding them takes seconds at hundreds of distinct values (the work grows with the square of
// their number), and interrupts looks for an interrupt throughout.
struct latent_model {
  latent_model(const arma::vec& x, spectral_plan& plan, arma::uword matched_lags, host& interrupts);

  arma::vec sorted;
  arma::vec standard;
  arma::vec amplitudes;
  arma::uword matched_lags = 0;
  lag_profile target;
};

// The draws of one surrogate of length n: n / 2 phases, U(0, 2 pi), for bins 1..n/2 in order.
arma::uword latent_draw_count(arma::uword n);
void draw_latent_phases(arma::uword n, host& rng, double* phases);

// What making surrogates of length n works in, made once and reused.
struct latent_workspace {
  explicit latent_workspace(arma::uword n);

  spectral_plan plan;
  arma::vec gaussian;
  std::vector<arma::uword> order;  // the positions in ascending order of their values
  arma::vec standard;              // the surrogate's standardised values
  order_scratch scratch;
};

// One surrogate into out (n values) from its phases: the Gaussian series of the model's amplitudes
// and the phases (bin 0 empty; at an even n the last bin's amplitude times the cosine of its
// phase), whose k-th smallest value is replaced by sorted[k], then matched to the model's profile.
// Draws nothing.
void make_latent_surrogate(const latent_model& model, const double* phases, latent_workspace& work,
                           double* out);

}  // namespace morva

#endif
