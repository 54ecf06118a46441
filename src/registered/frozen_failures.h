// The registered routines' failures, frozen with the rest of their surface: R shows each with the
// message and the class it has always had, and a condition's class begins with the name of the
// C++ exception's own type. The core fails with its own types (core/failures.h); the routines run
// their computations through frozen_failures, which translates those types and nothing else.
#ifndef MORVA_REGISTERED_FROZEN_FAILURES_H
#define MORVA_REGISTERED_FROZEN_FAILURES_H

#include <stdexcept>

#include "core/failures.h"

namespace morva {

// What computation() returns; a failure of the core's is thrown again as the exception that the
// routines have always raised for it, of exactly that standard type (the texts are those that the
// matrix library and the routines' former rank table gave). Any other exception passes unchanged.
template <typename Computation>
auto frozen_failures(Computation&& computation) -> decltype(computation()) {
  try {
    return computation();
  } catch (const nan_in_order&) {
    throw std::logic_error("sort_index(): detected NaN");
  } catch (const output_too_short&) {
    throw std::out_of_range("Mat::elem(): index out of bounds");
  } catch (const empty_series&) {
    throw std::logic_error("max(): object has no elements");
  } catch (const unrankable_segment&) {
    throw std::logic_error("rank_table: segment length out of range");
  }
}

}  // namespace morva

#endif
