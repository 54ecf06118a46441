// Work shared between the calling thread and a few more. Only the calling thread may reach the
// host's R side; the others get a host of their own that never does.
#ifndef MORVA_CORE_PARALLEL_H
#define MORVA_CORE_PARALLEL_H

#include <functional>
#include <stdexcept>
#include <string>

#include "core/arma.h"
#include "core/host.h"

namespace morva {

// Makes `count` items, each from draws_per_item draws: the draws are taken in order on the
// calling thread (draw(into), after a look for an interrupt), and each item is made by whichever
// of up to `threads` threads is free, make(item, draws, worker, worker_rng) making it from its own
// draws exactly as alone. The calling thread draws ahead into draw_slots() slots, each free again
// once its item is made, so no thread waits for the slowest of a batch. On one thread every item is
// made right after its draws, so whatever make draws comes between one item's draws and the
// next's. Results and draws do not depend on the number of threads. Progress is reported in items
// made, from the calling thread. `alongside`, when given, is work of the calling thread's own,
// alongside(rng): on one thread it comes before the first draws; on several, once the first items
// are drawn, while the others make them (so it must draw nothing there). An exception from any of
// them stops the other threads (a worker_host's check ends the item a thread is working on) and is
// rethrown here once all have stopped: the calling thread's if it threw one, since only it reaches
// the host (an interrupt, say), otherwise the first. Threads that cannot be started leave their
// items to the rest.
void draw_then_make(arma::uword count, arma::uword draws_per_item, unsigned threads, host& rng,
                    const std::function<void(double*)>& draw,
                    const std::function<void(arma::uword, const double*, unsigned, host&)>& make,
                    const std::function<void(host&)>& alongside = nullptr);

// How many items' draws draw_then_make holds at once: one on one thread; else up to 256 under a
// mebibyte of doubles, and at least one more than the threads, so that a thread that finishes
// finds the next item drawn while the calling thread is still making its own.
arma::uword draw_slots(arma::uword count, arma::uword draws_per_item, unsigned threads);

// The host of the extra threads, for work that draws nothing: a draw is a fault, the missing
// value is the calling host's, and interrupts are the calling thread's business; the check only
// ends the thread's work, by throwing, once its draw_then_make has stopped on an exception.
class worker_host final : public host {
 public:
  explicit worker_host(const host& caller) : na_(caller.na_real()) {}
  double runif(double, double) override {
    throw std::logic_error("worker_host: no draws off the calling thread");
  }
  double na_real() const override { return na_; }
  void check_interrupt() override;
  [[noreturn]] void stop(const std::string& message) const override {
    throw std::runtime_error(message);
  }

 private:
  double na_;
};

}  // namespace morva

#endif
