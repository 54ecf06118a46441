// The surrogates computed in workspaces (one plan and one set of buffers per call) against the
// straightforward composition of the operations on Armadillo's built-in transforms, the way the
// surrogates were computed before the plans. With the Armadillo engine they agree bit for bit; with
// FFTW only rounding differs, which cannot reorder the well separated values of these fixtures, so
// they agree there too.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/failures.h"
#include "plan_methods.h"
#include "scripted_host.h"
#include "surrogates/iaaft.h"
#include "surrogates/largest_change.h"
#include "surrogates/miaaft.h"
#include "surrogates/rank_order_remap.h"
#include "surrogates/shared_phases.h"
#include "surrogates/spectral.h"

namespace {

using method = morva::spectral_plan::method;

// Repeatable draws in [0, 1): the first is the fractional part of 0.318 * 9.73 + 0.1379 = 3.23204,
// so 0.23204. A longer request starts with the values of a shorter one, which lets tests split one
// sequence between surrogates.
std::vector<double> draws(std::size_t count) {
  std::vector<double> u(count);
  double v = 0.318;
  for (auto& d : u) {
    v = std::fmod(v * 9.73 + 0.1379, 1.0);
    d = v;
  }
  return u;
}

// A random walk of n steps in [-1, 1): continuous values, an amplitude spectrum falling with the
// frequency.
arma::vec walk(arma::uword n, double seed) {
  arma::vec x(n);
  double level = 0.0;
  double v = seed;
  for (arma::uword t = 0; t < n; ++t) {
    v = std::fmod(v * 7.77 + 0.4142, 1.0);
    // Adds the step to the running level and stores the new level. With seed 0.21 the first v is
    // 0.0459, a step of -0.9082.
    x[t] = level += 2.0 * v - 1.0;
  }
  return x;
}

namespace reference {

// Builds the spectrum amplitude * exp(i * phase) and transforms it back. Phases drawn
// independently for all frequencies are not conjugate symmetric, so the inverse is complex in
// general and its real part is taken.
arma::vec synthesize(const arma::vec& amplitudes, const arma::vec& phases) {
  const arma::cx_vec rotations = arma::exp(arma::cx_vec(arma::zeros(phases.n_elem), phases));
  return arma::real(arma::ifft(arma::cx_vec(amplitudes % rotations)));
}

// One refinement loop from the initial iterates S (a column per series), with one convergence test
// over all columns, then the final remap.
arma::mat refine(arma::mat S, const arma::mat& sorted, const arma::mat& amplitudes, int max_iter) {
  for (int iteration = 1; iteration <= max_iter; ++iteration) {
    arma::mat next(arma::size(S));
    for (arma::uword j = 0; j < S.n_cols; ++j) {
      // Each pass first restores the values of the series in the rank order of the iterate, then
      // keeps just the phases of that result and puts the wanted amplitudes back.
      const arma::vec remapped = morva::rank_order_remap(S.col(j), sorted.col(j));
      next.col(j) = synthesize(amplitudes.col(j), arma::arg(arma::fft(remapped)));
    }
    // Measured before S is overwritten. The maximum runs over all columns, so one column that
    // still moves keeps the others iterating too.
    const double change = morva::largest_change(next, S);
    S = next;
    // The test follows the assignment, so the iterate that met the tolerance is the one remapped
    // below.
    if (change < morva::iaaft_tolerance) break;
  }
  arma::mat out(arma::size(S));
  for (arma::uword j = 0; j < S.n_cols; ++j) {
    // Synthesis disturbs the values, so this last remap is what makes each column a permutation of
    // its sorted values. With max_iter 0 it is applied directly to the initial iterate.
    out.col(j) = morva::rank_order_remap(S.col(j), sorted.col(j));
  }
  return out;
}

arma::vec iaaft(const arma::vec& x, int max_iter, morva::host& rng) {
  arma::vec phases(x.n_elem);
  // One draw for each point, in position order, scaled to an angle: 0.25 becomes pi / 2. The
  // workspace version must consume its draws in the same order to agree.
  for (auto& phase : phases) phase = (rng.runif(0.0, 1.0) * 2.0) * 3.141592653589793;
  const arma::vec amplitudes = arma::abs(arma::fft(x));
  return refine(synthesize(amplitudes, phases), morva::sorted_values(x), amplitudes, max_iter);
}

arma::mat miaaft(const arma::mat& X, int max_iter, morva::host& rng) {
  arma::mat sorted(arma::size(X));
  arma::mat amplitudes(arma::size(X));
  for (arma::uword j = 0; j < X.n_cols; ++j) {
    sorted.col(j) = morva::sorted_values(X.col(j));
    amplitudes.col(j) = arma::abs(arma::fft(arma::vec(X.col(j))));
  }
  // One phase vector is drawn for the whole matrix, and the columns differ at the start by their
  // amplitudes alone.
  const arma::vec phases = morva::generate_shared_random_phases(static_cast<int>(X.n_rows), rng);
  arma::mat S(arma::size(X));
  for (arma::uword j = 0; j < X.n_cols; ++j) S.col(j) = synthesize(amplitudes.col(j), phases);
  return refine(S, sorted, amplitudes, max_iter);
}

}  // namespace reference

// Under FFTW 211 is transformed by Rader's convolution and 393 = 3 * 131 by chirp-z, the others
// directly; every length is also run with each method it admits.
const arma::uword lengths[] = {1, 2, 13, 64, 211, 393, 500};
// A cap of 0 checks the remapped first iterate by itself and 1 a single refinement; the larger
// caps leave room for the tolerance to end the loop.
const int iteration_caps[] = {0, 1, 10, 100};

TEST(SurrogateWorkspaces, UnivariateSurrogatesAreThoseOfTheStraightforwardComposition) {
  for (arma::uword n : lengths) {
    const arma::vec x = walk(n, 0.21);
    const arma::vec values = morva::sorted_values(x);
    for (int max_iter : iteration_caps) {
      // The expected surrogate is computed once per length and cap, and each transform method then
      // gets a new host with the same draws.
      scripted_host reference_draws(draws(n));
      const arma::vec expected = reference::iaaft(x, max_iter, reference_draws);
      for (method how : methods_for(n)) {
        morva::iaaft_workspace work(n, how);
        arma::vec amplitudes;
        morva::amplitude_spectrum(x, work.plan, amplitudes);
        arma::vec surrogate(n, arma::fill::zeros);
        scripted_host rng(draws(n));
        morva::generate_single_iaaft_worker(values, amplitudes, surrogate, max_iter, rng, work);
        EXPECT_EQ(rng.used(), n);
        // Checked apart from the comparison below, so a surrogate that loses or repeats a value is
        // told from one that merely has another order.
        EXPECT_TRUE(arma::all(arma::sort(surrogate) == values)) << n << " " << max_iter;
        EXPECT_TRUE(arma::all(surrogate == expected)) << n << " " << max_iter;
      }
    }
  }
}

TEST(SurrogateWorkspaces, MultivariateSurrogatesAreThoseOfTheStraightforwardComposition) {
  for (arma::uword n : lengths) {
    const arma::mat X = arma::join_rows(walk(n, 0.37), walk(n, 0.61), -walk(n, 0.83));
    // The number of frequencies strictly between zero and n / 2: 31 for n = 64, 6 for n = 13, and
    // none for one or two points.
    const std::size_t drawn = n >= 3 ? (n - 1) / 2 : 0;
    for (int max_iter : iteration_caps) {
      scripted_host reference_draws(draws(drawn));
      const arma::mat expected = reference::miaaft(X, max_iter, reference_draws);
      for (method how : methods_for(n)) {
        morva::miaaft_workspace work(X, how);
        arma::mat out(arma::size(X), arma::fill::zeros);
        scripted_host rng(draws(drawn));
        morva::generate_single_miaaft(work, out, max_iter, rng);
        EXPECT_EQ(rng.used(), drawn);
        EXPECT_TRUE(arma::all(arma::vectorise(out == expected))) << n << " " << max_iter;
      }
    }
  }
}

TEST(SurrogateWorkspaces, TieHeavySeriesKeepTheirValuesAndDraws) {
  for (arma::uword n : {13u, 211u}) {
    // Steps are at most 1 in size, so dividing by 3 and flooring turns stretches of the walk into
    // runs of equal values.
    const arma::vec x = arma::floor(walk(n, 0.55) / 3.0);
    const arma::mat X = arma::join_rows(x, arma::floor(walk(n, 0.91) / 2.0));
    for (method how : methods_for(n)) {
      morva::iaaft_workspace work(n, how);
      arma::vec amplitudes;
      morva::amplitude_spectrum(x, work.plan, amplitudes);
      arma::vec surrogate(n);
      scripted_host rng(draws(n));
      morva::generate_single_iaaft_worker(arma::sort(x), amplitudes, surrogate, 30, rng, work);
      EXPECT_EQ(rng.used(), n);
      EXPECT_TRUE(arma::all(arma::sort(surrogate) == arma::sort(x)));

      morva::miaaft_workspace multivariate(X, how);
      arma::mat out(arma::size(X));
      // The host offers n draws, more than needed, so the count below shows that just (n - 1) / 2
      // were taken: 6 of 13, or 105 of 211.
      scripted_host shared(draws(n));
      morva::generate_single_miaaft(multivariate, out, 30, shared);
      EXPECT_EQ(shared.used(), (n - 1) / 2);
      for (arma::uword j = 0; j < X.n_cols; ++j) {
        EXPECT_TRUE(arma::all(arma::sort(out.col(j)) == arma::sort(X.col(j))));
      }
    }
  }
}

// Nothing of one surrogate is left in the workspace for the next: each equals the surrogate of a
// fresh workspace from the same draws.
TEST(SurrogateWorkspaces, ReusedWorkspacesCarryNothingOver) {
  const arma::uword n = 64;
  const arma::vec x = walk(n, 0.44);
  const std::vector<double> u = draws(2 * n);
  // The second half of the draws is what the second surrogate below receives, after the first has
  // used n of them.
  const std::vector<double> second(u.begin() + n, u.end());

  morva::iaaft_workspace work(n);
  const arma::vec amplitudes = morva::amplitude_spectrum(x);
  const arma::vec values = morva::sorted_values(x);
  arma::vec first_surrogate(n);
  arma::vec second_surrogate(n);
  scripted_host both(u);
  morva::generate_single_iaaft_worker(values, amplitudes, first_surrogate, 50, both, work);
  morva::generate_single_iaaft_worker(values, amplitudes, second_surrogate, 50, both, work);
  arma::vec fresh(n);
  scripted_host alone(second);
  // This overload takes no workspace, which makes it the fresh run that the reused workspace must
  // match.
  morva::generate_single_iaaft_worker(values, amplitudes, fresh, 50, alone);
  EXPECT_TRUE(arma::all(second_surrogate == fresh));

  const arma::mat X = arma::join_rows(x, walk(n, 0.12));
  morva::miaaft_workspace multivariate(X);
  arma::mat out(n, 2);
  scripted_host shared(draws(2 * ((n - 1) / 2)));
  morva::generate_single_miaaft(multivariate, out, 50, shared);
  morva::generate_single_miaaft(multivariate, out, 50, shared);
  arma::mat fresh_out(n, 2);
  const std::vector<double> v = draws(2 * ((n - 1) / 2));
  // For n = 64 each multivariate surrogate takes 31 draws, so the second one starts at draw 31 of
  // 62.
  scripted_host later(std::vector<double>(v.begin() + (n - 1) / 2, v.end()));
  morva::generate_single_miaaft(X, fresh_out, 50, later);
  EXPECT_TRUE(arma::all(arma::vectorise(out == fresh_out)));
}

// A surrogate's first iterate can have the very order that ended the surrogate before (here it
// does: the same draws, the first surrogate left unrefined), and must still be refined.
TEST(SurrogateWorkspaces, AFirstIterateInTheLastOrderIsStillRefined) {
  const arma::uword n = 64;
  const arma::mat X = arma::join_rows(walk(n, 0.29), walk(n, 0.71));
  const std::vector<double> u = draws((n - 1) / 2);
  std::vector<double> twice = u;
  // The draws are repeated, so both calls begin from identical phases and thus from the same first
  // iterate.
  twice.insert(twice.end(), u.begin(), u.end());

  morva::miaaft_workspace work(X);
  scripted_host reused(twice);
  arma::mat unrefined(arma::size(X));
  arma::mat out(arma::size(X));
  morva::generate_single_miaaft(work, unrefined, 0, reused);
  morva::generate_single_miaaft(work, out, 10, reused);
  arma::mat fresh(arma::size(X));
  scripted_host alone(u);
  morva::generate_single_miaaft(X, fresh, 10, alone);
  EXPECT_TRUE(arma::all(arma::vectorise(out == fresh)));
  // Guards the check above: if refinement changed nothing for this fixture, a skipped refinement
  // would pass unnoticed.
  EXPECT_FALSE(arma::all(arma::vectorise(out == unrefined)));
}

TEST(SurrogateWorkspaces, EmptyAndOnePointSeries) {
  for (int max_iter : {0, 5}) {
    morva::iaaft_workspace one(1);
    arma::vec surrogate(1);
    scripted_host rng(draws(1));
    // The transform of a single value is that value, so 4.5 is its own amplitude. One phase is
    // still drawn, whatever the cap, and the remap can only return 4.5.
    morva::generate_single_iaaft_worker({4.5}, {4.5}, surrogate, max_iter, rng, one);
    EXPECT_EQ(surrogate[0], 4.5);
    EXPECT_EQ(rng.used(), 1u);

    morva::miaaft_workspace one_row(arma::mat({{2.0, -1.0}}));
    arma::mat out(1, 2);
    // A host without draws is enough here, as a single row has no frequency that needs a random
    // phase.
    scripted_host none;
    morva::generate_single_miaaft(one_row, out, max_iter, none);
    EXPECT_TRUE(arma::all(arma::vectorise(out == arma::mat({{2.0, -1.0}}))));
  }

  morva::iaaft_workspace empty(0);
  arma::vec surrogate;
  scripted_host rng;
  // An empty series passes with no iterations asked for, but a single iteration raises
  // empty_series, so the outcome depends on max_iter.
  morva::generate_single_iaaft_worker(arma::vec(), arma::vec(), surrogate, 0, rng, empty);
  EXPECT_THROW(
      morva::generate_single_iaaft_worker(arma::vec(), arma::vec(), surrogate, 1, rng, empty),
      morva::empty_series);
  morva::miaaft_workspace no_rows(arma::mat(0, 2));
  arma::mat out;
  EXPECT_THROW(morva::generate_single_miaaft(no_rows, out, 1, rng), std::out_of_range);
  EXPECT_EQ(rng.used(), 0u);
}

// The values, amplitudes and output all have length 4, which leaves the workspace of length 5 as
// the sole mismatch.
TEST(SurrogateWorkspaces, AWorkspaceOfAnotherLengthIsRefused) {
  morva::iaaft_workspace work(5);
  arma::vec surrogate(4);
  scripted_host rng(draws(4));
  EXPECT_THROW(
      morva::generate_single_iaaft_worker(arma::vec(4, arma::fill::ones),
                                          arma::vec(4, arma::fill::ones), surrogate, 3, rng, work),
      std::logic_error);
}

}  // namespace
