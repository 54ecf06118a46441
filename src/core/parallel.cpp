#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace morva {

namespace {

// The stop flag of the team that the current thread works for, if any.
thread_local const std::atomic<bool>* team_stop = nullptr;

// Thrown by a worker_host's check once its team has stopped; never rethrown, since the team only
// stops after keeping the exception that stopped it.
struct team_stopped {};

// Threads working at one task: the calling thread is worker 0, the others are started by run and
// joined before it returns, whatever happens. The first exception of any worker stops the team
// (a worker_host's check ends the work a thread is in the middle of, and whoever waits on
// `changed` wakes), and run rethrows it once all have stopped: the calling thread's if it threw
// one, since only it reaches the host (an interrupt, say), otherwise the first. Threads that
// cannot be started leave their share to the rest.
class team {
 public:
  void run(unsigned workers, const std::function<void(unsigned)>& role) {
    const auto work = [&](unsigned worker) {
      const std::atomic<bool>* const outer = team_stop;
      team_stop = &stopped_;
      try {
        role(worker);
      } catch (const team_stopped&) {
        // Ended by another thread's exception, kept already.
      } catch (...) {
        const std::lock_guard<std::mutex> hold(lock);
        // Only the calling thread's exception can be the host's own (R's interrupt or error,
        // which must go on to R): it wins over another thread's.
        if (worker == 0 || !failure_) failure_ = std::current_exception();
        stopped_ = true;
        changed.notify_all();
      }
      team_stop = outer;
    };
    std::vector<std::thread> threads;
    if (workers > 1) threads.reserve(workers - 1);
    for (unsigned worker = 1; worker < workers; ++worker) {
      // A thread that cannot be started (no resources, or no memory for its state) leaves its
      // share to the others; nothing may leave this loop with threads running.
      try {
        threads.emplace_back(work, worker);
      } catch (...) {
        break;
      }
    }
    work(0);
    for (std::thread& thread : threads) thread.join();
    if (failure_) std::rethrow_exception(failure_);
  }

  bool stopped() const { return stopped_; }

  // What the workers share besides the stop: guarded by `lock`, signalled through `changed`.
  std::mutex lock;
  std::condition_variable changed;

 private:
  std::atomic<bool> stopped_{false};
  std::exception_ptr failure_;
};

// A ring of slots for the draws of consecutive items: the calling thread draws items in order into
// free slots, ahead of the workers, and any worker makes the next drawn item. A slot is free again
// once its item is made, so the draws of an item never wait for a whole batch to end.
struct draw_ring {
  draw_ring(arma::uword items, arma::uword draws_per_item, arma::uword slot_count)
      : count(items),
        per(draws_per_item),
        slots(slot_count),
        draws(static_cast<std::size_t>(slot_count) * draws_per_item),
        busy(slot_count) {}

  double* slot(arma::uword item) {
    return draws.data() + static_cast<std::size_t>(item % slots) * per;
  }
  bool can_draw() const { return drawn < count && !busy[drawn % slots]; }

  const arma::uword count;
  const arma::uword per;
  const arma::uword slots;
  std::vector<double> draws;
  std::vector<char> busy;
  arma::uword drawn = 0;
  arma::uword taken = 0;
  arma::uword made = 0;
  // The other threads waiting for an item to be drawn: the calling thread leaves them the items it
  // draws, rather than make one itself and leave them idle for its whole length.
  arma::uword waiting = 0;
};

using make_function = std::function<void(arma::uword, const double*, unsigned, host&)>;

// Makes the item `taken` names, with the lock held on entry and on return.
void make_next(draw_ring& ring, team& crew, std::unique_lock<std::mutex>& hold, unsigned worker,
               host& rng, const make_function& make) {
  const arma::uword item = ring.taken++;
  hold.unlock();
  make(item, ring.slot(item), worker, rng);
  hold.lock();
  ++ring.made;
  ring.busy[item % ring.slots] = 0;
  crew.changed.notify_all();
}

// The calling thread's share: drawing first, since the others wait on its draws, then its own work
// alongside (once the ring is full), then making; while only the others are at work it waits,
// looking for interrupts and reporting progress.
void lead(draw_ring& ring, team& crew, host& rng, const std::function<void(double*)>& draw,
          const make_function& make, const std::function<void(host&)>& alongside) {
  std::unique_lock<std::mutex> hold(crew.lock);
  arma::uword reported = 0;
  bool alongside_done = !alongside;
  while (!crew.stopped()) {
    if (ring.made > reported) {
      reported = ring.made;
      hold.unlock();
      rng.report_progress(reported, ring.count);
      hold.lock();
      continue;
    }
    if (ring.made == ring.count && alongside_done) return;
    if (ring.can_draw()) {
      const arma::uword item = ring.drawn;
      hold.unlock();
      rng.check_interrupt();
      draw(ring.slot(item));
      hold.lock();
      ring.busy[item % ring.slots] = 1;
      ++ring.drawn;
      crew.changed.notify_all();
    } else if (!alongside_done) {
      alongside_done = true;
      hold.unlock();
      alongside(rng);
      hold.lock();
    } else if (ring.drawn - ring.taken > ring.waiting) {
      make_next(ring, crew, hold, 0, rng, make);
    } else {
      crew.changed.wait_for(hold, std::chrono::milliseconds(20));
      hold.unlock();
      rng.check_interrupt();
      hold.lock();
    }
  }
}

// Another thread's share: the next drawn item, until every item is taken or the team stops.
void follow(draw_ring& ring, team& crew, unsigned worker, host& quiet, const make_function& make) {
  std::unique_lock<std::mutex> hold(crew.lock);
  for (;;) {
    ++ring.waiting;
    crew.changed.wait(hold, [&] {
      return crew.stopped() || ring.taken < ring.drawn || ring.taken == ring.count;
    });
    --ring.waiting;
    if (crew.stopped() || ring.taken == ring.count) return;
    make_next(ring, crew, hold, worker, quiet, make);
  }
}

}  // namespace

arma::uword draw_slots(arma::uword count, arma::uword draws_per_item, unsigned threads) {
  threads = std::max(1u, static_cast<unsigned>(std::min<arma::uword>(threads, count)));
  if (threads == 1) return std::min<arma::uword>(count, 1);
  const arma::uword per = std::max<arma::uword>(draws_per_item, 1);
  const arma::uword wanted =
      std::max<arma::uword>(threads + 1, std::min<arma::uword>(256, (1u << 20) / per));
  return std::min(wanted, count);
}

void draw_then_make(arma::uword count, arma::uword draws_per_item, unsigned threads, host& rng,
                    const std::function<void(double*)>& draw, const make_function& make,
                    const std::function<void(host&)>& alongside) {
  threads = std::max(1u, static_cast<unsigned>(std::min<arma::uword>(threads, count)));
  if (threads == 1) {
    if (alongside) alongside(rng);
    std::vector<double> draws(draws_per_item);
    for (arma::uword item = 0; item < count; ++item) {
      rng.check_interrupt();
      draw(draws.data());
      make(item, draws.data(), 0, rng);
      rng.report_progress(item + 1, count);
    }
    return;
  }
  draw_ring ring(count, draws_per_item, draw_slots(count, draws_per_item, threads));
  worker_host quiet(rng);
  team crew;
  crew.run(threads, [&](unsigned worker) {
    if (worker == 0) {
      lead(ring, crew, rng, draw, make, alongside);
    } else {
      follow(ring, crew, worker, quiet, make);
    }
  });
}

void worker_host::check_interrupt() {
  if (team_stop != nullptr && team_stop->load()) throw team_stopped();
}

}  // namespace morva
