/*
 * Checks surrogates that keep a series' own values while their order comes from a latent Gaussian
 * series. The tests climb from the map between a latent correlation and that of a step function of
 * it, through the repair of a spectrum, to one surrogate, a set of columns and a whole lagged
 * analysis. scripted_host hands out prepared draws and counts them, so the tests fix both the
 * results and how much randomness is used. Phases are drawn first, and the surrogates are then
 * made from them without a further draw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "analyses/lagged_analysis.h"
#include "analyses/surrogate_source.h"
#include "scripted_host.h"
#include "surrogates/lag_matching.h"
#include "surrogates/latent_gaussian.h"
#include "surrogates/step_correlation.h"

namespace {

const double pi = 3.141592653589793;

// Cov(1{Z1 > a}, 1{Z2 > b}) = integral of the bivariate normal density over [0, rho], by the
// midpoint rule on the angle: an independent reading of Sheppard's formula.
double indicator_covariance(double a, double b, double rho) {
  const int steps = 200000;
  // Substituting r = sin(theta) cancels the 1 / sqrt(1 - r * r) of the density, so the integrand
  // stays bounded as rho nears 1 or -1. A negative rho makes end negative, which gives the
  // covariance its sign. With a = b = 0 every term is 1 and the result is asin(rho) / (2 pi).
  const double end = std::asin(rho);
  double sum = 0.0;
  for (int i = 0; i < steps; ++i) {
    const double theta = end * (i + 0.5) / steps;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    sum += std::exp(-(a * a - 2 * a * b * s + b * b) / (2 * c * c));
  }
  return sum * end / steps / (2 * pi);
}

morva::step_correlation three_levels() {
  // Thresholds first, then the jump at each: up to a constant the levels are 0, 1 and 3.5.
  return morva::step_correlation({-0.4, 1.1}, {1.0, 2.5});
}

TEST(StepCorrelation, BinaryAtTheMedianIsTheArcsineLaw) {
  const morva::step_correlation binary({0.0}, {1.0});
  for (double rho : {-0.999, -0.7, -0.2, 0.0, 0.3, 0.6, 0.9, 0.999}) {
    // An indicator at the median has variance 1/4, and dividing asin(rho) / (2 pi) by it gives the
    // expected value: rho = 0.5 would give 1/3.
    EXPECT_NEAR(binary.correlation(rho), 2 / pi * std::asin(rho), 1e-12) << rho;
  }
}

TEST(StepCorrelation, AgreesWithDirectIntegration) {
  const morva::step_correlation step = three_levels();
  const double t[] = {-0.4, 1.1};
  const double d[] = {1.0, 2.5};
  // The step function is a sum of indicators weighted by their jumps, so its covariance is the sum
  // over all pairs of thresholds, each weighted by both jumps.
  const auto covariance = [&](double rho) {
    double sum = 0.0;
    for (int a = 0; a < 2; ++a) {
      for (int b = 0; b < 2; ++b) sum += d[a] * d[b] * indicator_covariance(t[a], t[b], rho);
    }
    return sum;
  };
  // At rho = 1 the pair of indicators is 1{Z > max(a, b)}.
  double variance = 0.0;
  for (int a = 0; a < 2; ++a) {
    for (int b = 0; b < 2; ++b) {
      const double pa = morva::normal_cdf(t[a]);
      const double pb = morva::normal_cdf(t[b]);
      // The probability that both indicators are 1, less the product of their means. Dividing by
      // this sum turns the covariance into a correlation.
      variance += d[a] * d[b] * (1 - morva::normal_cdf(std::max(t[a], t[b])) - (1 - pa) * (1 - pb));
    }
  }
  for (double rho : {-0.95, -0.5, 0.1, 0.5, 0.95}) {
    EXPECT_NEAR(step.correlation(rho), covariance(rho) / variance, 1e-9) << rho;
  }
}

TEST(StepCorrelation, InversionRoundTrips) {
  const std::vector<morva::step_correlation> steps = {
      morva::step_correlation({0.0}, {1.0}), morva::step_correlation({1.8}, {1.0}), three_levels(),
      morva::step_correlation({-1.5, -0.3, 0.2, 0.9, 2.2}, {0.5, 1.0, 3.0, 1.0, 0.1})};
  for (const auto& step : steps) {
    for (double rho : {-0.6, -0.3, -0.1, 0.0, 0.05, 0.4, 0.8, 0.97, 0.999}) {
      EXPECT_NEAR(step.latent_correlation(step.correlation(rho)), rho, 1e-10) << rho;
    }
    // Near rho = -1 a skewed step function's correlation is flat in rho: the inverse is then
    // checked by its image.
    for (double r : {-0.3, -0.2, -0.05}) {
      const double rho = step.latent_correlation(r);
      // An answer of -1 can mean that r lies below what the step function reaches, and then its
      // image is not r, so only inner solutions are compared.
      if (rho > -1.0) EXPECT_NEAR(step.correlation(rho), r, 1e-12) << r;
    }
    EXPECT_EQ(step.latent_correlation(1.0), 1.0);
    EXPECT_EQ(step.latent_correlation(-1.0), -1.0);
  }
  // Beyond the least correlation an asymmetric step function reaches.
  const morva::step_correlation skewed({1.8}, {1.0});
  // At rho = -1 the two values cannot both exceed 1.8, so with p = P(Z > 1.8), about 0.036, the
  // correlation is -p / (1 - p), about -0.037. The request for -0.9 below is therefore out of
  // reach and gives the end of the range.
  EXPECT_GT(skewed.correlation(-1.0), -0.5);
  EXPECT_EQ(skewed.latent_correlation(-0.9), -1.0);
}

TEST(StepCorrelation, ThresholdsComeFromTheLevelFrequencies) {
  const double sorted[] = {0, 0, 0, 1, 1, 5, 5, 5};
  const morva::step_correlation step = morva::step_correlation::of_sorted_values(sorted, 8);
  // Three of the eight values are 0 and five are at most 1, which gives the quantiles of 3/8 and
  // 5/8. The jumps are the gaps between levels, 1 - 0 and 5 - 1.
  const morva::step_correlation expected(
      {morva::normal_quantile(3.0 / 8), morva::normal_quantile(5.0 / 8)}, {1.0, 4.0});
  for (double rho : {-0.5, 0.3, 0.9}) EXPECT_EQ(step.correlation(rho), expected.correlation(rho));
  EXPECT_NEAR(morva::normal_quantile(0.975), 1.959963984540054, 1e-14);
  EXPECT_NEAR(morva::normal_quantile(1e-10), -6.361340902404056, 1e-12);
}

TEST(LatentSpectrum, ValidSpectrumIsKeptAndInvalidOneRepaired) {
  const arma::uword n = 64;
  morva::spectral_plan plan(n);
  // The correlations of the spectrum 1 + 0.8 cos(2 pi k / n): r(1) = 0.4, all others 0.
  arma::vec r(n / 2 + 1, arma::fill::zeros);
  r[0] = 1.0;
  r[1] = 0.4;
  // The smallest value of this spectrum is 0.2, at k = 32, so there is nothing to repair and it
  // must come back as it was.
  const arma::vec kept = morva::repaired_spectrum(r, plan);
  for (arma::uword k = 0; k < kept.n_elem; ++k) {
    EXPECT_NEAR(kept[k], 1 + 0.8 * std::cos(2 * pi * k / n), 1e-12) << k;
  }
  r[1] = 0.9;  // 1 + 1.8 cos(...) is negative near the Nyquist bin
  const arma::vec repaired = morva::repaired_spectrum(r, plan);
  double total = 0.0;
  for (arma::uword k = 0; k < repaired.n_elem; ++k) {
    EXPECT_GT(repaired[k], 0.0);
    // Bins 0 and n / 2 occur once in the full spectrum, while each other bin also stands for its
    // mirror image. The mean over all n bins is the correlation at lag 0, so the repair must leave
    // it at 1.
    total += (k == 0 || 2 * k == n) ? repaired[k] : 2 * repaired[k];
  }
  EXPECT_NEAR(total / n, 1.0, 1e-12);
}

TEST(LatentSpectrum, HugeValuesGiveTheAmplitudesOfTheirScaledCopy) {
  const arma::vec x = {0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0};
  morva::spectral_plan plan(x.n_elem);
  scripted_host rng;
  const morva::latent_model plain(x, plan, 3, rng);
  // Squares of values near 1e300 overflow a double, so sums of products taken on the raw values
  // would be infinite. Scaling changes neither ranks nor ties, hence the same model is expected.
  const morva::latent_model huge(x * 1e300, plan, 3, rng);
  EXPECT_TRUE(huge.amplitudes.is_finite());
  EXPECT_TRUE(arma::approx_equal(huge.amplitudes, plain.amplitudes, "reldiff", 1e-12));
  EXPECT_TRUE(arma::approx_equal(huge.standard, plain.standard, "reldiff", 1e-12));
  EXPECT_EQ(huge.target.products, plain.target.products);
}

TEST(LatentSurrogate, HoldsExactlyTheDataValuesFromItsDraws) {
  std::mt19937 gen(7);
  // Covers the shortest series as well as odd and even lengths. The draws used are n / 2 rounded
  // down: none for 1, one for 2, three for 7.
  for (arma::uword n : {1u, 2u, 7u, 64u, 101u}) {
    arma::vec x(n);
    for (arma::uword t = 0; t < n; ++t) x[t] = std::floor(3.0 * std::sin(0.3 * t) + 1.0 * (t % 3));
    morva::spectral_plan plan(n);
    // More draws are scripted than needed, so the count below shows what was really taken.
    scripted_host rng(uniform_draws(gen, n));
    const morva::latent_model model(x, plan, 2, rng);
    ASSERT_EQ(model.amplitudes.n_elem, n / 2 + 1);
    std::vector<double> phases(morva::latent_draw_count(n));
    morva::draw_latent_phases(n, rng, phases.data());
    EXPECT_EQ(rng.used(), n / 2);
    morva::latent_workspace work(n);
    arma::vec out(n);
    const arma::vec sorted = arma::sort(x);
    morva::make_latent_surrogate(model, phases.data(), work, out.memptr());
    EXPECT_TRUE(arma::all(arma::sort(out) == sorted)) << n;
    // Read in the order the workspace holds, the surrogate never falls. Equal neighbours are
    // allowed because the data have ties.
    for (arma::uword k = 1; k < n; ++k) EXPECT_LE(out[work.order[k - 1]], out[work.order[k]]);
  }
}

TEST(LatentSurrogates, ASetDrawsHalfTheLengthPerLatentSeriesAndKeepsEverySeriesValues) {
  const arma::uword n = 51;
  std::mt19937 gen(11);
  std::normal_distribution<double> normal;
  arma::mat X(n, 3);
  for (arma::uword t = 0; t < n; ++t) {
    X(t, 0) = normal(gen) > 0.3 ? 1.0 : 0.0;
    X(t, 1) = normal(gen);
    X(t, 2) = std::round(1.5 * normal(gen));
  }
  scripted_host rng(uniform_draws(gen, 200));
  const morva::surrogate_source source(X, morva::null_kind::independent, {10}, rng,
                                       {true, false, true});
  // Columns 0 and 2 are latent and take 51 / 2 = 25 draws each, while column 1 takes one per row,
  // 101 in all.
  ASSERT_EQ(source.draws_per_set(), 25u + 51u + 25u);
  std::vector<double> draws(source.draws_per_set());
  source.draw(rng, draws.data());
  // The constructor was given the same host, so this count also shows that building the source
  // took no draws.
  EXPECT_EQ(rng.used(), draws.size());
  auto work = source.make_workspace();
  arma::mat out(n, 3);
  std::vector<const std::vector<arma::uword>*> earlier;
  source.make(draws.data(), *work, out, rng, earlier);
  EXPECT_EQ(rng.used(), draws.size());
  for (arma::uword j = 0; j < 3; ++j) {
    EXPECT_TRUE(arma::all(arma::sort(out.col(j)) == arma::sort(X.col(j)))) << j;
    ASSERT_NE(earlier[j], nullptr);
  }
  // The last column is the latent surrogate of its own phases, the last 25 draws.
  morva::spectral_plan plan(n);
  morva::latent_workspace alone(n);
  arma::vec expected(n);
  // The offset 76 = 25 + 51 skips the draws of columns 0 and 1.
  morva::make_latent_surrogate(morva::latent_model(X.col(2), plan, 0, rng), draws.data() + 76,
                               alone, expected.memptr());
  EXPECT_TRUE(arma::all(out.col(2) == expected));
}

TEST(LatentSurrogates, ThreadsChangeNeitherStatisticsNorDraws) {
  std::mt19937 gen(12);
  const arma::mat X = normal_matrix(gen, 64, 3);
  morva::lagged_request request;
  for (arma::uword lag = 0; lag < 3; ++lag) request.surrogates.push_back({0, 1, lag, 0});
  request.surrogates.push_back({2, 0, 1, 0});
  request.groups = 1;
  request.n_surr = 17;
  request.max_iter = 10;
  request.latent = {true, false, true};
  // Each of the 17 sets needs 32 draws for either latent column and 64 for the other, 2176 in all.
  // The script holds exactly that many, and the run must use them up.
  const std::vector<double> draws = uniform_draws(gen, 17 * (32 + 64 + 32));
  scripted_host one(draws);
  const morva::lagged_result alone = morva::lagged_analysis(X, request, one);
  EXPECT_EQ(one.used(), draws.size());
  scripted_host many(draws);
  many.allow_threads(2);
  const morva::lagged_result shared = morva::lagged_analysis(X, request, many);
  // The tolerance is zero: the threads may not even change the order in which rounding errors add
  // up.
  EXPECT_TRUE(arma::approx_equal(shared.every, alone.every, "absdiff", 0.0));
  EXPECT_TRUE(arma::approx_equal(shared.maxima, alone.maxima, "absdiff", 0.0));
  EXPECT_EQ(many.used(), one.used());
}

}  // namespace
