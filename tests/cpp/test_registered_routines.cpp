// The registered cross-correlation and matrix routines against a plain composition of the xi
// coefficient on freshly copied segments and one multivariate surrogate per draw: on random
// tie-heavy inputs (and for the matrix, tie-heavy columns beside continuous ones) both must give
// identical values and take identical draws, in the same order. And all three refuse results
// beyond the memory the process has before they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "registered/registered_routines.h"
#include "scripted_host.h"
#include "surrogates/miaaft.h"
#include "xi/xi_coefficient.h"

namespace {

// Few distinct values, signed zeros among them, so that ties are the rule.
arma::vec tie_heavy(arma::uword n, std::mt19937& gen) {
  // The two zeros compare equal, so the nine entries hold eight distinct values and a vector
  // longer than eight must contain a tie.
  const std::vector<double> pool = {-2.5, -1, -0.0, 0.0, 0.5, 1, 3, 0.25, -0.75};
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  arma::vec v(n);
  for (double& e : v) e = pool[pick(gen)];
  return v;
}

// Distinct values: such a series draws nothing when its segments are ranked.
arma::vec continuous(arma::uword n, std::mt19937& gen) {
  std::normal_distribution<double> normal;
  arma::vec v(n);
  for (double& e : v) e = normal(gen);
  return v;
}

// Both ends are included, so uniform_int(0, 4, gen) == 0 holds for one value in five.
int uniform_int(int lo, int hi, std::mt19937& gen) {
  return std::uniform_int_distribution<int>(lo, hi)(gen);
}

// Returns a copy that owns its elements. The length must be at least 1: subvec takes an inclusive
// last index, and a length of 0 at first = 0 would wrap the unsigned subtraction.
arma::vec segment(const arma::vec& v, arma::uword first, arma::uword length) {
  return arma::vec(v.subvec(first, first + length - 1));
}

// Pairs a[t] with b[t + lag] by cutting the end of a and the start of b. With five values and lag
// 2, a[0..2] meets b[2..4]. The lag must stay below the length; the callers keep it at most n - 2,
// so at least two pairs remain.
double lead_xi(const arma::vec& a, const arma::vec& b, arma::uword lag, scripted_host& rng) {
  const arma::uword m = a.n_elem - lag;
  return morva::xi_coefficient(segment(a, 0, m), segment(b, lag, m), rng);
}

// Compares exactly, without a tolerance, since both sides should do the same arithmetic on the
// same draws. The length test has to come first: this form of std::equal reads as many elements of
// b as a has.
bool same(const arma::vec& a, const arma::vec& b) {
  return a.n_elem == b.n_elem && std::equal(a.begin(), a.end(), b.begin());
}

// Compares all three dimensions before the elements, so cubes with equal element counts but
// different shapes are unequal.
bool same(const arma::cube& a, const arma::cube& b) {
  return arma::size(a) == arma::size(b) && std::equal(a.begin(), a.end(), b.begin());
}

// The reference for the cross-correlation. Its order of calls fixes the order of draws: observed
// coefficients by lag, x leading before y, then for each surrogate its generation, lag 0, and the
// positive lags. Without bidirectional the y results stay empty and take no draws.
morva::xi_ccf_result plain_ccf(const arma::vec& x, const arma::vec& y, int max_lag, int n_surr,
                               int max_iter, bool bidirectional, scripted_host& rng) {
  morva::xi_ccf_result out;
  std::vector<double> x_leads, y_leads, lag0, lagged;
  for (int lag = 0; lag <= max_lag; ++lag) {
    x_leads.push_back(lead_xi(x, y, lag, rng));
    if (bidirectional) y_leads.push_back(lead_xi(y, x, lag, rng));
  }
  // Joining the series as two columns makes each surrogate pair come from one multivariate call
  // rather than from two independent ones.
  const arma::mat pair = arma::join_rows(x, y);
  for (int s = 0; s < n_surr; ++s) {
    arma::mat surrogate(x.n_elem, 2, arma::fill::zeros);
    morva::generate_single_miaaft(pair, surrogate, max_iter, rng);
    const arma::vec xs = surrogate.col(0);
    const arma::vec ys = surrogate.col(1);
    // The two directions are computed in separate statements because C++ leaves the evaluation
    // order of function arguments open; two drawing calls inside one std::max could swap their
    // draws.
    double t0 = morva::xi_coefficient(xs, ys, rng);
    if (bidirectional) t0 = std::max(t0, morva::xi_coefficient(ys, xs, rng));
    // This start value is also the result when max_lag is below 1 and the loop over lags does not
    // run.
    double tmax = -1.0;
    for (int lag = 1; lag <= max_lag; ++lag) {
      tmax = std::max(tmax, lead_xi(xs, ys, lag, rng));
      if (bidirectional) tmax = std::max(tmax, lead_xi(ys, xs, lag, rng));
    }
    lag0.push_back(t0);
    lagged.push_back(tmax);
  }
  out.xi_emp_x_leads = arma::vec(x_leads);
  out.xi_emp_y_leads = arma::vec(y_leads);
  out.max_dist_lag0 = arma::vec(lag0);
  out.max_dist_lagged = arma::vec(lagged);
  return out;
}

// The reference for the matrix. Observed coefficients cover every ordered pair, diagonal included,
// with the lag varying fastest; the surrogate maxima leave the diagonal out.
morva::xi_matrix_result plain_matrix(const arma::mat& X, int max_lag, int n_surr, int max_iter,
                                     scripted_host& rng) {
  const arma::uword k = X.n_cols;
  morva::xi_matrix_result out;
  // A max_lag of -1 gives a cube without slices, and the lag loop below then neither writes nor
  // draws.
  out.xi_emp.set_size(k, k, static_cast<arma::uword>(max_lag + 1));
  for (arma::uword i = 0; i < k; ++i) {
    for (arma::uword j = 0; j < k; ++j) {
      for (int lag = 0; lag <= max_lag; ++lag) {
        out.xi_emp(i, j, lag) = lead_xi(X.col(i), X.col(j), lag, rng);
      }
    }
  }
  std::vector<double> lag0, lagged;
  for (int s = 0; s < n_surr; ++s) {
    arma::mat surrogate(X.n_rows, k, arma::fill::zeros);
    morva::generate_single_miaaft(X, surrogate, max_iter, rng);
    // With a single column there is no pair off the diagonal, so both maxima stay at -1.
    double m0 = -1.0;
    double ml = -1.0;
    for (arma::uword i = 0; i < k; ++i) {
      for (arma::uword j = 0; j < k; ++j) {
        if (i == j) continue;
        // Each pair finishes lag 0 and then its positive lags before the next pair starts.
        // Collecting all lag 0 values first would give each coefficient different draws.
        m0 = std::max(m0, morva::xi_coefficient(surrogate.col(i), surrogate.col(j), rng));
        for (int lag = 1; lag <= max_lag; ++lag) {
          ml = std::max(ml, lead_xi(surrogate.col(i), surrogate.col(j), lag, rng));
        }
      }
    }
    lag0.push_back(m0);
    lagged.push_back(ml);
  }
  out.max_dist_lag0 = arma::vec(lag0);
  out.max_dist_lagged = arma::vec(lagged);
  return out;
}

const int max_iters[] = {-1, 0, 1, 3, 40};

TEST(RegisteredRoutines, CrossCorrelationEqualsThePlainComposition) {
  std::mt19937 gen(4101);
  for (int c = 0; c < 120; ++c) {
    const arma::uword n = uniform_int(2, 24, gen);
    const arma::vec x = tie_heavy(n, gen);
    // In about one case in five y is a copy of x, which covers two identical series.
    const arma::vec y = uniform_int(0, 4, gen) == 0 ? x : tie_heavy(n, gen);
    // The range starts at -1, for no lags at all, and its upper end leaves segments of at least
    // two values: n = 2 allows lag 0 at most, n = 24 allows 4.
    const int max_lag = uniform_int(-1, std::min<int>(n - 2, 4), gen);
    const int n_surr = uniform_int(0, 3, gen);
    const int max_iter = max_iters[uniform_int(0, 4, gen)];
    const bool bidirectional = uniform_int(0, 1, gen) == 1;
    const std::vector<double> u = uniform_draws(gen, 20000);

    // Each side gets its own host with the same draws, so the two consume them independently and
    // their counts can be compared.
    scripted_host got_rng(u);
    scripted_host want_rng(u);
    const morva::xi_ccf_result got =
        morva::xi_ccf_maxstat(x, y, max_lag, n_surr, max_iter, bidirectional, got_rng);
    const morva::xi_ccf_result want =
        plain_ccf(x, y, max_lag, n_surr, max_iter, bidirectional, want_rng);
    SCOPED_TRACE(testing::Message()
                 << "case " << c << ": n " << n << ", max_lag " << max_lag << ", n_surr " << n_surr
                 << ", bidirectional " << bidirectional);
    EXPECT_TRUE(same(got.xi_emp_x_leads, want.xi_emp_x_leads));
    EXPECT_TRUE(same(got.xi_emp_y_leads, want.xi_emp_y_leads));
    EXPECT_TRUE(same(got.max_dist_lag0, want.max_dist_lag0));
    EXPECT_TRUE(same(got.max_dist_lagged, want.max_dist_lagged));
    // Equal results alone would not reveal an extra draw taken after the last coefficient.
    EXPECT_EQ(got_rng.used(), want_rng.used());
  }
}

TEST(RegisteredRoutines, MatrixEqualsThePlainComposition) {
  std::mt19937 gen(4103);
  for (int c = 0; c < 80; ++c) {
    const arma::uword t = uniform_int(2, 16, gen);
    const arma::uword k = uniform_int(1, 4, gen);
    arma::mat X(t, k);
    // Columns with and without ties side by side: only the former draw, in the pairs' order.
    for (arma::uword j = 0; j < k; ++j) {
      X.col(j) = uniform_int(0, 2, gen) == 0 ? continuous(t, gen) : tie_heavy(t, gen);
    }
    // Repeating a column gives some matrices a pair off the diagonal whose two series are
    // identical.
    if (k > 2 && uniform_int(0, 2, gen) == 0) X.col(2) = X.col(0);
    const int max_lag = uniform_int(-1, std::min<int>(t - 2, 3), gen);
    const int n_surr = uniform_int(0, 3, gen);
    const int max_iter = max_iters[uniform_int(0, 4, gen)];
    const std::vector<double> u = uniform_draws(gen, 20000);

    scripted_host got_rng(u);
    scripted_host want_rng(u);
    const morva::xi_matrix_result got =
        morva::xi_matrix_maxstat(X, max_lag, n_surr, max_iter, got_rng);
    const morva::xi_matrix_result want = plain_matrix(X, max_lag, n_surr, max_iter, want_rng);
    SCOPED_TRACE(testing::Message() << "case " << c << ": T " << t << ", k " << k << ", max_lag "
                                    << max_lag << ", n_surr " << n_surr);
    EXPECT_TRUE(same(got.xi_emp, want.xi_emp));
    EXPECT_TRUE(same(got.max_dist_lag0, want.max_dist_lag0));
    EXPECT_TRUE(same(got.max_dist_lagged, want.max_dist_lagged));
    EXPECT_EQ(got_rng.used(), want_rng.used());
  }
}

}  // namespace

