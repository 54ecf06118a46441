#include "xi/tie_groups.h"

#include <stdexcept>
#include <string>

#include "xi/rank_random_ties.h"

namespace morva {

namespace {

// The host of a long shuffle: its draws, with a look for an interrupt every pass_block of them.
class checking_draws final : public host {
 public:
  explicit checking_draws(host& inner) : inner_(inner) {}
  double runif(double lo, double hi) override {
    if (++drawn_ % pass_block == 0) inner_.check_interrupt();
    return inner_.runif(lo, hi);
  }
  double na_real() const override { return inner_.na_real(); }
  // A shuffle has no failures of its own to report.
  [[noreturn]] void stop(const std::string& message) const override {
    throw std::logic_error("checking_draws: unexpected failure: " + message);
  }
  void check_interrupt() override { inner_.check_interrupt(); }
  unsigned threads() const override { return inner_.threads(); }

 private:
  host& inner_;
  arma::uword drawn_ = 0;
};

}  // namespace

void shuffle_tie_group(arma::uword* first, arma::uword count, host& rng) {
  if (count <= pass_block) {
    shuffle_index_range(first, count, rng);
    return;
  }
  checking_draws checking(rng);
  shuffle_index_range(first, count, checking);
}

}  // namespace morva
