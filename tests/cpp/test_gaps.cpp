// Series with gaps (missing values, NaN): each lag pair's statistic uses the pairs whose members
// are both present, exactly as the copied complete pairs give it, with the same draws; surrogate
// sets are made from the filled series and carry the data's gaps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analyses/lagged_analysis.h"
#include "analyses/ranked_series.h"
#include "core/stable_order.h"
#include "scripted_host.h"
#include "surrogates/banded_cholesky.h"
#include "xi/magnitudes.h"
#include "xi/xi_statistic.h"

namespace {

// Follows missing values through ordering, lag pair statistics and the surrogate analysis, and
// tests the banded Cholesky factor with its two solves. The results are mostly held against a
// plainer computation: pairs copied without their gaps, a vector of the present values, surrogate
// sets replayed by hand, a dense factor. Where draws matter, both sides get hosts with the same
// script, so that equal values and equal counts of draws show that the two took the same path. The
// generators have fixed seeds, which makes the inputs repeatable.
const double missing = std::numeric_limits<double>::quiet_NaN();

// n values of a few levels (ties) or normal ones, with a share of them missing.
arma::vec gapped_series(std::mt19937& gen, arma::uword n, bool tied, double share) {
  std::uniform_int_distribution<int> level(0, 3);
  std::normal_distribution<double> normal;
  std::bernoulli_distribution gone(share);
  arma::vec v(n);
  // A missing place takes no value from either distribution. With only the levels 0 to 3, five
  // present values are enough to force a tie.
  for (double& x : v) x = gone(gen) ? missing : tied ? level(gen) : normal(gen);
  return v;
}

void expect_same(const std::vector<double>& got, const std::vector<double>& want,
                 const std::string& label) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t s = 0; s < got.size(); ++s) {
    // NaN compares unequal even to itself, so a wanted NaN, which is this host's NA, needs its own
    // test. Other values must agree exactly.
    if (std::isnan(want[s])) {
      EXPECT_TRUE(std::isnan(got[s])) << label << " " << s;
    } else {
      EXPECT_EQ(got[s], want[s]) << label << " " << s;
    }
  }
}

TEST(Gaps, EachLagPairIsThatOfItsCompletePairsWithTheSameDraws) {
  std::mt19937 gen(31);
  const std::vector<arma::uword> scales = {1, 2, 6};
  for (int trial = 0; trial < 24; ++trial) {
    const arma::uword n = 25 + trial;
    // Trials 2, 5, 8 and so on take normal values, the others tied levels. The second series'
    // missing share and the lag both follow trial % 4, so lag 0 meets a later series without gaps
    // and lag 3 one with a share of 0.3.
    const bool tied = trial % 3 != 2;
    arma::mat S(n, 2);
    S.col(0) = gapped_series(gen, n, tied, 0.2);
    S.col(1) = gapped_series(gen, n, tied, 0.1 * (trial % 4));
    const arma::uword lag = trial % 4;
    const std::vector<double> draws = uniform_draws(gen, 4 * n);
    for (const bool magnitudes : {false, true}) {
      // Its script is empty, so a single draw while the series are prepared would throw.
      scripted_host unused;
      morva::ranked_series ranked;
      ranked.prepare(S, true, unused, nullptr, true);
      const morva::family fam = magnitudes ? morva::family::magnitudes : morva::family::values;
      // The copied complete pairs, on the scale the family ranks (magnitudes of present values).
      std::vector<double> lead, follow;
      for (arma::uword t = 0; t + lag < n; ++t) {
        const double a = ranked.values(fam, 0)[t];
        const double b = ranked.values(fam, 1)[t + lag];
        // Only a NaN differs from itself, so this keeps a pair when both members are present; one
        // missing member drops its partner too.
        if (a == a && b == b) {
          lead.push_back(a);
          follow.push_back(b);
        }
      }
      const arma::vec lead_copy(lead), follow_copy(follow);
      const arma::uvec lead_order = morva::stable_order(lead_copy);
      const arma::uvec follow_order = morva::stable_order(follow_copy);
      for (const morva::tie_rule ties : {morva::tie_rule::chatterjee, morva::tie_rule::position}) {
        const std::string label = std::to_string(trial) + (magnitudes ? " magnitudes" : " values");
        morva::xi_statistic_workspace work;
        scripted_host want_rng(draws);
        std::vector<double> want(scales.size());
        // The copies are already aligned, so they go in at lag 0 with their own length, whereas
        // the call under test gets the whole series, the real lag and the counts of present
        // values.
        morva::lag_pair_statistics(lead_copy.memptr(), lead_order.memptr(), follow_copy.memptr(),
                                   follow_order.memptr(), lead.size(), 0, ties, scales, want_rng,
                                   work, want.data());
        scripted_host got_rng(draws);
        std::vector<double> got(scales.size());
        const morva::pair_gaps gaps{ranked.present(0), ranked.present(1)};
        morva::lag_pair_statistics(ranked.values(fam, 0), ranked.order(fam, 0),
                                   ranked.values(fam, 1), ranked.order(fam, 1), n, lag, ties,
                                   scales, got_rng, work, got.data(), false, &gaps);
        expect_same(got, want, label);
        // Equal statistics could hide a surplus draw at the end, which would shift everything
        // drawn afterwards.
        EXPECT_EQ(got_rng.used(), want_rng.used()) << label;
      }
    }
  }
}

