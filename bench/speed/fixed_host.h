// A host with a fixed-seed generator for the benchmarks: every run draws the same values.
#ifndef MORVA_BENCH_FIXED_HOST_H
#define MORVA_BENCH_FIXED_HOST_H

#include <cstdint>
#include <string>

#include "core/arma.h"
#include "core/host.h"

class fixed_host : public morva::host {
 public:
  double runif(double lo, double hi) override {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * (static_cast<double>(state_ >> 11) * 0x1.0p-53);
  }
  double na_real() const override { return 0.0; }
  [[noreturn]] void stop(const std::string& message) const override { throw message; }

 private:
  std::uint64_t state_ = 42;
};

// A series whose successive values are dependent, as real series are.
inline arma::vec random_walk(arma::uword n) {
  fixed_host rng;
  arma::vec x(n);
  double level = 0.0;
  for (arma::uword t = 0; t < n; ++t) x[t] = level += rng.runif(-1.0, 1.0);
  return x;
}

#endif
