#include "xi/jump_sums.h"

#include <algorithm>
#include <cmath>

#include "core/constants.h"

namespace morva {

namespace {

// 32 jumps below exact_sum_length fit in a lane's 31 bits before they are carried over.
constexpr arma::uword steps_per_carry = 32;

// Eight jumps a step, in one instruction each where the processor has AVX2.
constexpr arma::uword eight = 8;

// The sum over k in [d, m) of |r[k] - r[k - d]|, exact, for m below exact_sum_length.
MORVA_ALSO_FOR_AVX2
std::uint64_t distance_jump_sum(const std::uint32_t* r, arma::uword m, arma::uword d) {
  std::uint64_t total = 0;
  arma::uword k = d;
  while (k + eight <= m) {
    eight_lanes block = {0, 0, 0, 0, 0, 0, 0, 0};
    for (arma::uword step = 0; step < steps_per_carry && k + eight <= m; ++step, k += eight) {
      eight_lanes now;
      eight_lanes then;
      load_into(now, r + k);
      load_into(then, r + k - d);
      add_absolute(block, now - then);
    }
    for (arma::uword l = 0; l < eight; ++l) total += static_cast<std::uint32_t>(block[l]);
  }
  for (; k < m; ++k) total += r[k] > r[k - d] ? r[k] - r[k - d] : r[k - d] - r[k];
  return total;
}

// How many distances four_distance_jump_sums takes at once.
constexpr arma::uword fused_distances = 4;

// distance_jump_sum at the distances d .. d + 3 into sums[0..3], for d + 3 < m: each block of r is
// loaded once for all four distances, where a pass a distance loads it four times.
MORVA_ALSO_FOR_AVX2
void four_distance_jump_sums(const std::uint32_t* r, arma::uword m, arma::uword d,
                             std::uint64_t* sums) {
  const auto jump = [r](arma::uword k, arma::uword distance) -> std::uint64_t {
    return r[k] > r[k - distance] ? r[k] - r[k - distance] : r[k - distance] - r[k];
  };
  // The terms that the shorter distances have before the longest one's first, k < d + 3.
  for (arma::uword i = 0; i < fused_distances; ++i) {
    sums[i] = 0;
    for (arma::uword k = d + i; k < d + 3; ++k) sums[i] += jump(k, d + i);
  }
  arma::uword k = d + 3;
  while (k + eight <= m) {
    // Four named sums, which the compiler keeps in registers (an array of them it may not).
    eight_lanes first = {}, second = {}, third = {}, fourth = {};
    for (arma::uword step = 0; step < steps_per_carry && k + eight <= m; ++step, k += eight) {
      eight_lanes now, then;
      load_into(now, r + k);
      load_into(then, r + k - d);
      add_absolute(first, now - then);
      load_into(then, r + k - d - 1);
      add_absolute(second, now - then);
      load_into(then, r + k - d - 2);
      add_absolute(third, now - then);
      load_into(then, r + k - d - 3);
      add_absolute(fourth, now - then);
    }
    for (arma::uword l = 0; l < eight; ++l) {
      sums[0] += static_cast<std::uint32_t>(first[l]);
      sums[1] += static_cast<std::uint32_t>(second[l]);
      sums[2] += static_cast<std::uint32_t>(third[l]);
      sums[3] += static_cast<std::uint32_t>(fourth[l]);
    }
  }
  for (; k < m; ++k) {
    for (arma::uword i = 0; i < fused_distances; ++i) sums[i] += jump(k, d + i);
  }
}

}  // namespace

void cumulative_jump_sums(const std::uint32_t* r, arma::uword m, const arma::uword* scales,
                          arma::uword count, host& rng, double* sums) {
  double total = 0.0;
  arma::uword d = 1;
  for (arma::uword j = 0; j < count; ++j) {
    const arma::uword last = std::min(scales[j], m - 1);
    while (d <= last) {
      rng.check_interrupt();
      if (m >= exact_sum_length) {
        for (arma::uword k = d; k < m; ++k) {
          total += std::fabs(static_cast<double>(r[k]) - static_cast<double>(r[k - d]));
        }
        ++d;
      } else if (d + fused_distances - 1 <= last) {
        // Each distance's sum added on its own, as below: the same rounding once totals pass 2^53.
        std::uint64_t four[fused_distances];
        four_distance_jump_sums(r, m, d, four);
        for (const std::uint64_t sum : four) total += static_cast<double>(sum);
        d += fused_distances;
      } else {
        total += static_cast<double>(distance_jump_sum(r, m, d));
        ++d;
      }
    }
    sums[j] = total;
  }
}

}  // namespace morva
