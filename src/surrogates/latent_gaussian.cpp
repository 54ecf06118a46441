/*
 * Builds a latent Gaussian model of a series once, then makes surrogates from it. The model's
 * constructor takes circular autocorrelations through the step function's inversion, a taper and a
 * spectrum repair to one amplitude per bin. Each surrogate joins those amplitudes to its own
 * phases, ranks the resulting Gaussian series and hands out the data's values by rank. Transforms
 * share the plan's spectrum buffer, so its bins must be used before the next one runs.
 */
#include "surrogates/latent_gaussian.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "surrogates/spectral.h"
#include "surrogates/step_correlation.h"

namespace morva {

double latent_window(arma::uword n) {
  return 2.0 * std::sqrt(static_cast<double>(n));
}

double parzen_weight(double u) {
  // The two pieces meet at u = 0.5, where both give 0.25, so the weight falls from 1 to 0 without
  // a jump.
  if (u <= 0.5) return 1.0 - 6.0 * u * u * (1.0 - u);
  if (u < 1.0) return 2.0 * (1.0 - u) * (1.0 - u) * (1.0 - u);
  return 0.0;
}

arma::vec circular_autocorrelations(const arma::vec& x, spectral_plan& plan) {
  const arma::uword n = x.n_elem;
  // Scaled by a power of two (exact) to magnitudes near 1, so that no square overflows; the
  // correlations do not depend on the scale.
  arma::vec centred = x - arma::mean(x);
  int exponent = 0;
  std::frexp(largest_magnitude(centred.memptr(), n), &exponent);
  for (double& v : centred) v = std::ldexp(v, -exponent);
  plan.forward(centred.memptr());
  std::complex<double>* bins = plan.spectrum();
  // The inverse transform of the squared magnitudes gives the circular autocovariances, up to a
  // constant factor that dividing by sums[0] removes.
  for (arma::uword k = 0; k < plan.bins(); ++k) bins[k] = std::norm(bins[k]);
  arma::vec sums(n);
  plan.inverse(sums.memptr());
  arma::vec r(n / 2 + 1, arma::fill::zeros);
  r[0] = 1.0;
  if (sums[0] > 0.0) {
    for (arma::uword h = 1; h < r.n_elem; ++h) r[h] = sums[h] / sums[0];
  }
  return r;
}

arma::vec repaired_spectrum(const arma::vec& correlations, spectral_plan& plan) {
  const arma::uword n = plan.length();
  arma::vec sequence(n);
  // Lags past n / 2 read their mirror image: at n = 5, h = 3 and 4 take correlations[2] and [1].
  // This symmetry makes the spectrum real.
  for (arma::uword h = 0; h < n; ++h) sequence[h] = correlations[std::min(h, n - h)];
  plan.forward(sequence.memptr());
  arma::vec spectrum(plan.bins());
  double total = 0.0;
  for (arma::uword k = 0; k < plan.bins(); ++k) {
    spectrum[k] = std::max(plan.spectrum()[k].real(), latent_spectrum_floor);
    // Bins 1..(n-1)/2 stand for their mirror images too.
    total += (k == 0 || 2 * k == n) ? spectrum[k] : 2.0 * spectrum[k];
  }
  return spectrum * (static_cast<double>(n) / total);
}

latent_model::latent_model(const arma::vec& x, spectral_plan& plan, arma::uword lags,
                           host& interrupts)
    : sorted(sorted_values(x)) {
  const step_correlation step =
      step_correlation::of_sorted_values(sorted.memptr(), sorted.n_elem, &interrupts);
  // A constant series has no spread to divide by. Returning here leaves matched_lags at 0, so
  // match_lag_profile exits at once.
  if (!step.varies()) {
    amplitudes.ones(plan.bins());
    standard.zeros(sorted.n_elem);
    return;
  }
  arma::vec latent = circular_autocorrelations(x, plan);
  const double window = latent_window(x.n_elem);
  for (arma::uword h = 1; h < latent.n_elem; ++h) {
    const double weight = parzen_weight(static_cast<double>(h) / window);
    // At n = 100 the window is 20 lags wide, so from lag 20 on the weight is 0 and the inversion
    // is skipped.
    latent[h] = weight == 0.0 ? 0.0 : weight * step.latent_correlation(latent[h], &interrupts);
  }
  amplitudes = arma::sqrt(repaired_spectrum(latent, plan));
  // Standardised after scaling by a power of two (exact) to magnitudes near 1, so that huge values'
  // squares stay finite.
  const double middle = sorted[sorted.n_elem / 2];
  int exponent = 0;
  std::frexp(std::max(std::fabs(sorted.front() - middle), std::fabs(sorted.back() - middle)),
             &exponent);
  const auto scaled = [&](const arma::vec& v) {
    arma::vec out(v.n_elem);
    for (arma::uword t = 0; t < v.n_elem; ++t) out[t] = std::ldexp(v[t] - middle, -exponent);
    return out;
  };
  standard = scaled(sorted);
  const double mean = arma::mean(standard);
  const double spread = arma::stddev(standard);
  standard = (standard - mean) / spread;
  // x gets the same shift, scale, mean and spread as the sorted values, so its profile is
  // comparable with those of their rearrangements.
  const arma::vec z = (scaled(x) - mean) / spread;
  matched_lags = std::min<arma::uword>(lags, x.n_elem > 0 ? x.n_elem - 1 : 0);
  target = lag_profile_of(z.memptr(), z.n_elem, matched_lags);
}

arma::uword latent_draw_count(arma::uword n) {
  return n / 2;
}

void draw_latent_phases(arma::uword n, host& rng, double* phases) {
  for (arma::uword k = 0; k < latent_draw_count(n); ++k) {
    phases[k] = rng.runif(0.0, 6.283185307179586);
  }
}

latent_workspace::latent_workspace(arma::uword n) : plan(n), gaussian(n), order(n), standard(n) {}

void make_latent_surrogate(const latent_model& model, const double* phases, latent_workspace& work,
                           double* out) {
  const arma::uword n = model.sorted.n_elem;
  std::complex<double>* bins = work.plan.spectrum();
  bins[0] = 0.0;
  for (arma::uword k = 1; k < work.plan.bins(); ++k) {
    const double amplitude = model.amplitudes[k];
    // Phase k - 1 belongs to bin k: at n = 8, phases 0 to 3 serve bins 1 to 4. Bin 4 is its own
    // mirror image, so a real series needs it real.
    bins[k] = 2 * k == n ? std::complex<double>(amplitude * std::cos(phases[k - 1]), 0.0)
                         : std::polar(amplitude, phases[k - 1]);
  }
  work.plan.inverse(work.gaussian.memptr());
  stable_order(work.gaussian.memptr(), n, work.order.data(), work.scratch);
  // Filling both arrays through one order leaves the standardised values ascending along it, as
  // match_lag_profile requires.
  for (arma::uword k = 0; k < n; ++k) {
    out[work.order[k]] = model.sorted[k];
    work.standard[work.order[k]] = model.standard[k];
  }
  match_lag_profile(model.target, model.matched_lags, work.standard.memptr(), out,
                    work.order.data(), n);
}

}  // namespace morva