// Results that need more memory than the process has (counted with their copies into R) are
// refused before anything is allocated or drawn; at the limit they are made.
TEST(RegisteredRoutines, RefuseResultsBeyondTheMemoryLimitBeforeAnyDraw) {
  std::mt19937 gen(2812);
  const arma::vec x = tie_heavy(12, gen);
  const arma::vec y = tie_heavy(12, gen);
  const arma::mat X = arma::join_rows(x, y);
  struct routine_case {
    const char* name;
    double bytes;  // 16 per element of the results: the core's and R's copies
    std::function<void(scripted_host&)> run;
  };
  // The limits count result elements: acf has 3 + 120 + 40 = 163, so 2608 bytes; ccf has 86, so
  // 1376; matrix has 92, so 1472. The lambdas hold references to the series above, which must
  // outlive them.
  const std::vector<routine_case> cases = {
      {"acf", 16.0 * (3 + 3 * 40 + 40),
       [&](scripted_host& rng) { morva::xi_acf_maxstat(x, 3, 40, 2, rng); }},
      {"ccf", 16.0 * (3 + 3 + 40 + 40),
       [&](scripted_host& rng) { morva::xi_ccf_maxstat(x, y, 2, 40, 2, true, rng); }},
      {"matrix", 16.0 * (2 * 2 * 3 + 40 + 40),
       [&](scripted_host& rng) { morva::xi_matrix_maxstat(X, 2, 40, 2, rng); }},
  };
  for (const routine_case& c : cases) {
    scripted_host refused;
    // One byte under the need must be refused, while exactly the need is accepted further down, so
    // the limit itself is allowed.
    refused.limit_memory(c.bytes - 1);
    // The inner handler checks that the message begins with the expected text, then rethrows so
    // that EXPECT_THROW still sees the exception and its type.
    EXPECT_THROW(
        try { c.run(refused); } catch (const host_stop& e) {
          EXPECT_EQ(std::string(e.what()).rfind("C++ Error: cannot allocate the results", 0), 0u)
              << c.name;
          throw;
        },
        host_stop)
        << c.name;
    EXPECT_EQ(refused.used(), 0u) << c.name;

    scripted_host made(uniform_draws(gen, 20000));
    made.limit_memory(c.bytes);
    EXPECT_NO_THROW(c.run(made)) << c.name;
  }
}
