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

// Eight of them: one register where the processor has AVX2, two SSE2 or NEON registers otherwise.
using eight_lanes = std::int32_t __attribute__((vector_size(32)));

// Adds |jump| lane by lane: jumps below exact_sum_length each, so 32 of them fit in a lane's 31
// bits before the sums must be carried over into 64 bits.
template <typename V>
inline void add_absolute(V& sums, const V& jump) {
  const V sign = jump >> 31;
  sums += (jump ^ sign) - sign;
}

// The lanes of v (lanes or eight_lanes) loaded from 32-bit values. (Written into, not returned:
// a function returning eight lanes would pass them differently with AVX than without.)
template <typename V, typename T>
inline void load_into(V& v, const T* from) {
  static_assert(sizeof(T) == 4, "lanes hold 32-bit values");
  std::memcpy(&v, from, sizeof v);
}

// Marks a function of lane arithmetic to be compiled twice, for AVX2 and for the baseline, the
// version run chosen once when the library loads (GCC on x86-64 Linux; elsewhere the baseline
// alone). The sums it computes are integers, the same in either version.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define MORVA_ALSO_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define MORVA_ALSO_FOR_AVX2
#endif

}  // namespace morva

#endif
