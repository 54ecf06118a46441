// The analyses at the sizes of the speed workloads (bench/speed/compare.R), and the two halves of
// the lagged matrix's surrogate stage: one multivariate surrogate, and the lag pairs of one
// surrogate, also at the R face's neighbour counts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "analyses/set_statistics.h"
#include "fixed_host.h"
#include "registered/registered_routines.h"
#include "surrogates/miaaft.h"

namespace {

// k autoregressive columns of length n, coefficients 0.3, 0.4, ...
arma::mat autoregressive(arma::uword n, arma::uword k) {
  fixed_host rng;
  arma::mat X(n, k);
  for (arma::uword j = 0; j < k; ++j) {
    const double phi = 0.3 + 0.1 * static_cast<double>(j);
    double level = 0.0;
    for (arma::uword t = 0; t < n; ++t) X(t, j) = level = phi * level + rng.runif(-1.0, 1.0);
  }
  return X;
}

// Every ordered pair of distinct series among k, at lags 0..max_lag.
std::vector<morva::lag_item> cross_pairs(arma::uword k, arma::uword max_lag) {
  std::vector<morva::lag_item> items;
  for (arma::uword i = 0; i < k; ++i) {
    for (arma::uword j = 0; j < k; ++j) {
      for (arma::uword lag = 0; lag <= max_lag && i != j; ++lag) items.push_back({i, j, lag, 0});
    }
  }
  return items;
}

// Times the statistics of the items and windows of X, as those of one surrogate set.
void time_set_statistics(benchmark::State& state, const arma::mat& X,
                         const std::vector<morva::lag_item>& items,
                         const morva::statistic_settings& settings) {
  morva::set_statistics statistics(settings);
  std::vector<double> values(items.size() * settings.count() + settings.windows.count());
  fixed_host rng;
  for (auto _ : state) {
    statistics.compute(X, items, rng, values.data());
    benchmark::DoNotOptimize(values.data());
  }
}

void acf_workload(benchmark::State& state) {
  const arma::vec x = autoregressive(1000, 1).col(0);
  for (auto _ : state) {
    fixed_host rng;
    benchmark::DoNotOptimize(
        morva::xi_acf_maxstat(x, 20, 200, 100, rng).max_statistic_dist.memptr());
  }
}

void ccf_workload(benchmark::State& state) {
  const arma::mat X = autoregressive(1000, 2);
  for (auto _ : state) {
    fixed_host rng;
    benchmark::DoNotOptimize(morva::xi_ccf_maxstat(X.col(0), X.col(1), 20, 100, 100, true, rng)
                                 .max_dist_lagged.memptr());
  }
}

void matrix_workload(benchmark::State& state) {
  const arma::mat X = autoregressive(500, 6);
  for (auto _ : state) {
    fixed_host rng;
    benchmark::DoNotOptimize(morva::xi_matrix_maxstat(X, 10, 20, 50, rng).xi_emp.memptr());
  }
}

void matrix_surrogate(benchmark::State& state) {
  const arma::mat X = autoregressive(500, 6);
  morva::miaaft_workspace work(X);
  arma::mat out(500, 6);
  fixed_host rng;
  for (auto _ : state) {
    morva::generate_single_miaaft(work, out, 50, rng);
    benchmark::DoNotOptimize(out.memptr());
  }
}

// The lag pairs of one surrogate: 30 pairs of distinct columns at lags 0..10.
void matrix_lag_pairs(benchmark::State& state) {
  morva::statistic_settings settings;
  settings.ties = morva::tie_rule::position;
  settings.families = {morva::family::values};
  time_set_statistics(state, autoregressive(500, 6), cross_pairs(6, 10), settings);
}

// The lag pairs of one surrogate set of the R face's xi_matrix() on 10 series of 20,000 values:
// every ordered pair of distinct series at lags 0..5, values and magnitudes at 5 and 50 neighbours,
// where the walks with many neighbours take most of the time.
void matrix_lag_pairs_neighbours(benchmark::State& state) {
  // Without ties, as surrogates of continuous series are: the walks take every pair of a lead.
  std::mt19937_64 gen(7);
  std::normal_distribution<double> normal;
  arma::mat X(20000, 10);
  for (double& v : X) v = normal(gen);
  morva::statistic_settings settings;
  settings.ties = morva::tie_rule::chatterjee;
  settings.scales = {5, 50};
  time_set_statistics(state, X, cross_pairs(10, 5), settings);
}

// The BDS closeness of one long series at lag 1, as xi_acf() computes it for every surrogate: the
// normal scores of its mid-ranks, radius 1.
void window_closeness(benchmark::State& state) {
  const arma::uword n = static_cast<arma::uword>(state.range(0));
  morva::statistic_settings settings;
  settings.families = {morva::family::values};
  settings.windows.items = {{morva::window_family::closeness, 0, 0, 1, 1}};
  settings.windows.scores.resize(2 * n - 1);
  for (arma::uword k = 0; k < settings.windows.scores.size(); ++k) {
    // The normal quantile of the mid-rank's share, by Newton's method on the error function.
    const double share = static_cast<double>(k + 1) / static_cast<double>(2 * n);
    double z = 0;
    for (int step = 0; step < 60; ++step) {
      z -= (0.5 * std::erfc(-z / std::sqrt(2.0)) - share) /
           (std::exp(-0.5 * z * z) / 2.5066282746310002);
    }
    settings.windows.scores[k] = z;
  }
  time_set_statistics(state, autoregressive(n, 1), {}, settings);
}

}  // namespace

BENCHMARK(acf_workload)->Unit(benchmark::kMillisecond);
BENCHMARK(ccf_workload)->Unit(benchmark::kMillisecond);
BENCHMARK(matrix_workload)->Unit(benchmark::kMillisecond);
BENCHMARK(matrix_surrogate)->Unit(benchmark::kMicrosecond);
BENCHMARK(matrix_lag_pairs)->Unit(benchmark::kMicrosecond);
BENCHMARK(matrix_lag_pairs_neighbours)->Unit(benchmark::kMillisecond);
BENCHMARK(window_closeness)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