TEST(Gaps, OrdersAndMagnitudesAreThoseOfThePresentValues) {
  const arma::vec column = {2.0, missing, -1.0, 2.0, missing, 0.5, -3.0};
  const arma::mat S(column);
  scripted_host rng;
  morva::ranked_series ranked;
  ranked.prepare(S, true, rng, nullptr, true);
  EXPECT_TRUE(ranked.any_gaps());
  EXPECT_TRUE(ranked.any_ties());
  EXPECT_EQ(ranked.present(0), 5u);
  const std::vector<arma::uword> order(ranked.order(morva::family::values, 0),
                                       ranked.order(morva::family::values, 0) + 7);
  // Ascending: -3 at 6, -1 at 2, 0.5 at 5, then the equal 2s at 0 and 3 by position, and last the
  // missing places 1 and 4.
  EXPECT_EQ(order, (std::vector<arma::uword>{6, 2, 5, 0, 3, 1, 4}));
  // The present values (2, -1, 2, 0.5, -3) have keys of their own five ranks.
  const arma::vec present = {2.0, -1.0, 2.0, 0.5, -3.0};
  const arma::uvec present_order = morva::stable_order(present);
  arma::vec keys(5);
  morva::magnitude_keys(present.memptr(), present_order.memptr(), 5, keys.memptr());
  const double* got = ranked.values(morva::family::magnitudes, 0);
  // Where each present value stands in the column: present[2], the second 2.0, comes from position
  // 3.
  const arma::uword positions[] = {0, 2, 3, 5, 6};
  for (arma::uword i = 0; i < 5; ++i) EXPECT_EQ(got[positions[i]], keys[i]) << i;
  EXPECT_TRUE(std::isnan(got[1]) && std::isnan(got[4]));
  // Without gaps allowed a NaN has no place in any order, as before.
  EXPECT_ANY_THROW(ranked.prepare(S, false, rng));
}

morva::lagged_request gapped_request(const arma::mat& filled) {
  morva::lagged_request request;
  // Each column leads the other at lags 0 to 3, which makes eight pairs.
  for (arma::uword lead = 0; lead < 2; ++lead) {
    for (arma::uword lag = 0; lag < 4; ++lag)
      request.surrogates.push_back({lead, 1 - lead, lag, 0});
  }
  request.empirical = request.surrogates;
  request.groups = 1;
  request.statistics.scales = {1, 3};
  request.statistics.gaps = true;
  request.filled = filled;
  request.n_surr = 6;
  request.max_iter = 8;
  return request;
}

TEST(Gaps, SurrogateSetsAreMadeFromTheFilledSeriesAndCarryTheDataGaps) {
  std::mt19937 gen(44);
  const arma::mat filled = normal_matrix(gen, 60, 2);
  arma::mat X = filled;
  for (arma::uword t : {3u, 4u, 17u, 40u}) X(t, 0) = missing;
  for (arma::uword t : {9u, 41u, 58u}) X(t, 1) = missing;
  const morva::lagged_request request = gapped_request(filled);
  // 60 rows, 2 columns and 6 sets give a script of 720 draws, which has to last for the whole
  // analysis.
  const std::vector<double> draws = uniform_draws(gen, 60 * 2 * request.n_surr);
  scripted_host rng(draws);
  const morva::lagged_result result = morva::lagged_analysis(X, request, rng);

  // Each set again, by hand: made from the filled series, NaN put where X has them.
  scripted_host replay(draws);
  const morva::surrogate_source source(filled, request.null, {request.max_iter}, replay);
  auto work = source.make_workspace();
  std::vector<double> set_draws(source.draws_per_set());
  morva::set_statistics statistics(request.statistics);
  std::vector<double> values(request.surrogates.size() * request.statistics.count());
  arma::mat set(60, 2);
  std::vector<const std::vector<arma::uword>*> earlier;
  for (arma::uword s = 0; s < static_cast<arma::uword>(request.n_surr); ++s) {
    // One host serves every step of every set, so the order of draw, make and compute decides
    // which draws each receives. The gaps must be in place before compute, or it would use the
    // filled values.
    source.draw(replay, set_draws.data());
    source.make(set_draws.data(), *work, set, replay, earlier);
    // The positions come from X, which has the set's shape and no infinities, so they are exactly
    // its seven gaps.
    set.elem(arma::find_nonfinite(X)).fill(missing);
    statistics.compute(set, request.surrogates, replay, values.data());
    const arma::mat expected(values.data(), request.surrogates.size(), request.statistics.count());
    // A tolerance of 0 asks for equality. The matrix is filled by columns: pairs run down the
    // rows, statistics across.
    EXPECT_TRUE(arma::approx_equal(result.every.slice(s), expected, "absdiff", 0.0)) << s;
  }
  EXPECT_EQ(rng.used(), replay.used());

  // The same on several threads: the filled series has no ties, so the sets share them.
  for (unsigned threads : {2u, 3u}) {
    scripted_host many(draws);
    many.allow_threads(threads);
    const morva::lagged_result shared = morva::lagged_analysis(X, request, many);
    EXPECT_TRUE(arma::approx_equal(shared.every, result.every, "absdiff", 0.0));
    EXPECT_EQ(many.used(), rng.used());
  }
}

