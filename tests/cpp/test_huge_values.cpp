// Series whose values are so large that a transform could overflow are refined scaled down by a
// power of two, which is exact: their surrogates are those of the series scaled back, and hold the
// series' own values. Every other series is refined exactly as it always was (transform_scale 1).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "plan_methods.h"
#include "scripted_host.h"
#include "surrogates/iaaft.h"
#include "surrogates/miaaft.h"
#include "surrogates/spectral.h"

namespace {

using method = morva::spectral_plan::method;

TEST(HugeValues, TransformScaleIsOneUnlessATransformCouldOverflow) {
  const double inf = std::numeric_limits<double>::infinity();
  struct scale_case {
    double largest;
    arma::uword n;
    bool scaled;
  };
  const std::vector<scale_case> cases = {
      {0.0, 0, false},
      {1.0, 1000, false},
      {1e250, 7, false},
      {1e290, 100000, false},
      {0x1p1000, 1, false},
      {0x1p999, 2, true},
      {1e306, 6, true},
      {DBL_MAX, 1, true},
      {DBL_MAX, 2147483647, true},
      {1e200, 2147483647, false},
      {inf, 6, false},
  };
  for (const scale_case& c : cases) {
    const double scale = morva::transform_scale(c.largest, c.n);
    int exponent = 0;
    EXPECT_EQ(std::frexp(scale, &exponent), 0.5) << c.largest << ", " << c.n << ": a power of two";
    if (!c.scaled) {
      EXPECT_EQ(scale, 1.0) << c.largest << ", " << c.n;
      continue;
    }
    EXPECT_LT(scale, 1.0) << c.largest << ", " << c.n;
    const double n = static_cast<double>(c.n);
    EXPECT_LE(c.largest * scale * n * n, 0x1p1000) << c.largest << ", " << c.n;
    EXPECT_GE(c.largest * scale * n * n, 0x1p998)
        << c.largest << ", " << c.n << ": no more than needed";
  }
  const arma::vec values = {3.0, -std::nan(""), -7.5, 2.0};
  EXPECT_EQ(morva::largest_magnitude(values.memptr(), values.n_elem), 7.5);
  EXPECT_EQ(morva::largest_magnitude(values.memptr(), 0), 0.0);
}

arma::vec normal_series(arma::uword n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> normal;
  arma::vec x(n);
  for (double& e : x) e = normal(gen);
  return x;
}

// Lengths transformed directly, by Rader's convolution and by the chirp-z convolution. Five rounds
// of refinement never meet the tolerance from random phases, so a series and its scaled copy run
// the same rounds.
TEST(HugeValues, SurrogatesOfAScaledUpSeriesAreThoseOfTheSeriesScaledUp) {
  const double up = 0x1p990;
  for (arma::uword n : {64u, 97u, 393u}) {
    const arma::vec x = normal_series(n, static_cast<unsigned>(n));
    const arma::vec big = x * up;
    ASSERT_LT(morva::transform_scale(morva::largest_magnitude(big.memptr(), n), n), 1.0);
    std::mt19937 gen(3 * n);
    const std::vector<double> u = uniform_draws(gen, 2 * n);
    for (method how : methods_for(n)) {
      SCOPED_TRACE(testing::Message() << "n " << n << ", " << method_name(how));
      morva::iaaft_workspace work(n, how);
      arma::vec amplitudes;
      arma::vec plain(n);
      scripted_host plain_draws(u);
      morva::amplitude_spectrum(x, work.plan, amplitudes);
      morva::generate_single_iaaft_worker(morva::sorted_values(x), amplitudes, plain, 5,
                                          plain_draws, work);
      arma::vec scaled(n);
      scripted_host scaled_draws(u);
      morva::amplitude_spectrum(big, work.plan, amplitudes);
      morva::generate_single_iaaft_worker(morva::sorted_values(big), amplitudes, scaled, 5,
                                          scaled_draws, work);
      EXPECT_TRUE(arma::all(scaled == plain * up));
      EXPECT_EQ(scaled_draws.used(), plain_draws.used());

      // One column scaled, one not: each column's surrogate is as if neither were.
      const arma::mat X = arma::join_rows(x, arma::reverse(x));
      const arma::mat Big = arma::join_rows(big, arma::reverse(x));
      morva::miaaft_workspace plain_work(X, how);
      morva::miaaft_workspace scaled_work(Big, how);
      arma::mat plain_pair(n, 2);
      arma::mat scaled_pair(n, 2);
      scripted_host pair_draws(u);
      morva::generate_single_miaaft(plain_work, plain_pair, 5, pair_draws);
      scripted_host scaled_pair_draws(u);
      morva::generate_single_miaaft(scaled_work, scaled_pair, 5, scaled_pair_draws);
      EXPECT_TRUE(arma::all(scaled_pair.col(0) == plain_pair.col(0) * up));
      EXPECT_TRUE(arma::all(scaled_pair.col(1) == plain_pair.col(1)));
    }
  }
}

// Values up to the largest double, with small ones beside them: every surrogate, after a full
// refinement, holds exactly the series' values.
TEST(HugeValues, SurrogatesOfHugeSeriesHoldTheirValues) {
  const std::vector<arma::vec> series = {
      {1e306, -1e306, 3, 5, 1e305, -2},
      {DBL_MAX, -DBL_MAX, 1.0, 0.0, DBL_MIN, -DBL_MAX, DBL_MAX},
      normal_series(97, 5) * 1e300,
      arma::join_cols(normal_series(392, 6) * 1e290, arma::vec({DBL_MAX})),
  };
  for (const arma::vec& x : series) {
    const arma::vec values = arma::sort(x);
    std::mt19937 gen(static_cast<unsigned>(x.n_elem));
    scripted_host rng(uniform_draws(gen, 3 * x.n_elem + 3 * (x.n_elem - 1) / 2));
    const arma::mat surrogates = morva::surrogate_iaaft(x, 3, 100, rng);
    for (arma::uword j = 0; j < 3; ++j) {
      EXPECT_TRUE(arma::all(arma::sort(surrogates.col(j)) == values)) << x.n_elem << ", " << j;
    }
    arma::mat pair(x.n_elem, 2);
    morva::generate_single_miaaft(arma::join_rows(x, arma::reverse(x)), pair, 100, rng);
    EXPECT_TRUE(arma::all(arma::sort(pair.col(0)) == values)) << x.n_elem;
    EXPECT_TRUE(arma::all(arma::sort(pair.col(1)) == values)) << x.n_elem;
  }
}

}  // namespace
