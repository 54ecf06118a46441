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

// Runs body(item, worker) for every item below count on up to `workers` threads: the calling
// thread is worker 0, the others are started here and joined before this returns, whatever
// happens. Items are taken in increasing order from a shared counter, so which worker runs an item
// varies. An exception from a body stops the others taking new items (and a worker_host's check
// ends the item a thread is working on) and is rethrown here once all have stopped: the calling
// thread's if it threw one, since only it reaches the host (an interrupt, say), otherwise the
// first. Threads that cannot be started leave their items to the rest.
void parallel_for(arma::uword count, unsigned workers,
                  const std::function<void(arma::uword, unsigned)>& body);

// Makes `count` items, each from draws_per_item draws: a batch of items has its draws taken in
// order on the calling thread (draw(into), after a look for an interrupt), then the batch is shared
// among up to `threads` threads, make(item, draws, worker, worker_rng) making each item from its
// own draws exactly as alone. On one thread every item is made right after its draws, so whatever
// make draws comes between one item's draws and the next's. Results and draws do not depend on the
// number of threads. Progress is reported in items after every batch.
void draw_then_make(arma::uword count, arma::uword draws_per_item, unsigned threads, host& rng,
                    const std::function<void(double*)>& draw,
                    const std::function<void(arma::uword, const double*, unsigned, host&)>& make);

// The host of the extra threads, for work that draws nothing: a draw is a fault, the missing
// value is the calling host's, and interrupts are the calling thread's business; the check only
// ends the thread's work, by throwing, once its parallel_for has stopped on an exception.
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
