// The statistics over windows of lags, against a direct reading of their definitions: scores by
// mid-rank, the sum of the squared scores' correlations, and the correlation integral by comparing
// every pair of points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "analyses/lagged_analysis.h"
#include "scripted_host.h"

namespace {

// A score for every half rank that no formula would give by chance.
std::vector<double> score_table(arma::uword n) {
  // Mid-ranks run from 1 to n in halves, which makes 2n - 1 entries; entry k belongs to mid-rank
  // (k + 2) / 2.
  std::vector<double> scores(2 * n - 1);
  for (arma::uword k = 0; k < scores.size(); ++k) {
    // The argument stays strictly between -1.5 and 1.5, inside tan's branch around zero, so scores
    // are finite and increase with rank. For n = 2 they are tan(-0.75), 0 and tan(0.75).
    scores[k] = std::tan(3.0 * (static_cast<double>(k + 1) / (2.0 * n) - 0.5));
  }
  return scores;
}

arma::vec direct_scores(const arma::vec& x, const std::vector<double>& table) {
  arma::vec out(x.n_elem);
  for (arma::uword i = 0; i < x.n_elem; ++i) {
    const double below = static_cast<double>(arma::accu(x < x[i]));
    const double equal = static_cast<double>(arma::accu(x == x[i]));
    const double mid_rank = below + (equal + 1) / 2;
    // Twice a mid-rank is a whole number, so the cast loses nothing. In (5, 7, 7) each 7 has one
    // value below and two equal, giving mid-rank 2.5 and index 3.
    out[i] = table[static_cast<arma::uword>(2 * mid_rank - 2)];
  }
  return out;
}

double direct_squares(const arma::vec& a, const arma::vec& b, arma::uword first, arma::uword last) {
  // The squares are centred once over the whole series, not again for the part that overlaps at
  // each lag.
  const arma::vec qa = arma::square(a) - arma::mean(arma::square(a));
  const arma::vec qb = arma::square(b) - arma::mean(arma::square(b));
  const arma::uword n = a.n_elem;
  double total = 0;
  // A lag counts while at least two pairs remain, and later lags add nothing: with n = 157 the
  // window 150 to 170 sums lags 150 to 155.
  for (arma::uword lag = first; lag <= last && lag + 2 <= n; ++lag) {
    const double* x = qa.memptr();
    const double* y = qb.memptr();
    // Each lag is divided by the full-length sums of squares, so the shorter overlap at long lags
    // is not compensated. Constant squares make this 0 / 0, which is NaN.
    total += std::inner_product(x, x + n - lag, y + lag, 0.0) /
             std::sqrt(std::inner_product(x, x + n, x, 0.0) * std::inner_product(y, y + n, y, 0.0));
  }
  return total;
}

double direct_largest_skewness(const arma::vec& a, const arma::vec& b, arma::uword first,
                               arma::uword last) {
  double largest = 0;
  for (arma::uword lag = first; lag <= last; ++lag) {
    const arma::uword m = a.n_elem - lag;
    // Pairs a at time t with b at t + lag. The sign of the skewness is dropped below, so the
    // largest departure from symmetry in either direction wins.
    arma::vec d = b.tail(m) - a.head(m);
    d -= arma::mean(d);
    const double second = arma::mean(arma::square(d));
    const double third = arma::accu(arma::pow(d, 3)) / static_cast<double>(m);
    largest = std::max(largest, std::abs(third) / std::pow(second, 1.5));
  }
  return largest;
}

double direct_closeness(const arma::vec& a, const arma::vec& b, arma::uword lag, double radius) {
  const arma::uword m = a.n_elem - lag;
  double both = 0;
  double follows = 0;
  for (arma::uword s = 0; s < m; ++s) {
    for (arma::uword t = s + 1; t < m; ++t) {
      // The comparison is strict, so a pair exactly one radius apart is not close. The result adds
      // to the counts as 0 or 1.
      const bool close_follow = std::abs(b[s + lag] - b[t + lag]) < radius;
      follows += close_follow;
      both += close_follow && std::abs(a[s] - a[t]) < radius;
    }
  }
  const double pairs = 0.5 * m * (m - 1.0);
  // The share of pairs close in both series, less the squared share close in the following one.
  // With m = 3 there are 3 pairs; if 2 follow closely and 1 is close in both, the result is 1/3 -
  // 4/9 = -1/9.
  return both / pairs - (follows / pairs) * (follows / pairs);
}

// Sizes whose closeness counts span one block of 64 ranks and many.
TEST(WindowStatistics, AgreeWithTheirDefinitionsOnTiedAndUntiedSeries) {
  for (const arma::uword n : {157u, 1100u}) {
    SCOPED_TRACE(n);
    std::mt19937 gen(11);
    arma::mat X = normal_matrix(gen, n, 3);
    X.col(1) = arma::round(2 * X.col(1));  // a coarse series: many ties
    morva::lagged_request request;
    request.statistics.families = {morva::family::values};
    request.statistics.windows.scores = score_table(n);
    // The radius applies to the scores, not to the raw values: the direct reading below receives
    // the scored columns.
    request.statistics.windows.radius = 0.7;
    using morva::window_family;
    // The items mix a series with itself and with another, include lag 0, and reach past the last
    // usable lag at n = 157. Closeness items have equal first and last lags, as a window of
    // several lags is refused for that family.
    const std::vector<morva::window_item> items = {
        {window_family::squares, 0, 0, 1, 10},  {window_family::squares, 1, 1, 1, 10},
        {window_family::squares, 0, 2, 0, 3},   {window_family::squares, 2, 1, 150, 170},
        {window_family::closeness, 0, 0, 1, 1}, {window_family::closeness, 1, 1, 1, 1},
        {window_family::closeness, 2, 0, 4, 4}, {window_family::reversal, 0, 0, 1, 5},
        {window_family::reversal, 1, 1, 2, 6},  {window_family::reversal, 2, 0, 1, 3}};
    request.statistics.windows.items = items;
    scripted_host rng;
    const morva::lagged_result result = morva::lagged_analysis(X, request, rng);
    ASSERT_EQ(result.window_empirical.n_elem, items.size());
    std::vector<arma::vec> scores;
    for (arma::uword j = 0; j < 3; ++j) {
      scores.push_back(direct_scores(X.col(j), request.statistics.windows.scores));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      const morva::window_item& item = items[i];
      const arma::vec& lead = scores[item.lead];
      const arma::vec& follow = scores[item.follow];
      double expected = 0;
      switch (item.of) {
        case window_family::squares:
          expected = direct_squares(lead, follow, item.first_lag, item.last_lag);
          break;
        case window_family::closeness:
          expected = direct_closeness(lead, follow, item.first_lag, 0.7);
          break;
        case window_family::reversal:
          expected = direct_largest_skewness(lead, follow, item.first_lag, item.last_lag);
          break;
      }
      // The two computations may add their terms in a different order, so a small rounding
      // difference is allowed.
      EXPECT_NEAR(result.window_empirical[i], expected, 1e-12) << i;
    }
    EXPECT_EQ(rng.used(), 0u);
  }
}

TEST(WindowStatistics, AreMissingWhereNoLagLeavesTwoPointsOrTheSquaresAreConstant) {
  const arma::uword n = 12;
  arma::mat X(n, 2);
  for (arma::uword t = 0; t < n; ++t) {
    X(t, 0) = static_cast<double>(t);
    X(t, 1) = t % 2 ? 1.0 : -1.0;  // scores of one magnitude: constant squares
  }
  morva::lagged_request request;
  request.statistics.families = {morva::family::values};
  std::vector<double> symmetric(2 * n - 1);
  // Gives -11 to 11 for n = 12. Column 1 has six values of each sign, so mid-ranks 3.5 and 9.5,
  // indices 5 and 17 and scores -6 and 6: all squares are 36. The casts come before the
  // subtraction, which would wrap in unsigned arithmetic.
  for (arma::uword k = 0; k < symmetric.size(); ++k) symmetric[k] = double(k) - double(n - 1);
  request.statistics.windows.scores = symmetric;
  using morva::window_family;
  // Lag 11 leaves one point of 12, so the first two items have nothing to compare. The third has
  // constant squares. The last starts at lag 10, which leaves two points, and so has a value.
  request.statistics.windows.items = {{window_family::squares, 0, 0, 11, 20},
                                      {window_family::closeness, 0, 0, 11, 11},
                                      {window_family::squares, 1, 1, 1, 3},
                                      {window_family::squares, 0, 0, 10, 20}};
  scripted_host rng;
  const morva::lagged_result result = morva::lagged_analysis(X, request, rng);
  EXPECT_TRUE(std::isnan(result.window_empirical[0]));
  EXPECT_TRUE(std::isnan(result.window_empirical[1]));
  EXPECT_TRUE(std::isnan(result.window_empirical[2]));
  EXPECT_FALSE(std::isnan(result.window_empirical[3]));
}

TEST(WindowStatistics, SurrogateSetsGetTheirOwnWindowStatisticsOnEveryThreadCount) {
  std::mt19937 gen(3);
  const arma::uword n = 64;
  const arma::mat X = normal_matrix(gen, n, 2);
  morva::lagged_request request;
  request.statistics.families = {morva::family::values};
  request.statistics.windows.scores = score_table(n);
  request.statistics.windows.items = {{morva::window_family::squares, 0, 1, 1, 5},
                                      {morva::window_family::closeness, 1, 1, 1, 1}};
  request.surrogates = {{0, 1, 1, 0}};
  request.groups = 1;
  request.n_surr = 6;
  std::vector<double> draws(10000);
  std::uniform_real_distribution<double> uniform;
  for (double& u : draws) u = uniform(gen);
  // Both hosts hold the same draws, so any difference between the results comes from the thread
  // count.
  scripted_host one(draws);
  scripted_host two(draws);
  two.allow_threads(2);
  const morva::lagged_result a = morva::lagged_analysis(X, request, one);
  const morva::lagged_result b = morva::lagged_analysis(X, request, two);
  // One row for each window item and one column for each surrogate set.
  ASSERT_EQ(a.window_every.n_rows, 2u);
  ASSERT_EQ(a.window_every.n_cols, 6u);
  // A tolerance of 0 demands equal values: even rounding may not depend on the number of threads.
  EXPECT_TRUE(arma::approx_equal(a.window_every, b.window_every, "absdiff", 0));
  // A spread above zero shows that the sets were not all given one shared statistic.
  EXPECT_GT(arma::stddev(a.window_every.row(0)), 0);
  EXPECT_EQ(one.used(), two.used());
}

TEST(WindowStatistics, WindowsTheSeriesCannotGiveAreRefusedBeforeAnyDraw) {
  const arma::mat X(10, 2, arma::fill::randu);
  using morva::window_family;
  // In turn: a column index past the two columns, a first lag after the last, and a closeness
  // window of more than one lag.
  const std::vector<morva::window_item> refused = {{window_family::squares, 2, 0, 1, 3},
                                                   {window_family::squares, 0, 0, 4, 3},
                                                   {window_family::closeness, 0, 0, 1, 2}};
  for (const morva::window_item& item : refused) {
    morva::lagged_request request;
    request.statistics.windows.scores = score_table(10);
    request.statistics.windows.items = {item};
    // A draw is on offer, so a count of zero shows that the request was refused before it was
    // touched.
    scripted_host rng({0.5});
    EXPECT_THROW(morva::lagged_analysis(X, request, rng), host_stop);
    EXPECT_EQ(rng.used(), 0u);
  }
  // The window itself is valid here; the missing score table is the reason for the refusal.
  morva::lagged_request unscored;
  unscored.statistics.windows.items = {{window_family::squares, 0, 0, 1, 3}};
  scripted_host rng;
  EXPECT_THROW(morva::lagged_analysis(X, unscored, rng), host_stop);
}

}  // namespace
