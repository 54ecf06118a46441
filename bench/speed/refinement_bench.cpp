// A whole IAAFT surrogate and one refinement round at n = 10^5 against its parts, each timed alone: the forward and the
// inverse transform, and one ordering of the values from scratch. A round is a remap (an ordering
// that starts from the previous round's order, then a gather), the two transforms with the
// amplitude adjustment between them, and the change between iterates. The round is taken from the
// middle of a refinement (after `settled` rounds), where successive orders differ little.
#include <benchmark/benchmark.h>

#include "core/stable_order.h"
#include "fixed_host.h"
#include "surrogates/iaaft.h"
#include "surrogates/largest_change.h"

namespace {

constexpr arma::uword length = 100000;
constexpr int settled = 5;

arma::vec autoregressive(arma::uword n) {
  fixed_host rng;
  arma::vec x(n);
  double level = 0.0;
  for (double& v : x) v = level = 0.7 * level + rng.runif(-1.0, 1.0);
  return x;
}

// A refinement after `settled` rounds: the workspace holds the iterate and the last order.
struct refinement {
  refinement() : x(autoregressive(length)), sorted(morva::sorted_values(x)), work(length) {
    morva::amplitude_spectrum(x, work.plan, amplitudes);
    fixed_host rng;
    work.phases.set_size(length);
    morva::draw_iaaft_phases(length, rng, work.phases.memptr());
    morva::synthesize_from_phases(amplitudes, work.phases, work.plan, work.adjusted);
    work.order.continues = false;
    for (int i = 0; i < settled; ++i) round();
  }

  double round() {
    morva::rank_order_remap(work.adjusted, sorted, work.remapped, work.order);
    morva::adjust_amplitudes(work.remapped, amplitudes, work.plan, work.next);
    const double change = morva::largest_change(work.next, work.adjusted);
    work.adjusted.swap(work.next);
    return change;
  }

  arma::vec x;
  arma::vec sorted;
  arma::vec amplitudes;
  morva::iaaft_workspace work;
};

void refinement_round(benchmark::State& state) {
  refinement r;
  const arma::vec start = r.work.adjusted;
  const std::vector<arma::uword> order = r.work.order.order;
  for (auto _ : state) {
    state.PauseTiming();
    r.work.adjusted = start;
    r.work.order.order = order;
    r.work.order.continues = true;
    state.ResumeTiming();
    benchmark::DoNotOptimize(r.round());
  }
}

void forward_transform(benchmark::State& state) {
  refinement r;
  for (auto _ : state) {
    r.work.plan.forward(r.work.adjusted.memptr());
    benchmark::DoNotOptimize(r.work.plan.spectrum());
  }
}

void inverse_transform(benchmark::State& state) {
  refinement r;
  for (auto _ : state) {
    state.PauseTiming();
    r.work.plan.forward(r.work.adjusted.memptr());
    state.ResumeTiming();
    r.work.plan.inverse(r.work.next.memptr());
    benchmark::DoNotOptimize(r.work.next.memptr());
  }
}

void fresh_ordering(benchmark::State& state) {
  refinement r;
  std::vector<arma::uword> order(length);
  morva::order_scratch scratch;
  for (auto _ : state) {
    morva::stable_order(r.work.adjusted.memptr(), length, order.data(), scratch);
    benchmark::DoNotOptimize(order.data());
  }
}

// A whole surrogate under the registered rule (up to 100 rounds), as the registered routine makes
// each of its surrogates: the rounds late in a refinement, where few values move, are most of it.
void whole_surrogate(benchmark::State& state) {
  const arma::vec x = autoregressive(length);
  for (auto _ : state) {
    fixed_host rng;
    benchmark::DoNotOptimize(morva::surrogate_iaaft(x, 1, 100, rng).memptr());
  }
}

}  // namespace

BENCHMARK(whole_surrogate)->Unit(benchmark::kMillisecond);
BENCHMARK(refinement_round)->Unit(benchmark::kMicrosecond);
BENCHMARK(forward_transform)->Unit(benchmark::kMicrosecond);
BENCHMARK(inverse_transform)->Unit(benchmark::kMicrosecond);
BENCHMARK(fresh_ordering)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
