// How a step function changes the correlation of a Gaussian pair: for a standard bivariate normal
// pair (Z1, Z2) of correlation rho and a nondecreasing step function g, the correlation of
// (g(Z1), g(Z2)) as a function of rho, and its inverse. Binary, ordinal and count series are such
// images of a latent Gaussian process, and the inverse tells the latent correlation behind each of
// their sample autocorrelations.
//
// Every evaluation sums over all pairs of thresholds, so the work grows with the square of their
// number. The constructors and latent_correlation, given a host (not null), let it look for an
// interrupt once per threshold within each such sum: microseconds apart at any number of levels.
#ifndef MORVA_SURROGATES_STEP_CORRELATION_H
#define MORVA_SURROGATES_STEP_CORRELATION_H

#include <vector>

#include "core/host.h"

namespace morva {

// The standard normal distribution function and its inverse (p strictly between 0 and 1).
double normal_cdf(double x);
double normal_quantile(double p);

class step_correlation {
 public:
  // g rises by steps[a] > 0 where its argument crosses thresholds[a] (finite, ascending). Each
  // rise adds steps[a] * 1{Z > thresholds[a]} to g, so the covariance of the images is
  //   sum over a, b of steps[a] steps[b] (Phi2(t_a, t_b; rho) - Phi(t_a) Phi(t_b)),
  // and each bracket is Sheppard's integral of the bivariate normal density from 0 to rho, taken
  // over the angle asin(rho), on which it is smooth up to rho = +-1.
  step_correlation(std::vector<double> thresholds, std::vector<double> steps,
                   host* interrupts = nullptr);

  // The thresholds and steps of the step function that maps a standard normal variable onto the
  // distribution of the given values (sorted ascending): a threshold at qnorm of each level's
  // cumulative relative frequency, a step of the gap to the next level.
  static step_correlation of_sorted_values(const double* sorted, unsigned long n,
                                           host* interrupts = nullptr);

  // Whether g takes at least two values (else no correlation is defined).
  bool varies() const { return !steps_.empty(); }

  // corr(g(Z1), g(Z2)) at latent correlation rho in [-1, 1].
  double correlation(double rho) const;

  // The latent correlation in [-1, 1] whose image has correlation r: the root of correlation() by
  // a safeguarded Newton iteration on the angle, to about 1e-13; -1 or 1 where r lies beyond the
  // correlations the step function can reach.
  double latent_correlation(double r, host* interrupts = nullptr) const;

 private:
  double covariance_at_angle(double theta, host* interrupts) const;  // at rho = sin(theta)
  double density_at_angle(double theta, host* interrupts) const;     // its derivative in theta
  double covariance_at_limit(bool positive, host* interrupts) const;

  std::vector<double> thresholds_;
  std::vector<double> steps_;
  double variance_ = 0.0;
  double lowest_ = 0.0;  // the correlation at rho = -1
};

}  // namespace morva

#endif
