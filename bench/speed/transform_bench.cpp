// Kernels of the transform engine: a forward and inverse pair of the plan at lengths with and
// without a large prime factor, by each method, against Armadillo's built-in engine; one IAAFT
// refinement step; and a batch of 20 surrogates with 100 iterations, the workload of the batch
// routine. The "scan" kernels time the methods at lengths with one large prime factor, which is
// how the thresholds of preferred_method were chosen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fixed_host.h"
#include "plan_methods.h"
#include "surrogates/iaaft.h"
#include "surrogates/largest_change.h"
#include "surrogates/rank_order_remap.h"
#include "surrogates/spectral.h"
#include "surrogates/spectral_plan.h"

namespace {

using method = morva::spectral_plan::method;

void transform_pair(benchmark::State& state, method how) {
  const auto n = static_cast<arma::uword>(state.range(0));
  morva::spectral_plan plan(n, how);
  const arma::vec x = random_walk(n);
  arma::vec y(n);
  for (auto _ : state) {
    plan.forward(x.memptr());
    plan.inverse(y.memptr());
    benchmark::DoNotOptimize(y.memptr());
  }
  state.SetLabel(method_name(plan.used()));
}

void armadillo_pair(benchmark::State& state) {
  const auto n = static_cast<arma::uword>(state.range(0));
  const arma::vec x = random_walk(n);
  for (auto _ : state) {
    const arma::vec y = arma::real(arma::ifft(arma::cx_vec(arma::fft(x))));
    benchmark::DoNotOptimize(y.memptr());
  }
}

void refinement_step(benchmark::State& state) {
  const auto n = static_cast<arma::uword>(state.range(0));
  const arma::vec x = random_walk(n);
  morva::iaaft_workspace work(n);
  const arma::vec values = morva::sorted_values(x);
  arma::vec amplitudes;
  morva::amplitude_spectrum(x, work.plan, amplitudes);
  work.adjusted = x;
  for (auto _ : state) {
    morva::rank_order_remap(work.adjusted, values, work.remapped, work.order);
    morva::adjust_amplitudes(work.remapped, amplitudes, work.plan, work.next);
    benchmark::DoNotOptimize(morva::largest_change(work.next, work.adjusted));
    work.adjusted.swap(work.next);
  }
}

void iaaft_batch(benchmark::State& state) {
  const auto n = static_cast<arma::uword>(state.range(0));
  const arma::vec x = random_walk(n);
  for (auto _ : state) {
    fixed_host rng;
    const arma::mat s = morva::surrogate_iaaft(x, 20, 100, rng);
    benchmark::DoNotOptimize(s.memptr());
  }
}

const std::vector<std::int64_t> lengths = {1000, 1024, 4096, 4099, 10000, 10007, 65536, 65537};

void apply_lengths(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : lengths) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(transform_pair, automatic, method::automatic)->Apply(apply_lengths);
BENCHMARK_CAPTURE(transform_pair, direct, method::direct)->Apply(apply_lengths);
BENCHMARK_CAPTURE(transform_pair, chirp_z, method::chirp_z)->Apply(apply_lengths);
BENCHMARK_CAPTURE(transform_pair, rader, method::rader)
    ->Arg(4099)
    ->Arg(10007)
    ->Arg(65537)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(armadillo_pair)->Apply(apply_lengths);
BENCHMARK(refinement_step)->Apply(apply_lengths);
BENCHMARK(iaaft_batch)->Arg(4096)->Arg(4099)->Arg(10000)->Arg(10007)->Unit(benchmark::kMillisecond);

// Lengths c * p for primes p from 47 to 10007 and cofactors c from 1 to 8, and primes alone from 31
// on: where FFTW's estimated plans stop being the faster method (compare the kernels length by
// length).
void scan_lengths(benchmark::internal::Benchmark* b) {
  for (std::int64_t p : {47, 97, 131, 151, 199, 401, 809, 1201, 1601, 2053, 4099, 10007}) {
    for (std::int64_t c : {1, 2, 3, 4, 8}) b->Arg(c * p);
  }
  b->Unit(benchmark::kMicrosecond);
}

void scan_primes(benchmark::internal::Benchmark* b) {
  for (std::int64_t p :
       {31, 47, 61, 79, 97, 131, 151, 199, 401, 809, 1201, 1601, 2053, 4099, 10007}) {
    b->Arg(p);
  }
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(transform_pair, scan_direct, method::direct)->Apply(scan_lengths);
BENCHMARK_CAPTURE(transform_pair, scan_chirp_z, method::chirp_z)->Apply(scan_lengths);
BENCHMARK_CAPTURE(transform_pair, scan_rader, method::rader)->Apply(scan_primes);

}  // namespace

BENCHMARK_MAIN();
