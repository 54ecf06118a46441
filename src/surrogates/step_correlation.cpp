/*
 * Turns the correlation of a Gaussian pair into that of its step-function images, and back. The
 * constructor rescales the steps, then takes the covariance at rho = 1, which is the variance, and
 * at rho = -1 in closed form. In between, the covariance is a panel-by-panel Gauss-Legendre
 * integral of density_at_angle from angle 0 to asin(rho). latent_correlation solves for that
 * angle, with the same density as its Newton slope. The quadrature rule and the panel ends are
 * built on first use and shared by all objects.
 */
#include "surrogates/step_correlation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace morva {

namespace {

constexpr double half_pi = 1.5707963267948966;
constexpr double two_pi = 6.283185307179586;

constexpr int nodes_per_panel = 10;

// Gauss-Legendre nodes and weights on [-1, 1], found once by Newton's method on the Legendre
// polynomial, so that the quadrature owes nothing to hand-copied constants.
struct gauss_legendre {
  std::array<double, nodes_per_panel> node{};
  std::array<double, nodes_per_panel> weight{};
  gauss_legendre() {
    const int m = nodes_per_panel;
    for (int i = 0; i < m; ++i) {
      // A starting guess near the i-th root, counted down from 1: i = 0 gives cos(0.2244) = 0.975,
      // and the root is 0.974.
      double x = std::cos(3.141592653589793 * (i + 0.75) / (m + 0.5));
      double derivative = 1.0;
      for (int step = 0; step < 100; ++step) {
        double p0 = 1.0;
        double p1 = x;
        // The three-term recurrence leaves P_m(x) in p1 and P_{m-1}(x) in p0, which the derivative
        // formula below needs.
        for (int k = 2; k <= m; ++k) {
          const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        derivative = m * (x * p1 - p0) / (x * x - 1.0);
        const double dx = p1 / derivative;
        x -= dx;
        if (std::fabs(dx) < 1e-16) break;
      }
      node[i] = x;
      weight[i] = 2.0 / ((1.0 - x * x) * derivative * derivative);
    }
  }
};

const gauss_legendre& rule() {
  static const gauss_legendre gl;
  return gl;
}

// Panel ends on [0, pi/2): even panels, then panels halving towards pi/2, where the integrand of a
// pair of distinct thresholds falls off ever faster.
const std::vector<double>& panel_ends() {
  static const std::vector<double> ends = [] {
    std::vector<double> e;
    // Ends 0.125 to 1.25, then pi/2 - 0.25, pi/2 - 0.125 and so on. The last stays about 4.5e-13
    // short of pi/2, where cos(theta) would vanish.
    for (double u = 0.125; u < half_pi - 0.25; u += 0.125) e.push_back(u);
    for (int k = 0; k < 40; ++k) e.push_back(half_pi - 0.25 * std::ldexp(1.0, -k));
    return e;
  }();
  return ends;
}

}  // namespace

double normal_cdf(double x) {
  // erfc keeps the relative accuracy of the lower tail, which 1 minus an upper probability would
  // lose.
  return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

double normal_quantile(double p) {
  // Written as a negation so that NaN is refused too.
  if (!(p > 0.0 && p < 1.0)) throw std::invalid_argument("normal_quantile: p must be in (0, 1)");
  double lo = -40.0;
  double hi = 40.0;
  double x = 0.0;
  for (int step = 0; step < 200; ++step) {
    const double f = normal_cdf(x) - p;
    if (f == 0.0) break;
    (f < 0.0 ? lo : hi) = x;
    const double density = std::exp(-0.5 * x * x) / std::sqrt(two_pi);
    double next = x - f / density;
    // Far out the density can underflow to zero and make next infinite or NaN; the negated test
    // then falls back to bisection.
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - x) <= 1e-15 * std::max(1.0, std::fabs(x))) break;
    x = next;
  }
  return x;
}

step_correlation::step_correlation(std::vector<double> thresholds, std::vector<double> steps,
                                   host* interrupts)
    : thresholds_(std::move(thresholds)), steps_(std::move(steps)) {
  if (thresholds_.size() != steps_.size()) {
    throw std::invalid_argument("step_correlation: one step per threshold");
  }
  if (!varies()) return;
  // Correlations do not depend on the steps' scale: a power of two (exact) keeps their products
  // from overflowing.
  int exponent = 0;
  // With a largest step of 12 = 0.75 * 2^4, every step is divided by 16, so the largest ends in
  // [0.5, 1).
  std::frexp(*std::max_element(steps_.begin(), steps_.end()), &exponent);
  for (double& step : steps_) step = std::ldexp(step, -exponent);
  variance_ = covariance_at_limit(true, interrupts);
  // Needs variance_ first. One threshold with 3/4 of the mass below it gives -0.0625 / 0.1875 =
  // -1/3.
  lowest_ = covariance_at_limit(false, interrupts) / variance_;
}

