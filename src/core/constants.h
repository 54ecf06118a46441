// Constants shared across the core, each defined once.
#ifndef MORVA_CORE_CONSTANTS_H
#define MORVA_CORE_CONSTANTS_H

#include <cstdint>
#include <cstring>

#include "core/arma.h"

namespace morva {

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;

// Below this many values every jump sum of ranks stays under 2^52: adding whole numbers in 64-bit
// integers gives the same sum as adding them in doubles, whose every partial sum is then exact.
constexpr arma::uword exact_sum_length = arma::uword(1) << 26;

// Four 32-bit ranks handled together (SSE2 or NEON registers, or plain code where neither is).
using lanes = std::int32_t __attribute__((vector_size(16)));
constexpr arma::uword lane_count = 4;

template <typename T>
inline lanes load_lanes(const T* from) {
  static_assert(sizeof(T) == 4, "lanes hold 32-bit values");
  lanes v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

// Adds |jump| lane by lane: jumps below exact_sum_length each, so 32 of them fit in a lane's 31
// bits before the sums must be carried over into 64 bits.
inline void add_absolute(lanes& sums, lanes jump) {
  const lanes sign = jump >> 31;
  sums += (jump ^ sign) - sign;
}

}  // namespace morva

#endif
