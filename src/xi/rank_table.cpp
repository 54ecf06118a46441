#include "xi/rank_table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "core/constants.h"
#include "core/failures.h"
#include "xi/lag_pair_xi.h"
#include "xi/xi_statistic.h"

namespace morva {

namespace {

// Jumps below exact_sum_length each: 32 of them fit in a lane's 31 bits before they are carried
// over into the 64-bit sums.
constexpr int steps_per_block = 32;

// The jump sums of groups * 4 columns, starting at table[0], along the lead order's positions
// p < m, into sums.
template <int groups>
void jump_sums(const arma::uword* lead_order, arma::uword n, arma::uword m,
               const std::int32_t* table, arma::uword width, std::uint64_t* sums) {
  const arma::uword* p = lead_order;
  const arma::uword* const end = lead_order + n;
  while (*p >= m) ++p;
  lanes previous[groups];
  lanes block[groups];
  std::uint64_t total[groups * lane_count] = {};
  for (int g = 0; g < groups; ++g) {
    previous[g] = load_lanes(table + *p * width + g * lane_count);
    block[g] = lanes{0, 0, 0, 0};
  }
  const auto carry = [&] {
    for (int g = 0; g < groups; ++g) {
      for (arma::uword l = 0; l < lane_count; ++l) {
        total[g * lane_count + l] += static_cast<std::uint32_t>(block[g][l]);
      }
      block[g] = lanes{0, 0, 0, 0};
    }
  };

  int steps = 0;
  for (++p; p != end; ++p) {
    if (*p >= m) continue;
    const std::int32_t* row = table + *p * width;
    for (int g = 0; g < groups; ++g) {
      const lanes now = load_lanes(row + g * lane_count);
      add_absolute(block[g], now - previous[g]);
      previous[g] = now;
    }
    if (++steps == steps_per_block) {
      carry();
      steps = 0;
    }
  }
  carry();
  std::memcpy(sums, total, sizeof total);
}

// Adds the jumps from a row's lanes, now, to the `back` rows before it (before[-1], before[-2],
// ...) into block[band], band by band (scales as for neighbour_jump_sums). Each band's jumps go
// into two sums held in registers first: added into the band's sums in memory, every jump would
// wait for the last one's store.
template <typename V>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
add_band_jumps(const V& now, const std::int32_t* const* before, arma::uword back,
               const arma::uword* scales, arma::uword count, V* block) {
  arma::uword d = 1;
  for (arma::uword band = 0; band < count && d <= back; ++band) {
    const arma::uword last = std::min(scales[band], back);
    V even{};
    V odd{};
    V nearer;
    V farther;
    for (; d + 1 <= last; d += 2) {
      load_into(nearer, before[-static_cast<std::ptrdiff_t>(d)]);
      load_into(farther, before[-static_cast<std::ptrdiff_t>(d + 1)]);
      add_absolute(even, now - nearer);
      add_absolute(odd, now - farther);
    }
    if (d <= last) {
      load_into(nearer, before[-static_cast<std::ptrdiff_t>(d)]);
      add_absolute(even, now - nearer);
      ++d;
    }
    block[band] += even + odd;
  }
}

// The same sums with the jumps from each position to its predecessors in the lead order at
// distances 1..scales[count - 1] (at most max_neighbours), kept apart by band: band b holds the
// distances in (scales[b - 1], scales[b]], so that sums[b * width + c] is column c's sum over band
// b, for the columns of one vector V (lanes, 4 columns, or eight_lanes, 8) starting at table[0].
// Carried often enough that no lane overflows.
template <typename V>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
neighbour_jump_sums(const arma::uword* lead_order, arma::uword n, arma::uword m,
                    const std::int32_t* table, arma::uword width, const arma::uword* scales,
                    arma::uword count, std::uint64_t* sums) {
  constexpr arma::uword columns = sizeof(V) / sizeof(std::int32_t);
  const arma::uword neighbours = scales[count - 1];
  const std::int32_t* recent[2 * rank_table::max_neighbours];
  V block[rank_table::max_scales];
  std::uint64_t total[rank_table::max_scales][columns] = {};
  for (arma::uword b = 0; b < count; ++b) block[b] = V{};
  const auto carry = [&] {
    for (arma::uword b = 0; b < count; ++b) {
      for (arma::uword l = 0; l < columns; ++l) {
        total[b][l] += static_cast<std::uint32_t>(block[b][l]);
      }
      block[b] = V{};
    }
  };

  // A lane's sum is read as unsigned 32 bits: 64 jumps below 2^26 fit before it is carried over.
  const int steps_per_carry = 64 / static_cast<int>(neighbours);
  arma::uword seen = 0;
  // The last rows, each kept at slot and at slot + neighbours, so that the d-th last is
  // recent[slot + neighbours - d], without a division to wrap around the ring.
  arma::uword slot = 0;
  int steps = 0;
  for (const arma::uword* p = lead_order; p != lead_order + n; ++p) {
    if (*p >= m) continue;
    const std::int32_t* row = table + *p * width;
    const arma::uword back = seen < neighbours ? seen : neighbours;
    V now;
    load_into(now, row);
    add_band_jumps(now, recent + slot + neighbours, back, scales, count, block);
    recent[slot] = row;
    recent[slot + neighbours] = row;
    slot = slot + 1 == neighbours ? 0 : slot + 1;
    ++seen;
    if (++steps == steps_per_carry) {
      carry();
      steps = 0;
    }
  }
  carry();
  for (arma::uword b = 0; b < count; ++b) {
    std::memcpy(sums + b * width, total[b], sizeof total[b]);
  }
}

// A walk of eight columns or of four, compiled also for AVX2 (MORVA_ALSO_FOR_AVX2).
MORVA_ALSO_FOR_AVX2
void neighbour_walk(bool eight_columns, const arma::uword* lead_order, arma::uword n, arma::uword m,
                    const std::int32_t* table, arma::uword width, const arma::uword* scales,
                    arma::uword count, std::uint64_t* sums) {
  if (eight_columns) {
    neighbour_jump_sums<eight_lanes>(lead_order, n, m, table, width, scales, count, sums);
  } else {
    neighbour_jump_sums<lanes>(lead_order, n, m, table, width, scales, count, sums);
  }
}

}  // namespace

void rank_table::reset(arma::uword m, arma::uword columns) {
  if (m < 2 || m >= max_length) throw unrankable_segment(m, max_length - 1);
  m_ = m;
  columns_ = columns;
  width_ = (columns + lane_count - 1) / lane_count * lane_count;
  // Columns past the used ones are read but their sums are not; resizing leaves every element set.
  ranks_.resize(m * width_);
  sums_.resize(width_);
}

void rank_table::rank_tie_free(arma::uword c, const arma::uword* follow_order, arma::uword n,
                               arma::uword lag) {
  std::int32_t rank = 0;
  std::int32_t* column = ranks_.data() + c;
  for (arma::uword i = 0; i < n; ++i) {
    const arma::uword p = follow_order[i];
    if (p >= lag) column[(p - lag) * width_] = ++rank;
  }
}

void rank_table::xi_of_lead(const arma::uword* lead_order, arma::uword n, double* xi) {
  // Two groups of columns a walk, as many walks as that takes.
  arma::uword c = 0;
  for (; c + 2 * lane_count <= width_; c += 2 * lane_count) {
    jump_sums<2>(lead_order, n, m_, ranks_.data() + c, width_, sums_.data() + c);
  }
  if (c < width_) jump_sums<1>(lead_order, n, m_, ranks_.data() + c, width_, sums_.data() + c);
  for (arma::uword j = 0; j < columns_; ++j) {
    xi[j] = xi_from_jump_sum(static_cast<double>(sums_[j]), m_);
  }
}

void rank_table::xi_of_lead(const arma::uword* lead_order, arma::uword n,
                            const std::vector<arma::uword>& scales, double* xi) {
  if (scales.size() == 1 && scales[0] <= 1) {
    xi_of_lead(lead_order, n, xi);
    return;
  }
  if (scales.empty() || scales.size() > max_scales || scales.back() > max_neighbours ||
      m_ >= neighbour_max_length) {
    throw std::logic_error("rank_table: too many neighbours or scales, or too long a segment");
  }
  // Distances beyond m - 1 never occur: a scale past it is the scale m - 1.
  used_.resize(scales.size());
  for (arma::uword j = 0; j < scales.size(); ++j) used_[j] = std::min(scales[j], m_ - 1);
  sums_.resize(width_ * scales.size());
  arma::uword c = 0;
  for (; c + 2 * lane_count <= width_; c += 2 * lane_count) {
    neighbour_walk(true, lead_order, n, m_, ranks_.data() + c, width_, used_.data(), used_.size(),
                   sums_.data() + c);
  }
  if (c < width_) {
    neighbour_walk(false, lead_order, n, m_, ranks_.data() + c, width_, used_.data(), used_.size(),
                   sums_.data() + c);
  }
  for (arma::uword j = 0; j < columns_; ++j) {
    std::uint64_t sum = 0;
    for (arma::uword b = 0; b < used_.size(); ++b) {
      sum += sums_[b * width_ + j];
      xi[b * columns_ + j] =
          used_[b] == 1 ? xi_from_jump_sum(static_cast<double>(sum), m_)
                        : xi_from_neighbour_jump_sum(static_cast<double>(sum), m_, used_[b]);
    }
  }
}

}  // namespace morva