step_correlation step_correlation::of_sorted_values(const double* sorted, unsigned long n,
                                                    host* interrupts) {
  std::vector<double> thresholds;
  std::vector<double> steps;
  for (unsigned long i = 1; i < n; ++i) {
    // Ties add no threshold: 1, 1, 2, 5 gives thresholds at the quantiles of 0.5 and 0.75 with
    // steps 1 and 3. As 0 < i < n, the quantile's argument stays inside (0, 1).
    if (sorted[i] != sorted[i - 1]) {
      thresholds.push_back(normal_quantile(static_cast<double>(i) / static_cast<double>(n)));
      steps.push_back(sorted[i] - sorted[i - 1]);
    }
  }
  return step_correlation(std::move(thresholds), std::move(steps), interrupts);
}

// At rho = 1, 1{Z > a} 1{Z > b} = 1{Z > max(a, b)}; at rho = -1, it is 1{a < Z < -b}.
double step_correlation::covariance_at_limit(bool positive, host* interrupts) const {
  double sum = 0.0;
  for (std::size_t a = 0; a < thresholds_.size(); ++a) {
    if (interrupts != nullptr) interrupts->check_interrupt();
    for (std::size_t b = 0; b < thresholds_.size(); ++b) {
      const double pa = normal_cdf(thresholds_[a]);
      const double pb = normal_cdf(thresholds_[b]);
      const double joint = positive ? 1.0 - normal_cdf(std::max(thresholds_[a], thresholds_[b]))
                                    : std::max(0.0, 1.0 - pa - pb);
      sum += steps_[a] * steps_[b] * (joint - (1.0 - pa) * (1.0 - pb));
    }
  }
  return sum;
}

// The bivariate normal density at (t_a, t_b) times cos(theta), written so that it loses no
// accuracy as rho = sin(theta) nears 1 or -1.
double step_correlation::density_at_angle(double theta, host* interrupts) const {
  // The cos(theta) of d rho = cos(theta) d theta cancels the density's 1 / cos(theta), so c2
  // remains only in the exponent.
  const double s = std::sin(theta);
  const double c = std::cos(theta);
  const double c2 = c * c;
  double sum = 0.0;
  for (std::size_t a = 0; a < thresholds_.size(); ++a) {
    if (interrupts != nullptr) interrupts->check_interrupt();
    const double ta = thresholds_[a];
    for (std::size_t b = a; b < thresholds_.size(); ++b) {
      const double tb = thresholds_[b];
      // t_a^2 - 2 t_a t_b s + t_b^2 = (t_a -+ t_b)^2 +- 2 t_a t_b (1 -+ s).
      const double exponent = s >= 0.0 ? -(ta - tb) * (ta - tb) / (2.0 * c2) - ta * tb / (1.0 + s)
                                       : -(ta + tb) * (ta + tb) / (2.0 * c2) + ta * tb / (1.0 - s);
      const double term = steps_[a] * steps_[b] * std::exp(exponent);
      // The term is symmetric in a and b, so the loop visits b >= a and counts each unequal pair
      // twice.
      sum += a == b ? term : 2.0 * term;
    }
  }
  return sum / two_pi;
}

double step_correlation::covariance_at_angle(double theta, host* interrupts) const {
  const gauss_legendre& gl = rule();
  const double sign = theta < 0.0 ? -1.0 : 1.0;
  const double end = std::fabs(theta);
  double sum = 0.0;
  double from = 0.0;
  for (double to : panel_ends()) {
    // The last panel is cut at the angle: for 0.3 the panels are 0 to 0.125, to 0.25 and to 0.3.
    const double upper = std::min(to, end);
    const double half = 0.5 * (upper - from);
    const double mid = 0.5 * (upper + from);
    for (int i = 0; i < nodes_per_panel; ++i) {
      sum += half * gl.weight[i] * density_at_angle(sign * (mid + half * gl.node[i]), interrupts);
    }
    from = upper;
    if (upper >= end) break;
  }
  return sign * sum;
}

double step_correlation::correlation(double rho) const {
  if (!varies()) throw std::logic_error("step_correlation: a constant has no correlation");
  if (rho >= 1.0) return 1.0;
  if (rho <= -1.0) return lowest_;
  return covariance_at_angle(std::asin(rho), nullptr) / variance_;
}

double step_correlation::latent_correlation(double r, host* interrupts) const {
  if (!varies()) throw std::logic_error("step_correlation: a constant has no correlation");
  if (r >= 1.0) return 1.0;
  // Past these two tests r lies strictly between the end correlations, and as the density is
  // positive the correlation rises with the angle, so the bracket below holds one root.
  if (r <= lowest_) return -1.0;
  double lo = -half_pi;
  double hi = half_pi;
  // For a single threshold at 0 the correlation is 2 theta / pi: r = 0.5 starts at 0.5236, and one
  // Newton step reaches 0.7854, a latent correlation of 0.7071.
  double theta = std::asin(std::max(-1.0, r));
  for (int step = 0; step < 100; ++step) {
    const double f = covariance_at_angle(theta, interrupts) / variance_ - r;
    if (f == 0.0) break;
    (f < 0.0 ? lo : hi) = theta;
    const double slope = density_at_angle(theta, interrupts) / variance_;
    double next = slope > 0.0 ? theta - f / slope : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    const bool done = std::fabs(next - theta) < 1e-13;
    theta = next;
    if (done || hi - lo < 1e-13) break;
  }
  return std::sin(theta);
}

}  // namespace morva
