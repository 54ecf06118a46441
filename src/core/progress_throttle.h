// Which progress reports a host passes on, so that a computation may report after every unit
// while whoever shows the progress hears of it only a few times a second.
#ifndef MORVA_CORE_PROGRESS_THROTTLE_H
#define MORVA_CORE_PROGRESS_THROTTLE_H

#include <cstdint>

namespace morva {

class progress_throttle {
 public:
  // Times in any unit, as long as period and every `now` share it; the first period starts at
  // `start`, so that a computation shorter than a period is reported once, when it ends.
  progress_throttle(std::int64_t period, std::int64_t start)
      : period_(period), next_pass_(start + period) {}

  // How many units to pass on for the report that `done` of `total` are finished, at time `now`:
  // those done since the last report passed on, or 0 to pass nothing on. The report that finishes
  // (done == total) always goes through; others once a period at most. Reports that add nothing
  // (done no more than already passed on) pass nothing.
  unsigned long long units_to_pass(unsigned long long done, unsigned long long total,
                                   std::int64_t now) {
    if (done <= passed_) return 0;
    if (done < total && now < next_pass_) return 0;
    next_pass_ = now + period_;
    const unsigned long long units = done - passed_;
    passed_ = done;
    return units;
  }

 private:
  std::int64_t period_;
  std::int64_t next_pass_;
  unsigned long long passed_ = 0;
};

}  // namespace morva

#endif
