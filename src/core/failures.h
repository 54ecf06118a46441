// The core's own failures, one type for each thing that can go wrong in its computations, with
// plain messages. Callers that must report them in other words (the registered routines, whose
// messages are frozen: registered/frozen_failures.h) tell them apart by type, never by message.
#ifndef MORVA_CORE_FAILURES_H
#define MORVA_CORE_FAILURES_H

#include <cstddef>
#include <stdexcept>
#include <string>

namespace morva {

// A NaN among values being put in order: it has no place in any order.
struct nan_in_order : std::invalid_argument {
  nan_in_order() : std::invalid_argument("cannot put values in order: one of them is NaN") {}
};

// An output with room for fewer values than the series written into it.
struct output_too_short : std::length_error {
  output_too_short(std::size_t room, std::size_t values)
      : std::length_error("an output with room for " + std::to_string(room) +
                          " values cannot take a series of " + std::to_string(values)) {}
};

// An empty series where its largest value is needed.
struct empty_series : std::domain_error {
  empty_series() : std::domain_error("an empty series has no largest value") {}
};

// A segment that the rank table cannot rank: shorter than two values (no jump to sum), or so long
// that its jump sums would no longer be exact.
struct unrankable_segment : std::out_of_range {
  unrankable_segment(std::size_t length, std::size_t longest)
      : std::out_of_range("the rank table ranks segments of 2 to " + std::to_string(longest) +
                          " values, not " + std::to_string(length)) {}
};

}  // namespace morva

#endif
