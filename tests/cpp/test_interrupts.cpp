// An interrupt must end every long computation of the core at the check where it comes, by an
// exception that unwinds it: no result, no further draws, and nothing left allocated (which the
// sanitizer build of these tests watches). The checks must come between surrogates and within every
// loop whose rounds can take long, whatever the iteration cap.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analyses/surrogate_source.h"
#include "core/blocks.h"
#include "registered/registered_routines.h"
#include "scripted_host.h"
#include "surrogates/iaaft.h"
#include "surrogates/miaaft.h"
#include "surrogates/spectral.h"
#include "xi/xi_coefficient.h"
#include "xi/xi_statistic.h"

namespace {

std::vector<double> interrupt_draws() {
  std::mt19937 gen(20261220);
  return uniform_draws(gen, 100000);
}

// Normal values rounded to a tenth: ties in every long enough series, so that the xi draw too.
arma::mat rounded_normal(arma::uword n, arma::uword k, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> normal;
  arma::mat m(n, k);
  for (double& e : m) e = std::round(normal(gen) * 10.0) / 10.0;
  return m;
}

struct computation {
  std::string name;
  std::function<void(scripted_host&)> run;
  std::size_t least_checks;  // what the loops that must check guarantee
};

std::vector<computation> computations() {
  const arma::vec x = rounded_normal(48, 1, 1);
  const arma::vec y = rounded_normal(48, 1, 2);
  const arma::mat X = rounded_normal(30, 3, 3);
  const arma::vec values = morva::sorted_values(x);
  const arma::vec amplitudes = morva::amplitude_spectrum(x);
  // The latent set-up sums over every pair of levels: at the least, once per threshold, two sums
  // at the limits of the correlation and ten nodes of its integral for each inverted lag (1..15 of
  // a series of 64, whose lag window ends at 2 sqrt(64)).
  const arma::vec levels = arma::round(rounded_normal(64, 1, 4) * 3.0);
  const std::size_t thresholds = arma::vec(arma::unique(levels)).n_elem - 1;
  // Three refinement rounds never reach the tolerance from random phases on these series.
  return {
      {"batch without refinement",
       [=](scripted_host& rng) { morva::surrogate_iaaft(x, 30, 0, rng); }, 30},
      {"batch with three rounds each",
       [=](scripted_host& rng) { morva::surrogate_iaaft(x, 4, 3, rng); }, 4 * 3},
      {"univariate refinement",
       [=](scripted_host& rng) {
         arma::vec surrogate(x.n_elem, arma::fill::value(7.5));
         try {
           morva::generate_single_iaaft_worker(values, amplitudes, surrogate, 3, rng);
         } catch (const host_interrupt&) {
           EXPECT_TRUE(arma::all(surrogate == 7.5)) << "an interrupted surrogate was written";
           throw;
         }
       },
       3},
      {"multivariate refinement",
       [=](scripted_host& rng) {
         arma::mat out(X.n_rows, X.n_cols, arma::fill::zeros);
         morva::generate_single_miaaft(X, out, 3, rng);
       },
       3},
      {"acf, empirical lags", [=](scripted_host& rng) { morva::xi_acf_maxstat(x, 12, 0, 0, rng); },
       12},
      {"acf, surrogates and their lags",
       [=](scripted_host& rng) { morva::xi_acf_maxstat(x, 4, 20, 0, rng); }, 4 + 20 + 20 * 4},
      {"ccf", [=](scripted_host& rng) { morva::xi_ccf_maxstat(x, y, 4, 10, 0, true, rng); },
       5 + 10 + 10 * 4},
      {"matrix", [=](scripted_host& rng) { morva::xi_matrix_maxstat(X, 2, 5, 0, rng); },
       27 + 5 + 5 * 6 * 3},
      {"latent set-up",
       [=](scripted_host& rng) {
         morva::surrogate_source(levels, morva::null_kind::independent, {0}, rng, {true}, 3);
       },
       thresholds * (2 + 10 * 15)},
  };
}

TEST(Interrupts, EveryLongLoopChecks) {
  for (const computation& c : computations()) {
    scripted_host rng(interrupt_draws());
    c.run(rng);
    EXPECT_GE(rng.checks(), c.least_checks) << c.name;
  }
}

TEST(Interrupts, AnInterruptAtAnyCheckEndsTheComputationThere) {
  for (const computation& c : computations()) {
    scripted_host whole(interrupt_draws());
    c.run(whole);
    const std::size_t step = whole.checks() / 40 + 1;
    std::size_t previous_draws = 0;
    for (std::size_t k = 0; k < whole.checks(); k += step) {
      scripted_host rng(interrupt_draws());
      rng.interrupt_after(k);
      EXPECT_THROW(c.run(rng), host_interrupt) << c.name << ", interrupted after " << k;
      EXPECT_EQ(rng.checks(), k) << c.name;
      // Draws stop at the interrupt: later interrupts never see fewer of them.
      EXPECT_GE(rng.used(), previous_draws) << c.name << ", interrupted after " << k;
      EXPECT_LE(rng.used(), whole.used()) << c.name;
      previous_draws = rng.used();
    }
  }
}

// xi of series of millions of values orders and ranks them, and shuffles their ties, in blocks
// with a look for an interrupt between blocks (also within one long group of ties), so that it can
// be stopped part-way; its draws stop there.
TEST(Interrupts, XiOfLongSeriesChecksWithinItsOrdersRanksAndTieGroups) {
  const arma::uword n = 2 * morva::pass_block + 7;
  std::mt19937 gen(77);
  std::normal_distribution<double> normal;
  arma::vec x(n);
  for (double& e : x) e = normal(gen);
  arma::vec few_groups(n);
  for (double& e : few_groups) e = std::round(normal(gen));
  const arma::vec one_group(n, arma::fill::value(2.5));
  const std::vector<double> u = uniform_draws(gen, n);

  for (const arma::vec& y : {few_groups, one_group}) {
    const std::size_t distinct = arma::unique(y).eval().n_elem;
    scripted_host whole(u);
    const double xi = morva::xi_coefficient(x, y, whole);
    EXPECT_EQ(whole.used(), n - distinct);
    EXPECT_GE(whole.checks(), 10u) << distinct;
    scripted_host again(u);
    EXPECT_EQ(morva::xi_coefficient(x, y, again), xi);

    std::size_t previous_draws = 0;
    for (std::size_t k = 0; k < whole.checks(); k += whole.checks() / 5 + 1) {
      scripted_host rng(u);
      rng.interrupt_after(k);
      EXPECT_THROW(morva::xi_coefficient(x, y, rng), host_interrupt) << distinct << ", " << k;
      EXPECT_EQ(rng.checks(), k);
      EXPECT_GE(rng.used(), previous_draws);
      EXPECT_LE(rng.used(), whole.used());
      previous_draws = rng.used();
    }
    // Interrupted in the middle of the ties' draws, with some but not all made.
    EXPECT_GT(previous_draws, 0u) << distinct;
  }
}

// The statistic of the R face (Chatterjee's tie rule, boosted or not) orders and ranks long series
// in blocks with a look for an interrupt between them, so that it can be stopped long before it
// draws for the ties of its earlier segment; an interrupt there leaves the draws untouched.
TEST(Interrupts, XiStatisticOfLongSeriesChecksWithinItsOrdersAndRanks) {
  const arma::uword n = 2 * morva::pass_block + 7;
  std::mt19937 gen(78);
  std::normal_distribution<double> normal;
  arma::vec tied_x(n);
  for (double& e : tied_x) e = std::round(normal(gen) * 4.0);
  arma::vec y(n);
  for (double& e : y) e = normal(gen);
  const std::vector<double> u = uniform_draws(gen, n);
  // Two orders, the filtering and ranking of the later segment and the filtering of the earlier
  // one each look at least twice (three blocks) before the first draw.
  const std::size_t checks_before_drawing = 8;

  for (unsigned neighbours : {1u, 5u}) {
    morva::xi_settings settings;
    settings.neighbours = neighbours;
    scripted_host whole(u);
    const double xi = morva::xi_statistic(tied_x, y, settings, whole);
    EXPECT_GT(whole.used(), 0u) << neighbours;
    EXPECT_GT(whole.checks(), checks_before_drawing) << neighbours;
    for (std::size_t k = 0; k < checks_before_drawing; ++k) {
      scripted_host rng(u);
      rng.interrupt_after(k);
      EXPECT_THROW(morva::xi_statistic(tied_x, y, settings, rng), host_interrupt) << k;
      EXPECT_EQ(rng.used(), 0u) << neighbours << ", interrupted after " << k;
    }
    scripted_host again(u);
    EXPECT_EQ(morva::xi_statistic(tied_x, y, settings, again), xi) << neighbours;
  }
}

}  // namespace
