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
// thread is worker 0, the others are started here and joined before this returns. Items are taken
// in increasing order from a shared counter, so which worker runs an item varies. The first
// exception from any body stops the others taking new items and is rethrown here once all have
// stopped. Threads that cannot be started leave their items to the rest.
void parallel_for(arma::uword count, unsigned workers,
                  const std::function<void(arma::uword, unsigned)>& body);

// The host of the extra threads, for work that draws nothing: a draw is a fault, the interrupt
// check is the calling thread's business, and the missing value is the calling host's.
class worker_host final : public host {
 public:
  explicit worker_host(const host& caller) : na_(caller.na_real()) {}
  double runif(double, double) override {
    throw std::logic_error("worker_host: no draws off the calling thread");
  }
  double na_real() const override { return na_; }
  [[noreturn]] void stop(const std::string& message) const override {
    throw std::runtime_error(message);
  }

 private:
  double na_;
};

}  // namespace morva

#endif
