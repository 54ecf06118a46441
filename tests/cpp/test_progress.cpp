// Progress: what a host passes on of the reports a computation makes, and the reports of a batch.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "core/progress_throttle.h"
#include "scripted_host.h"
#include "surrogates/iaaft.h"

namespace {

struct report {
  unsigned long long done;
  unsigned long long total;
  std::int64_t at;
  unsigned long long passed;  // units passed on
};

// Times in milliseconds, a period of 250 starting at 1000: the first report that does not finish
// goes through at 1250, each later one a period after the last that went through, the finishing
// one always, and never a report without new units.
TEST(ProgressThrottle, PassesOnePerPeriodTheUnitsSinceTheLastAndAlwaysTheEnd) {
  const std::vector<std::vector<report>> cases = {
      // A computation shorter than a period: only its end.
      {{1, 3, 1000, 0}, {2, 3, 1100, 0}, {3, 3, 1200, 3}},
      // A long one: once a period, each time with everything since the last.
      {{1, 10, 1100, 0},
       {2, 10, 1250, 2},
       {3, 10, 1300, 0},
       {4, 10, 1499, 0},
       {5, 10, 1500, 3},
       {9, 10, 2000, 4},
       {10, 10, 2001, 1}},
      // Nothing new, not even at the end; the end once only; a report going back is ignored.
      {{0, 2, 5000, 0}, {2, 2, 5000, 2}, {2, 2, 9000, 0}, {1, 2, 9500, 0}},
      // Nothing to do at all.
      {{0, 0, 1000, 0}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    morva::progress_throttle gate(250, 1000);
    for (const report& r : cases[c]) {
      EXPECT_EQ(gate.units_to_pass(r.done, r.total, r.at), r.passed)
          << "case " << c << ", " << r.done << " of " << r.total << " at " << r.at;
    }
  }
}

TEST(Progress, ABatchReportsEverySurrogateWhenDone) {
  std::mt19937 gen(41);
  const arma::vec x = {3, 1, 4, 1, 5, 9, 2, 6};
  scripted_host rng(uniform_draws(gen, 100));
  morva::surrogate_iaaft(x, 4, 5, rng);
  const std::vector<std::pair<unsigned long long, unsigned long long>> expected = {
      {1, 4}, {2, 4}, {3, 4}, {4, 4}};
  EXPECT_EQ(rng.reports(), expected);
}

}  // namespace
