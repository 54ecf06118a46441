// The refinement's stopping rules (refinement_rule, surrogates/largest_change.h) and the records of
// how each refinement went, univariate and multivariate, read against surrogates refined for a
// fixed number of rounds under the registered rule: the rank rule stopped at round r gives the
// surrogate that r - 1 registered rounds give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scripted_host.h"
#include "surrogates/iaaft.h"
#include "surrogates/miaaft.h"
#include "surrogates/shared_phases.h"
#include "surrogates/spectral.h"

namespace {

// A persistent series (AR(1) 0.9 of a deterministic noise), whose refinement takes many rounds.
arma::vec persistent(arma::uword n, double start) {
  const std::vector<double> noise = recurrence_draws(n, start);
  arma::vec x(n);
  double level = 0.0;
  for (arma::uword t = 0; t < n; ++t) x[t] = level = 0.9 * level + noise[t] - 0.5;
  return x;
}

arma::vec phases_of(arma::uword n) {
  scripted_host rng(recurrence_draws(n, 0.61));
  arma::vec phases(n);
  morva::draw_iaaft_phases(n, rng, phases.memptr());
  return phases;
}

struct refined {
  arma::vec surrogate;
  morva::refinement_record record;
};

refined refine(const arma::vec& x, const arma::vec& phases, const morva::refinement_rule& rule) {
  scripted_host rng;  // the refinement draws nothing
  morva::iaaft_workspace work(x.n_elem);
  refined out{arma::vec(x.n_elem), {}};
  morva::refine_iaaft(morva::sorted_values(x), morva::amplitude_spectrum(x), phases, out.surrogate,
                      rule, rng, work, &out.record);
  return out;
}

arma::uword count_moved(const arma::vec& a, const arma::vec& b) {
  return arma::accu(a != b);
}

// The discrepancy as refinement_record defines it, summed in another order.
double plain_discrepancy(const arma::vec& surrogate, const arma::vec& x) {
  const arma::vec a = morva::amplitude_spectrum(x);
  const arma::vec s = morva::amplitude_spectrum(surrogate);
  const arma::uword n = x.n_elem;
  return std::sqrt(arma::accu(arma::square(s.tail(n - 1) - a.tail(n - 1))) /
                   arma::accu(arma::square(a.tail(n - 1))));
}

TEST(RefinementRule, RegisteredRuleIsTheRoutinesRefinementAndRecordsItsRounds) {
  const arma::vec x = persistent(300, 0.2);
  const arma::vec phases = phases_of(300);
  const arma::vec sorted = morva::sorted_values(x);
  const arma::vec amplitudes = morva::amplitude_spectrum(x);
  for (int max_iter : {-2, 0, 1, 7, 400}) {
    const refined by_rule = refine(x, phases, {max_iter, 0.0});
    scripted_host rng;
    morva::iaaft_workspace work(300);
    arma::vec frozen(300);
    morva::refine_iaaft(sorted, amplitudes, phases, frozen, max_iter, rng, work);
    EXPECT_TRUE(arma::all(by_rule.surrogate == frozen)) << max_iter;
    // A few rounds do not settle this series: the cap stops them; 400 are never needed.
    if (max_iter < 400) EXPECT_EQ(by_rule.record.rounds, std::max(0, max_iter)) << max_iter;
    EXPECT_LT(by_rule.record.rounds, 400);
    EXPECT_NEAR(by_rule.record.discrepancy, plain_discrepancy(by_rule.surrogate, x), 1e-12)
        << max_iter;
  }
  // The refinement is what brings the spectrum close: far closer after it than before.
  EXPECT_LT(refine(x, phases, {400, 0.0}).record.discrepancy,
            0.5 * refine(x, phases, {0, 0.0}).record.discrepancy);
}

TEST(RefinementRule, RankShareStopsAtTheFirstRoundThatMovesTooFewValues) {
  const arma::uword n = 300;
  const arma::vec x = persistent(n, 0.2);
  const arma::vec phases = phases_of(n);
  // after[i]: the surrogate of i - 1 registered rounds, the remap of round i's iterate.
  std::vector<arma::vec> after(1);
  for (int rounds = 1; rounds <= 60; ++rounds) {
    after.push_back(refine(x, phases, {rounds - 1, 0.0}).surrogate);
  }
  const int registered_rounds = refine(x, phases, {400, 0.0}).record.rounds;
  for (double share : {0.1, 0.05, 0.02}) {
    int expected = 0;
    for (int round = 2; round <= 60 && expected == 0; ++round) {
      if (count_moved(after[round], after[round - 1]) < share * n) expected = round;
    }
    ASSERT_GT(expected, 2) << share;
    ASSERT_LT(expected, registered_rounds) << share;
    const refined by_ranks = refine(x, phases, {400, share});
    EXPECT_EQ(by_ranks.record.rounds, expected) << share;
    EXPECT_TRUE(arma::all(by_ranks.surrogate == after[expected])) << share;
    EXPECT_NEAR(by_ranks.record.discrepancy, plain_discrepancy(by_ranks.surrogate, x), 1e-12);
    // The cap still holds.
    EXPECT_EQ(refine(x, phases, {expected - 1, share}).record.rounds, expected - 1) << share;
  }
}

TEST(RefinementRule, ShortAndConstantSeriesUnderARankShare) {
  for (const arma::vec& x :
       {arma::vec{4.5}, arma::vec(6, arma::fill::value(2.0)), arma::vec{1.0, 2.0}}) {
    const refined by_ranks = refine(x, phases_of(x.n_elem), {50, 0.5});
    EXPECT_TRUE(arma::all(arma::sort(by_ranks.surrogate) == arma::sort(x)));
    EXPECT_GE(by_ranks.record.rounds, 1);
    EXPECT_EQ(by_ranks.record.discrepancy, 0.0);
  }
}

TEST(RefinementRule, BatchDrawsAsTheRegisteredBatchAndRecordsEverySurrogate) {
  const arma::vec x = persistent(128, 0.4);
  const std::vector<double> u = recurrence_draws(3 * 128, 0.77);
  scripted_host frozen_rng(u);
  const arma::mat frozen = morva::surrogate_iaaft(x, 3, 100, frozen_rng);
  for (double share : {0.0, 0.1}) {
    scripted_host rng(u);
    std::vector<morva::refinement_record> records;
    const arma::mat s = morva::surrogate_iaaft(x, 3, {100, share}, rng, &records);
    EXPECT_EQ(rng.used(), u.size());
    ASSERT_EQ(records.size(), 3u);
    for (arma::uword j = 0; j < 3; ++j) {
      EXPECT_EQ(arma::all(s.col(j) == frozen.col(j)), share == 0.0) << share << " " << j;
      EXPECT_GE(records[j].rounds, 2);
      EXPECT_NEAR(records[j].discrepancy, plain_discrepancy(s.col(j), x), 1e-12);
    }
  }
}

// The multivariate refinement of X from its shared phases under a rule, with its records.
arma::mat refine_shared(const arma::mat& X, const arma::vec& phases,
                        const morva::refinement_rule& rule,
                        std::vector<morva::refinement_record>& records) {
  scripted_host rng;
  morva::miaaft_workspace work(X);
  arma::mat out(X.n_rows, X.n_cols);
  records.assign(X.n_cols, {});
  morva::refine_miaaft(work, phases, out, rule, rng, records.data());
  return out;
}

TEST(RefinementRule, SharedPhasesStopTogetherOnceEveryColumnMovesTooFewValues) {
  const arma::uword n = 240;
  arma::mat X(n, 2);
  X.col(0) = persistent(n, 0.3);
  X.col(1) = arma::exp(0.5 * persistent(n, 0.8));
  scripted_host draw_rng(recurrence_draws(n, 0.45));
  const arma::vec phases = morva::generate_shared_random_phases(static_cast<int>(n), draw_rng);
  std::vector<morva::refinement_record> records;
  std::vector<arma::mat> after(1);
  for (int rounds = 1; rounds <= 60; ++rounds) {
    after.push_back(refine_shared(X, phases, {rounds - 1, 0.0}, records));
  }
  const double share = 0.02;
  int expected = 0;
  for (int round = 2; round <= 60 && expected == 0; ++round) {
    if (count_moved(after[round].col(0), after[round - 1].col(0)) < share * n &&
        count_moved(after[round].col(1), after[round - 1].col(1)) < share * n) {
      expected = round;
    }
  }
  ASSERT_GT(expected, 2);
  const arma::mat by_ranks = refine_shared(X, phases, {400, share}, records);
  EXPECT_TRUE(arma::all(arma::vectorise(by_ranks == after[expected])));
  for (arma::uword j = 0; j < 2; ++j) {
    EXPECT_EQ(records[j].rounds, expected) << j;
    EXPECT_NEAR(records[j].discrepancy, plain_discrepancy(by_ranks.col(j), X.col(j)), 1e-12) << j;
  }
  // Under the registered rule the records change nothing of the surrogate.
  const arma::mat registered = refine_shared(X, phases, {400, 0.0}, records);
  scripted_host rng;
  morva::miaaft_workspace work(X);
  arma::mat frozen(n, 2);
  morva::refine_miaaft(work, phases, frozen, 400, rng);
  EXPECT_TRUE(arma::all(arma::vectorise(registered == frozen)));
  EXPECT_GT(records[0].rounds, expected);
}

}  // namespace
