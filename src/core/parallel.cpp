#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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

namespace {

// The items of draw_then_make on several threads. The calling thread draws every item, in order,
// into one of threads + 1 slots, and makes items itself when no slot is free; the other threads
// make drawn items as soon as they are drawn. An item's slot is drawn into again once it is made.
// So no thread waits for a batch's last item or for the draws of the next batch.
class item_pipeline {
 public:
  item_pipeline(arma::uword count, arma::uword draws_per_item, unsigned threads)
      : count_(count),
        per_(draws_per_item),
        slots_(static_cast<arma::uword>(threads) + 1),
        draws_(slots_ * draws_per_item),
        slot_item_(slots_, count) {}

  const std::atomic<bool>& stopped() const { return stopped_; }

  enum class turn { finished, worked, waited };

  // The calling thread's turn: draws the next item into a free slot, or makes a drawn item, or
  // waits a little for the last ones to be made.
  template <typename Draw, typename Make>
  turn calling_turn(const Draw& draw, const Make& make) {
    std::unique_lock<std::mutex> hold(lock_);
    if (made_ == count_ || stopped_) return turn::finished;
    if (drawn_ < count_ && slot_free(drawn_)) {
      const arma::uword item = drawn_;
      hold.unlock();
      draw(draws_.data() + (item % slots_) * per_);
      hold.lock();
      slot_item_[item % slots_] = item;
      ++drawn_;
      ready_.notify_one();
      return turn::worked;
    }
    if (taken_ < drawn_) {
      const arma::uword item = taken_++;
      hold.unlock();
      make_item(item, make);
      return turn::worked;
    }
    ready_.wait_for(hold, std::chrono::milliseconds(50));
    return turn::waited;
  }

  // Another thread's work: drawn items, until every item is taken or the team stops.
  template <typename Make>
  void work(const Make& make) {
    for (;;) {
      std::unique_lock<std::mutex> hold(lock_);
      ready_.wait(hold, [&] { return taken_ < drawn_ || taken_ == count_ || stopped_; });
      if (taken_ == count_ || stopped_) return;
      const arma::uword item = taken_++;
      hold.unlock();
      make_item(item, make);
    }
  }

  void stop() {
    const std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
    ready_.notify_all();
  }

  arma::uword made() {
    const std::lock_guard<std::mutex> hold(lock_);
    return made_;
  }

 private:
  bool slot_free(arma::uword item) const { return slot_item_[item % slots_] == count_; }

  template <typename Make>
  void make_item(arma::uword item, const Make& make) {
    make(item, draws_.data() + (item % slots_) * per_);
    const std::lock_guard<std::mutex> hold(lock_);
    slot_item_[item % slots_] = count_;
    ++made_;
    // The calling thread may be waiting for a free slot, or for the last item.
    ready_.notify_all();
  }

  const arma::uword count_;
  const arma::uword per_;
  const arma::uword slots_;
  std::vector<double> draws_;
  std::vector<arma::uword> slot_item_;  // the item a slot holds, count_ when free
  arma::uword drawn_ = 0;
  arma::uword taken_ = 0;
  arma::uword made_ = 0;
  std::atomic<bool> stopped_{false};
  std::mutex lock_;
  std::condition_variable ready_;
};

}  // namespace

void draw_then_make(arma::uword count, arma::uword draws_per_item, unsigned threads, host& rng,
                    const std::function<void(double*)>& draw,
                    const std::function<void(arma::uword, const double*, unsigned, host&)>& make) {
  threads = std::max(1u, static_cast<unsigned>(std::min<arma::uword>(threads, count)));
  if (threads == 1) {
    std::vector<double> draws(draws_per_item);
    for (arma::uword item = 0; item < count; ++item) {
      rng.check_interrupt();
      draw(draws.data());
      make(item, draws.data(), 0, rng);
      rng.report_progress(item + 1, count);
    }
    return;
  }
  item_pipeline pipeline(count, draws_per_item, threads);
  worker_host quiet(rng);
  std::mutex failure_lock;
  std::exception_ptr failure;
  const auto fail = [&](std::exception_ptr caught, bool calling) {
    {
      const std::lock_guard<std::mutex> hold(failure_lock);
      // Only the calling thread reaches the host, so its exception (R's interrupt or error) wins.
      if (calling || !failure) failure = caught;
    }
    pipeline.stop();
  };
  const auto worker = [&](unsigned w) {
    team_stop = &pipeline.stopped();
    try {
      pipeline.work([&](arma::uword item, const double* draws) { make(item, draws, w, quiet); });
    } catch (const team_stopped&) {
      // Ended by another thread's exception, kept already.
    } catch (...) {
      fail(std::current_exception(), false);
    }
    team_stop = nullptr;
  };
  std::vector<std::thread> team;
  team.reserve(threads - 1);
  for (unsigned w = 1; w < threads; ++w) {
    // A thread that cannot be started leaves its items to the others.
    try {
      team.emplace_back(worker, w);
    } catch (...) {
      break;
    }
  }
  try {
    arma::uword reported = 0;
    for (;;) {
      const item_pipeline::turn turn = pipeline.calling_turn(
          [&](double* draws) {
            rng.check_interrupt();
            draw(draws);
          },
          [&](arma::uword item, const double* draws) { make(item, draws, 0, rng); });
      if (turn == item_pipeline::turn::finished) break;
      // Waiting for the other threads' last items, the calling thread still answers interrupts.
      if (turn == item_pipeline::turn::waited) rng.check_interrupt();
      const arma::uword made = pipeline.made();
      if (made > reported) {
        reported = made;
        rng.report_progress(made, count);
      }
    }
    if (pipeline.made() == count && reported < count) rng.report_progress(count, count);
  } catch (...) {
    fail(std::current_exception(), true);
  }
  pipeline.stop();
  for (std::thread& thread : team) thread.join();
  if (failure) std::rethrow_exception(failure);
}

void worker_host::check_interrupt() {
  if (team_stop != nullptr && team_stop->load()) throw team_stopped();
}

}  // namespace morva
