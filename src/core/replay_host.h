// A host that hands out draws made earlier, on another thread or at another time, in the order
// they were made: work that was split into its draws (taken from the real host on the calling
// thread) and the computation from them runs the computation with this host, and so computes
// exactly what it would have computed drawing as it went.
#ifndef MORVA_CORE_REPLAY_HOST_H
#define MORVA_CORE_REPLAY_HOST_H

#include <stdexcept>
#include <string>

#include "core/arma.h"
#include "core/host.h"

namespace morva {

class replay_host final : public host {
 public:
  // draws[0 .. count-1] are the values runif returned; `caller` answers everything else.
  replay_host(const double* draws, arma::uword count, host& caller)
      : draws_(draws), count_(count), caller_(caller) {}

  double runif(double, double) override {
    if (used_ == count_) throw std::logic_error("replay_host: more draws asked for than were made");
    return draws_[used_++];
  }
  double na_real() const override { return caller_.na_real(); }
  [[noreturn]] void stop(const std::string& message) const override {
    throw std::runtime_error(message);
  }
  void check_interrupt() override { caller_.check_interrupt(); }

 private:
  const double* draws_;
  arma::uword count_;
  arma::uword used_ = 0;
  host& caller_;
};

}  // namespace morva

#endif
