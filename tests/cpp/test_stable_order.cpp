/*
 * Checks morva::stable_order and morva::reorder_stable against a plain std::stable_sort over
 * positions. Generated series go to both, and the permutations must agree element by element, so a
 * tie broken differently is a failure. The reordering tests start from permutations near to and
 * far from the answer and hand one scratch to successive calls, so state left by one call would
 * show in the next. Further tests cover NaN and interrupts, the latter by counting the looks at a
 * scripted host.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/blocks.h"
#include "core/failures.h"
#include "core/stable_order.h"
#include "scripted_host.h"

namespace {

// The definition: positions by ascending value, equal values in position order.
std::vector<arma::uword> reference_order(const std::vector<double>& x) {
  std::vector<arma::uword> order(x.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](arma::uword a, arma::uword b) { return x[a] < x[b]; });
  return order;
}

std::vector<double> series(std::size_t n, std::uint64_t seed, bool ties) {
  const double inf = std::numeric_limits<double>::infinity();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double pool[] = {-inf, -1e300, -2.5, -tiny, -0.0, 0.0, tiny, 1.0, 3.5, 1e300, inf};
  std::vector<double> x(n);
  for (auto& v : x) {
    // Unsigned arithmetic wraps modulo 2^64, so a seed gives the same sequence on each run.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits fit a double exactly, so u lies in [0, 1) and u * 11 truncates to an index
    // from 0 to 10.
    const double u = static_cast<double>(seed >> 11) * 0x1.0p-53;
    // With ties, u = 0.4 gives index 4, the value -0.0, which compares equal to the 0.0 at index 5
    // and must stay in position order with it. Without ties, the scale runs from 2^0 to 2^39, so
    // magnitudes differ widely.
    v = ties ? pool[static_cast<int>(u * 11)] : (u - 0.5) * std::ldexp(1.0, (seed >> 3) % 40);
  }
  return x;
}

TEST(StableOrder, MatchesTheDefinitionOnShortLongAndTiedSeries) {
  for (std::size_t n : {0, 1, 2, 5, 47, 48, 49, 300, 5000, 65535, 65536, 200000}) {
    for (bool ties : {false, true}) {
      const std::vector<double> x = series(n, n * 31 + ties, ties);
      const arma::uvec order = morva::stable_order(arma::vec(x));
      ASSERT_EQ(order.n_elem, n);
      // std::equal reads n elements of the reference unchecked, so the length is asserted first.
      EXPECT_TRUE(std::equal(order.begin(), order.end(), reference_order(x).begin()))
          << "n " << n << " ties " << ties;
    }
  }
}

TEST(StableOrder, ReorderingFromAnyPermutationGivesTheSameOrder) {
  for (std::size_t n : {1, 3, 60, 2000}) {
    const std::vector<double> before = series(n, 7 + n, n % 2 == 0);
    std::vector<double> after = before;
    // Swaps neighbours at positions 0, 9, 18 and so on, which leaves the old order close to the
    // new one: n = 60 gets seven swaps, n = 1 none.
    for (std::size_t i = 0; i + 1 < n; i += 9) std::swap(after[i], after[i + 1]);
    const std::vector<arma::uword> expected = reference_order(after);

    morva::order_scratch scratch;
    std::vector<arma::uword> nearly = reference_order(before);
    morva::reorder_stable(after.data(), n, nearly.data(), scratch);
    EXPECT_EQ(nearly, expected) << n;

    std::vector<arma::uword> reversed(n);
    // Counting up through reverse iterators gives n - 1 down to 0, so equal values also start in
    // the wrong position order.
    std::iota(reversed.rbegin(), reversed.rend(), 0);
    morva::reorder_stable(after.data(), n, reversed.data(), scratch);
    EXPECT_EQ(reversed, expected) << n;

    std::vector<arma::uword> exact = expected;
    morva::reorder_stable(after.data(), n, exact.data(), scratch);
    EXPECT_EQ(exact, expected) << n;

    // Steps down once, yet needs about n * n / 4 moves: more than the insertion may spend.
    std::vector<arma::uword> rotated = expected;
    std::rotate(rotated.begin(), rotated.begin() + n / 2, rotated.end());
    morva::reorder_stable(after.data(), n, rotated.data(), scratch);
    EXPECT_EQ(rotated, expected) << n;

    // One value far from the rest puts the others in one bucket, whose insertion gives up on a
    // shuffled start; an infinite value leaves the buckets no finite range.
    for (double far : {1e300, std::numeric_limits<double>::infinity()}) {
      std::vector<double> spread = after;
      spread[n / 2] = far;
      std::vector<arma::uword> shuffled(n);
      std::iota(shuffled.begin(), shuffled.end(), 0);
      std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(static_cast<unsigned>(n)));
      morva::reorder_stable(spread.data(), n, shuffled.data(), scratch);
      EXPECT_EQ(shuffled, reference_order(spread)) << n << " " << far;
    }
  }
}

TEST(StableOrder, RefusesNaN) {
  std::vector<double> x = series(100, 3, true);
  // NaN compares false with everything, so no ascending order exists for reference_order to
  // supply; the refusal itself is what gets checked.
  x[60] = std::nan("");
  EXPECT_THROW(morva::stable_order(arma::vec(x)), morva::nan_in_order);
  morva::order_scratch scratch;
  std::vector<arma::uword> order(100);
  std::iota(order.begin(), order.end(), 0);
  EXPECT_THROW(morva::reorder_stable(x.data(), 100, order.data(), scratch), morva::nan_in_order);
}

// Long series are ordered in blocks with a look for an interrupt between them, only when the
// scratch names a host, and the order is the same either way; an interrupt ends the order at once.
TEST(StableOrder, LongSeriesLookForInterruptsBetweenBlocksWhenAsked) {
  const std::size_t n = 2 * morva::pass_block + 3;
  for (bool ties : {false, true}) {
    const std::vector<double> x = series(n, 11 + ties, ties);
    const std::vector<arma::uword> expected = reference_order(x);
    std::vector<double> moved = x;
    for (std::size_t i = 0; i + 1 < n; i += 1000) std::swap(moved[i], moved[i + 1]);
    const std::vector<arma::uword> expected_moved = reference_order(moved);

    std::vector<arma::uword> order(n);
    morva::order_scratch quiet;
    morva::stable_order(x.data(), n, order.data(), quiet);
    EXPECT_EQ(order, expected);

    scripted_host host;
    morva::order_scratch watched;
    watched.interrupts = &host;
    std::vector<arma::uword> checked(n);
    morva::stable_order(x.data(), n, checked.data(), watched);
    EXPECT_EQ(checked, expected);
    const std::size_t ordering_checks = host.checks();
    EXPECT_GE(ordering_checks, 3u) << ties;
    // From a nearby order (an insertion) and from a far one (ordered afresh).
    morva::reorder_stable(moved.data(), n, checked.data(), watched);
    EXPECT_EQ(checked, expected_moved);
    std::vector<arma::uword> reversed(n);
    std::iota(reversed.rbegin(), reversed.rend(), 0);
    morva::reorder_stable(moved.data(), n, reversed.data(), watched);
    EXPECT_EQ(reversed, expected_moved);
    // The count is cumulative, so the two reorderings together must have added at least three
    // looks.
    EXPECT_GT(host.checks(), ordering_checks + 2) << ties;

    // Interrupts at the first, a middle and the last look of the complete ordering measured above.
    // The look that throws is not counted, hence the equality with at.
    for (std::size_t at : {std::size_t(0), ordering_checks / 2, ordering_checks - 1}) {
      scripted_host interrupting;
      interrupting.interrupt_after(at);
      // The scratch holds a bare pointer to a host that dies with this iteration, so it is set
      // anew each time.
      watched.interrupts = &interrupting;
      EXPECT_THROW(morva::stable_order(x.data(), n, checked.data(), watched), host_interrupt);
      EXPECT_EQ(interrupting.checks(), at);
    }
  }
}

}  // namespace