TEST(Gaps, FilledSeriesThatCannotServeAreRefusedBeforeAnyDraw) {
  std::mt19937 gen(45);
  const arma::mat filled = normal_matrix(gen, 20, 2);
  arma::mat X = filled;
  X(5, 1) = missing;
  std::vector<morva::lagged_request> cases(3, gapped_request(filled));
  // 19 rows against the 20 of X; the next case has a NaN in the filled series, and the last has
  // gaps in X without the request allowing them.
  cases[0].filled = filled.rows(0, 18);
  cases[1].filled(2, 0) = missing;
  cases[2].statistics.gaps = false;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    // One draw is on offer, so that taking it before the refusal would show in used().
    scripted_host rng({0.5});
    EXPECT_THROW(morva::lagged_analysis(X, cases[c], rng), host_stop) << c;
    EXPECT_EQ(rng.used(), 0u) << c;
  }
}

// The lower Cholesky factor of a dense positive definite matrix, by the textbook loops.
arma::mat dense_cholesky(const arma::mat& A) {
  arma::mat L(A.n_rows, A.n_rows, arma::fill::zeros);
  for (arma::uword i = 0; i < A.n_rows; ++i) {
    for (arma::uword j = 0; j <= i; ++j) {
      // Entry (i, j) needs only entries already finished, to its left and in row j. For {{4, 2},
      // {2, 5}} the factor gets 2, then 2 / 2 = 1, then sqrt(5 - 1) = 2.
      double value = A(i, j);
      for (arma::uword k = 0; k < j; ++k) value -= L(i, k) * L(j, k);
      L(i, j) = i == j ? std::sqrt(value) : value / L(j, j);
    }
  }
  return L;
}

TEST(Gaps, BandedCholeskyIsTheDenseFactorAndSolvesBothWays) {
  std::mt19937 gen(46);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const arma::uword rows = 30;
  for (arma::uword width : {0u, 1u, 3u}) {
    // Symmetric, banded and diagonally dominant: positive definite.
    arma::mat A(rows, rows, arma::fill::zeros);
    for (arma::uword i = 0; i < rows; ++i) {
      // The diagonal is at least 2 width + 0.5, while a row has at most 2 width other entries,
      // each at most 1 in size: 6.5 against 6 at width 3.
      A(i, i) = 2.0 * width + 1.5 + unit(gen);
      for (arma::uword e = 1; e <= width && i + e < rows; ++e)
        A(i, i + e) = A(i + e, i) = unit(gen);
    }
    arma::mat band(rows, width + 1, arma::fill::zeros);
    for (arma::uword i = 0; i < rows; ++i) {
      // Column e holds the entry e places right of the diagonal; places beyond the last column of
      // A stay zero.
      for (arma::uword e = 0; e <= width && i + e < rows; ++e) band(i, e) = A(i, i + e);
    }
    const arma::mat L = morva::banded_cholesky(band);
    const arma::mat dense = dense_cholesky(A);
    arma::vec b(rows);
    for (double& v : b) v = unit(gen);
    const arma::vec forward = morva::banded_forward(L, b);
    const arma::vec backward = morva::banded_backward(L, b);
    for (arma::uword i = 0; i < rows; ++i) {
      for (arma::uword e = 0; e <= std::min<arma::uword>(width, i); ++e) {
        // In the factor e counts to the left instead: L(5, 2) is the dense entry (5, 3), so row i
        // has no more than i + 1 entries to compare.
        EXPECT_NEAR(L(i, e), dense(i, i - e), 1e-12) << width << " " << i << " " << e;
      }
      double lower = 0;
      double upper = 0;
      for (arma::uword k = 0; k < rows; ++k) {
        // Multiplying back: rows of the dense factor undo the forward solve, its columns, the
        // transpose, the backward one, and both must return b.
        lower += dense(i, k) * forward[k];
        upper += dense(k, i) * backward[k];
      }
      EXPECT_NEAR(lower, b[i], 1e-12) << width << " " << i;
      EXPECT_NEAR(upper, b[i], 1e-12) << width << " " << i;
    }
  }
  // As a band this is {{1, 2}, {2, 1}}, whose second pivot is 1 - 2 * 2 = -3.
  const arma::mat indefinite = {{1.0, 2.0}, {1.0, 0.0}};
  EXPECT_THROW(morva::banded_cholesky(indefinite), morva::not_positive_definite);
}

}  // namespace
