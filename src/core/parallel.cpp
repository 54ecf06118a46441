#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace morva {

namespace {

// The stop flag of the parallel_for that the current thread works for, if any.
thread_local const std::atomic<bool>* team_stop = nullptr;

// Thrown by a worker_host's check once its team has stopped; never rethrown, since the team only
// stops after keeping the exception that stopped it.
struct team_stopped {};

}  // namespace

void parallel_for(arma::uword count, unsigned workers,
                  const std::function<void(arma::uword, unsigned)>& body) {
  std::atomic<arma::uword> next{0};
  std::atomic<bool> stopped{false};
  std::mutex failure_lock;
  std::exception_ptr failure;

  const auto work = [&](unsigned worker) {
    const std::atomic<bool>* const outer = team_stop;
    team_stop = &stopped;
    try {
      for (arma::uword item = next++; item < count && !stopped; item = next++) body(item, worker);
    } catch (const team_stopped&) {
      // Ended by another thread's exception, kept already.
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failure_lock);
      // Only the calling thread reaches the host, so only its exception can be the host's own
      // (R's interrupt or error, which must go on to R): it wins over another thread's.
      if (worker == 0 || !failure) failure = std::current_exception();
      stopped = true;
    }
    team_stop = outer;
  };

  std::vector<std::thread> threads;
  const unsigned wanted = workers < count ? workers : static_cast<unsigned>(count);
  if (wanted > 1) threads.reserve(wanted - 1);
  for (unsigned worker = 1; worker < wanted; ++worker) {
    // A thread that cannot be started (no resources, or no memory for its state) leaves its
    // items to the others; nothing may leave this loop with threads running.
    try {
      threads.emplace_back(work, worker);
    } catch (...) {
      break;
    }
  }
  work(0);
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

void draw_then_make(arma::uword count, arma::uword draws_per_item, unsigned threads, host& rng,
                    const std::function<void(double*)>& draw,
                    const std::function<void(arma::uword, const double*, unsigned, host&)>& make) {
  threads = std::max(1u, static_cast<unsigned>(std::min<arma::uword>(threads, count)));
  // Batches of up to 256 items, each batch's draws under a mebibyte of doubles.
  const arma::uword per = std::max<arma::uword>(draws_per_item, 1);
  const arma::uword batch =
      threads == 1 ? 1
                   : std::max<arma::uword>(threads, std::min<arma::uword>(256, (1u << 20) / per));
  std::vector<double> draws(batch * draws_per_item);
  worker_host quiet(rng);
  for (arma::uword first = 0; first < count; first += batch) {
    const arma::uword size = std::min(batch, count - first);
    for (arma::uword b = 0; b < size; ++b) {
      rng.check_interrupt();
      draw(draws.data() + b * draws_per_item);
    }
    const auto make_one = [&](arma::uword b, unsigned worker) {
      make(first + b, draws.data() + b * draws_per_item, worker,
           worker == 0 ? rng : static_cast<host&>(quiet));
    };
    if (threads == 1) {
      make_one(0, 0);
    } else {
      parallel_for(size, threads, make_one);
    }
    rng.report_progress(first + size, count);
  }
}

void worker_host::check_interrupt() {
  if (team_stop != nullptr && team_stop->load()) throw team_stopped();
}

}  // namespace morva
