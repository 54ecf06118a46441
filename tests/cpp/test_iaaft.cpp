/*
 * Runs the univariate surrogate generator on scripted draws, so that results and the number of
 * draws taken can be asserted exactly. The cases go through a helper that prepares the sorted
 * values and the amplitude spectrum, or call the worker or the batch routine directly. A host uses
 * up its draws as it runs, so two runs that are to be compared each need a fresh host holding the
 * same numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/failures.h"
#include "scripted_host.h"
#include "surrogates/iaaft.h"
#include "surrogates/rank_order_remap.h"
#include "surrogates/spectral.h"

namespace {

arma::vec one_surrogate(const arma::vec& x, int max_iter, scripted_host& rng) {
  arma::vec out(x.n_elem, arma::fill::zeros);
  morva::generate_single_iaaft_worker(morva::sorted_values(x), morva::amplitude_spectrum(x), out,
                                      max_iter, rng);
  return out;
}

TEST(Iaaft, DrawsOnePhasePerBinAndKeepsTheValues) {
  const arma::vec x = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5};
  // A cap of zero or below still takes all 11 draws and still returns a rearrangement of the
  // values.
  for (int max_iter : {-3, 0, 1, 2, 50}) {
    scripted_host rng(recurrence_draws(x.n_elem));
    const arma::vec s = one_surrogate(x, max_iter, rng);
    EXPECT_EQ(rng.used(), x.n_elem) << max_iter;
    EXPECT_TRUE(arma::all(arma::sort(s) == arma::sort(x))) << max_iter;
  }
}

TEST(Iaaft, WithoutRefinementTheResultIsTheRemapOfTheRandomPhaseSeries) {
  const arma::vec x = {0.2, 1.7, -0.4, 2.2, 0.9};
  const std::vector<double> u = recurrence_draws(5);
  arma::vec phases(5);
  // A draw of 0.25 becomes a quarter turn, about 1.5708. The final comparison can be exact because
  // both sides hold the series' own values, and the phases only decide their order.
  for (int k = 0; k < 5; ++k) phases[k] = (u[k] * 2.0) * 3.141592653589793;
  const arma::vec expected = morva::rank_order_remap(
      morva::synthesize_from_phases(morva::amplitude_spectrum(x), phases), morva::sorted_values(x));
  scripted_host rng(u);
  EXPECT_TRUE(arma::all(one_surrogate(x, 0, rng) == expected));
}

TEST(Iaaft, SameDrawsGiveTheSameSurrogate) {
  const arma::vec x = arma::cumsum(arma::vec(recurrence_draws(64, 0.9)) - 0.5);
  scripted_host a(recurrence_draws(64));
  scripted_host b(recurrence_draws(64));
  EXPECT_TRUE(arma::all(one_surrogate(x, 30, a) == one_surrogate(x, 30, b)));
}

TEST(Iaaft, ShortAndConstantSeries) {
  scripted_host one(recurrence_draws(1));
  EXPECT_EQ(one_surrogate({4.5}, 10, one)[0], 4.5);
  EXPECT_EQ(one.used(), 1u);
  scripted_host constant(recurrence_draws(6));
  EXPECT_TRUE(arma::all(one_surrogate(arma::vec(6, arma::fill::value(2.0)), 10, constant) == 2.0));
}

TEST(Iaaft, NaNFailsAfterTheDrawsAndLeavesTheBufferAlone) {
  for (int max_iter : {0, 5}) {
    const arma::vec x = {1, std::nan(""), 3};
    // No value of the series is 7, so any write to the buffer before the exception would show.
    arma::vec out = {7, 7, 7};
    scripted_host rng(recurrence_draws(3));
    EXPECT_THROW(morva::generate_single_iaaft_worker(
                     morva::sorted_values(x), morva::amplitude_spectrum(x), out, max_iter, rng),
                 morva::nan_in_order);
    EXPECT_EQ(rng.used(), 3u);
    EXPECT_TRUE(arma::all(out == 7.0));
  }
}

TEST(Iaaft, EmptySeries) {
  scripted_host rng;
  arma::vec out;
  // With no rounds an empty series passes without effect; asking for even one round makes it an
  // error.
  morva::generate_single_iaaft_worker(arma::vec(), arma::vec(), out, 0, rng);
  EXPECT_THROW(morva::generate_single_iaaft_worker(arma::vec(), arma::vec(), out, 1, rng),
               morva::empty_series);
  EXPECT_EQ(rng.used(), 0u);
}

TEST(Iaaft, BatchRefusesANegativeCountAndTakesColumnsInDrawOrder) {
  const arma::vec x = {5, 2, 8, 1, 9, 3};
  scripted_host refused(recurrence_draws(6));
  EXPECT_THROW(morva::surrogate_iaaft(x, -1, 5, refused), host_stop);
  EXPECT_EQ(refused.used(), 0u);

  const std::vector<double> u = recurrence_draws(18);
  scripted_host batch(u);
  const arma::mat s = morva::surrogate_iaaft(x, 3, 20, batch);
  EXPECT_EQ(batch.used(), 18u);
  // Each surrogate of six values takes six draws, so the third column starts at draw 12.
  scripted_host third(std::vector<double>(u.begin() + 12, u.end()));
  EXPECT_TRUE(arma::all(s.col(2) == one_surrogate(x, 20, third)));
}

}  // namespace
