// A host for the core that replays a fixed list of uniform draws, so that tests can state exactly
// which values the computations receive and check how many they took. It counts the core's checks
// for an interrupt and can answer one of them with an interrupt, as R's host does when the user
// presses Ctrl-C, says how many threads the computations may use (one unless told) and how much
// memory the process has (no limit unless told), and keeps the progress reports.
#ifndef MORVA_TESTS_SCRIPTED_HOST_H
#define MORVA_TESTS_SCRIPTED_HOST_H

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/arma.h"
#include "core/host.h"

struct host_stop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct host_interrupt : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class scripted_host : public morva::host {
 public:
  explicit scripted_host(std::vector<double> draws = {}) : draws_(std::move(draws)) {}

  double runif(double lo, double hi) override {
    if (used_ == draws_.size()) throw std::runtime_error("scripted_host: out of draws");
    const double u = draws_[used_++];
    return lo + (hi - lo) * u;
  }
  double na_real() const override { return std::numeric_limits<double>::quiet_NaN(); }
  [[noreturn]] void stop(const std::string& message) const override { throw host_stop(message); }

  void check_interrupt() override {
    if (checks_ == interrupt_at_) throw host_interrupt("scripted_host: interrupted");
    ++checks_;
  }

  // The check after `checks` passed checks throws host_interrupt.
  void interrupt_after(std::size_t checks) { interrupt_at_ = checks; }

  void report_progress(unsigned long long done, unsigned long long total) override {
    reports_.emplace_back(done, total);
  }
  // Every progress report, as (done, total).
  const std::vector<std::pair<unsigned long long, unsigned long long>>& reports() const {
    return reports_;
  }

  unsigned threads() const override { return threads_; }
  void allow_threads(unsigned threads) { threads_ = threads; }

  double memory_limit() const override { return memory_limit_; }
  void limit_memory(double bytes) { memory_limit_ = bytes; }

  std::size_t used() const { return used_; }
  std::size_t checks() const { return checks_; }

 private:
  std::vector<double> draws_;
  std::size_t used_ = 0;
  std::size_t checks_ = 0;
  std::size_t interrupt_at_ = std::numeric_limits<std::size_t>::max();
  unsigned threads_ = 1;
  double memory_limit_ = std::numeric_limits<double>::infinity();
  std::vector<std::pair<unsigned long long, unsigned long long>> reports_;
};

// count uniform draws in [0, 1) from gen, a script for a scripted_host.
inline std::vector<double> uniform_draws(std::mt19937& gen, std::size_t count) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> u(count);
  for (double& v : u) v = unit(gen);
  return u;
}

// An n x k matrix of standard normal values from gen: series without ties.
inline arma::mat normal_matrix(std::mt19937& gen, arma::uword n, arma::uword k) {
  std::normal_distribution<double> normal;
  arma::mat X(n, k);
  for (double& v : X) v = normal(gen);
  return X;
}

// count draws in (0, 1) from a fixed recurrence: a reproducible script without a generator.
inline std::vector<double> recurrence_draws(std::size_t count, double start = 0.137) {
  std::vector<double> u(count);
  double v = start;
  for (auto& d : u) {
    v = std::fmod(v * 7.31 + 0.2113, 1.0);
    d = v;
  }
  return u;
}

#endif
