// The analysis engine itself: its request (refusals, the statistics of every item at every
// neighbour count), the dispatch of surrogate sets over threads, and its draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analyses/lagged_analysis.h"
#include "core/parallel.h"
#include "core/stable_order.h"
#include "scripted_host.h"
#include "xi/xi_statistic.h"

namespace {

// Each case breaks one rule of the request and must stop with that rule's own message. The host
// holds a draw that must still be unused afterwards, which shows that the refusal comes before any
// random work.
TEST(LaggedAnalysis, RequestsNamingWhatDoesNotExistAreRefusedBeforeAnyDraw) {
  const arma::mat X(10, 2, arma::fill::randu);
  const std::string missing =
      "C++ Error: a lag item names a series, lag or group that does not exist.";
  struct refusal {
    morva::lagged_request request;
    std::string message;
  };
  std::vector<refusal> cases(5);
  // An item lists lead, follower, lag and group. X has only series 0 and 1, so a lead of 2 names
  // nothing.
  cases[0].request.empirical = {{2, 0, 1, 0}};
  // A lag of 10 on 10 observations would leave no pairs.
  cases[1].request.surrogates = {{0, 1, 10, 0}};
  // Groups count from 0, so with a single group the index 1 is already out of range.
  cases[2].request.surrogates = {{0, 1, 1, 1}};
  cases[2].request.groups = 1;
  cases[3].request.n_surr = -1;
  cases[4].request.statistics.scales = {3, 1};
  const std::vector<std::string> messages = {
      missing, missing, missing, "C++ Error: 'n_surr' must not be negative.",
      "C++ Error: the neighbour counts must be ascending and at least 1."};
  for (std::size_t c = 0; c < cases.size(); ++c) {
    scripted_host rng({0.5});
    try {
      morva::lagged_analysis(X, cases[c].request, rng);
      ADD_FAILURE() << "case " << c << " was not refused";
    } catch (const host_stop& e) {
      EXPECT_EQ(e.what(), messages[c]) << c;
    }
    EXPECT_EQ(rng.used(), 0u) << c;
  }
}

TEST(LaggedAnalysis, OneWalkPerLeadGivesThePairStatisticAtEveryCount) {
  // Five series without ties take the rank table; each statistic must be the pair's own.
  std::mt19937 gen(5);
  const arma::mat X = normal_matrix(gen, 80, 5);
  morva::lagged_request request;
  for (arma::uword i = 0; i < 5; ++i) {
    for (arma::uword j = 0; j < 5; ++j) {
      // This makes 5 * 5 * 4 = 100 items, among them each series against itself, also at lag 0.
      for (arma::uword lag = 0; lag < 4; ++lag) request.empirical.push_back({i, j, lag, 0});
    }
  }
  request.statistics.families = {morva::family::values};
  // At the longest lag, 3, only 77 pairs remain, so a count of 64 reaches over most of the series.
  request.statistics.scales = {1, 4, 9, 64};
  scripted_host rng;
  const morva::lagged_result result = morva::lagged_analysis(X, request, rng);
  morva::xi_statistic_workspace work;
  for (arma::uword i = 0; i < request.empirical.size(); ++i) {
    const morva::lag_item& item = request.empirical[i];
    const arma::vec lead = X.col(item.lead);
    const arma::vec follow = X.col(item.follow);
    const arma::uvec lead_order = morva::stable_order(lead);
    const arma::uvec follow_order = morva::stable_order(follow);
    for (arma::uword s = 0; s < request.statistics.scales.size(); ++s) {
      morva::xi_settings settings;
      settings.neighbours = static_cast<unsigned>(request.statistics.scales[s]);
      // Rows of the result follow the order of the requested items and columns the order of the
      // neighbour counts. Agreement is asked to 1e-14, not to the last bit.
      EXPECT_NEAR(
          result.empirical(i, s),
          morva::lag_pair_statistic(lead.memptr(), lead_order.memptr(), follow.memptr(),
                                    follow_order.memptr(), 80, item.lag, settings, rng, work),
          1e-14)
          << i << " " << s;
    }
  }
  // Without ties neither the engine nor the pairwise routine may touch the random draws.
  EXPECT_EQ(rng.used(), 0u);
}

// Items are made from their own draws: the same results and draws on any number of threads, no
// more items drawn ahead than there are slots, progress in items made, the calling thread's own
// work done once, on it (before the first draws on one thread, once the slots are full on
// several), and on one thread an item that fails does so after its own draws only.
TEST(LaggedAnalysis, ItemsAreMadeFromTheirOwnDrawsAsEachAlone) {
  std::mt19937 gen(12);
  const std::vector<double> u = uniform_draws(gen, 3 * 700);
  const auto run = [&](unsigned threads, std::vector<double>& made, scripted_host& rng) {
    made.assign(700, 0.0);
    // Items may be finished on several threads while another item is being drawn, so this count
    // must be atomic. The count of items drawn is a plain integer because only the drawing and the
    // calling thread's own work use it.
    std::atomic<arma::uword> finished{0};
    arma::uword drawn = 0;
    bool too_far_ahead = false;
    std::vector<arma::uword> drawn_before_own_work;
    const std::thread::id calling = std::this_thread::get_id();
    morva::draw_then_make(
        700, 3, threads, rng,
        [&](double* draws) {
          // The difference is the number of items drawn but not yet finished, taken before this
          // one is added. With s slots, starting another while s are outstanding gives s >= s and
          // sets the flag.
          too_far_ahead |= drawn++ - finished >= morva::draw_slots(700, 3, threads);
          for (int d = 0; d < 3; ++d) draws[d] = rng.runif(0.0, 1.0);
        },
        [&](arma::uword item, const double* draws, unsigned, morva::host&) {
          // The weights 1, 2 and 4 make the result depend on which draw is which, so swapped draws
          // or those of another item would show. Each item writes only its own element, so the
          // threads need no lock here.
          made[item] = draws[0] + 2 * draws[1] + 4 * draws[2];
          ++finished;
        },
        [&](morva::host& own) {
          EXPECT_EQ(&own, &rng);
          EXPECT_EQ(std::this_thread::get_id(), calling);
          drawn_before_own_work.push_back(drawn);
        });
    EXPECT_FALSE(too_far_ahead) << threads;
    ASSERT_EQ(drawn_before_own_work.size(), 1u);
    if (threads == 1) {
      EXPECT_EQ(drawn_before_own_work[0], 0u);
    } else {
      EXPECT_GE(drawn_before_own_work[0], morva::draw_slots(700, 3, threads));
    }
  };
  scripted_host one(u);
  std::vector<double> alone;
  run(1, alone, one);
  EXPECT_EQ(one.used(), u.size());
  // On one thread progress is reported once for each item; on several only the order and the final
  // report are fixed.
  EXPECT_EQ(one.reports().size(), 700u);
  for (unsigned threads : {2u, 3u}) {
    scripted_host many(u);
    std::vector<double> shared;
    run(threads, shared, many);
    EXPECT_EQ(shared, alone);
    EXPECT_EQ(many.used(), u.size());
    const auto& reports = many.reports();
    ASSERT_FALSE(reports.empty());
    // Pairs compare by their first member and then by their second, so sorted reports mean that
    // progress never goes backwards. The last must be 700 of 700.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), std::make_pair(700ull, 700ull));
  }

  scripted_host failing(u);
  EXPECT_THROW(morva::draw_then_make(
                   700, 1, 1, failing, [&](double* draws) { draws[0] = failing.runif(0, 1); },
                   [&](arma::uword item, const double*, unsigned, morva::host&) {
                     // Each item takes one draw and is made before the next is drawn, so when item
                     // 5, the sixth, throws, exactly 6 draws are gone.
                     if (item == 5) throw std::runtime_error("item 5");
                   }),
               std::runtime_error);
  EXPECT_EQ(failing.used(), 6u);
}

TEST(LaggedAnalysis, ThreadsChangeNeitherStatisticsNorDraws) {
  std::mt19937 gen(8);
  const arma::mat X = normal_matrix(gen, 64, 5);
  morva::lagged_request request;
  for (arma::uword i = 0; i < 5; ++i) {
    for (arma::uword j = 0; j < 5; ++j) {
      for (arma::uword lag = 0; lag < 3; ++lag) {
        // Pairs at lag 0 form group 0 and those at lags 1 and 2 form group 1, so the maxima are
        // taken over groups of different sizes: 20 and 40 items.
        if (i != j) request.surrogates.push_back({i, j, lag, lag > 0 ? 1u : 0u});
      }
    }
  }
  request.empirical = request.surrogates;
  request.groups = 2;
  request.statistics.ties = morva::tie_rule::chatterjee;
  request.statistics.scales = {1, 3, 7};
  request.n_surr = 23;
  request.max_iter = 10;
  for (const morva::null_kind kind :
       {morva::null_kind::independent, morva::null_kind::shared_phases,
        morva::null_kind::permutation}) {
    request.null = kind;
    // This allows one draw for each value of the 64 by 5 matrix in each of the 23 surrogate sets.
    const std::vector<double> draws = uniform_draws(gen, 64 * 5 * 23);
    // This host is not given any threads, and its run is the reference for those below.
    scripted_host one(draws);
    const morva::lagged_result alone = morva::lagged_analysis(X, request, one);
    for (unsigned threads : {2u, 3u}) {
      scripted_host many(draws);
      many.allow_threads(threads);
      const morva::lagged_result shared = morva::lagged_analysis(X, request, many);
      // A tolerance of 0 asks for equal numbers, so even a different rounding on several threads
      // would fail.
      EXPECT_TRUE(arma::approx_equal(shared.empirical, alone.empirical, "absdiff", 0.0));
      EXPECT_TRUE(arma::approx_equal(shared.every, alone.every, "absdiff", 0.0));
      EXPECT_TRUE(arma::approx_equal(shared.maxima, alone.maxima, "absdiff", 0.0));
      EXPECT_EQ(many.used(), one.used());
    }
  }
}

TEST(LaggedAnalysis, EverySetRecordsItsRefinementWhateverTheThreads) {
  std::mt19937 gen(9);
  const arma::mat X = arma::cumsum(normal_matrix(gen, 200, 3));
  morva::lagged_request request;
  // The two items together involve all three series, so each of them needs a surrogate in every
  // set.
  request.surrogates = {{0, 1, 1, 0}, {1, 2, 0, 0}};
  request.groups = 1;
  request.statistics.ties = morva::tie_rule::chatterjee;
  request.n_surr = 7;
  request.max_iter = 30;
  request.rank_share = 0.01;
  request.record_refinement = true;
  for (const morva::null_kind kind :
       {morva::null_kind::independent, morva::null_kind::shared_phases,
        morva::null_kind::permutation}) {
    request.null = kind;
    const std::vector<double> draws = uniform_draws(gen, 200 * 3 * 7);
    scripted_host one(draws);
    const morva::lagged_result alone = morva::lagged_analysis(X, request, one);
    // The record has one row per series and one column per surrogate set.
    ASSERT_EQ(alone.rounds.n_rows, 3u);
    ASSERT_EQ(alone.rounds.n_cols, 7u);
    if (kind == morva::null_kind::permutation) {
      // A permutation has no rounds to count, so every entry must be NaN. NaN is the only value
      // unequal to itself, which is what the comparison of the matrix with itself tests entry by
      // entry.
      EXPECT_TRUE(alone.rounds.has_nan() &&
                  arma::all(arma::vectorise(alone.rounds != alone.rounds)));
      continue;
    }
    // The upper limit is the cap set in max_iter; a refinement that reaches it is recorded with
    // the cap itself.
    EXPECT_TRUE(arma::all(arma::vectorise(alone.rounds >= 2 && alone.rounds <= 30)));
    EXPECT_TRUE(arma::all(arma::vectorise(alone.discrepancy > 0 && alone.discrepancy < 1)));
    if (kind == morva::null_kind::shared_phases) {
      // Under shared phases the first and the last series must show the same number of rounds in
      // every set; independent surrogates carry no such rule.
      EXPECT_TRUE(arma::all(arma::vectorise(alone.rounds.row(0) == alone.rounds.row(2))));
    }
    scripted_host many(draws);
    many.allow_threads(2);
    const morva::lagged_result shared = morva::lagged_analysis(X, request, many);
    // What is recorded about the refinement must not depend on the threads either, so it is
    // compared as exactly as the statistics.
    EXPECT_TRUE(arma::approx_equal(shared.rounds, alone.rounds, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(shared.discrepancy, alone.discrepancy, "absdiff", 0.0));
    EXPECT_TRUE(arma::approx_equal(shared.every, alone.every, "absdiff", 0.0));
  }
}

}  // namespace
