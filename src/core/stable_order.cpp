#include "core/stable_order.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "core/blocks.h"
#include "core/failures.h"
#include "core/prefetch.h"

namespace morva {

namespace {

// How far ahead the gathering pass asks for a value: its reads jump about the series, and asking
// early overlaps their cache misses (a third of the pass at n = 10^5).
constexpr arma::uword gather_lookahead = 16;

// An unsigned key whose order is the order of the doubles; -0.0 and +0.0 get the same key.
// Negative values have every bit flipped, the others only their sign bit.
std::uint64_t order_key(double value) {
  value += 0.0;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint64_t sign = static_cast<std::uint64_t>(static_cast<std::int64_t>(bits) >> 63);
  return bits ^ (sign | 0x8000000000000000ULL);
}

// Positions i and j with i before j in the order: does j come first? Keys are order keys or
// doubles without NaN (where -0.0 == 0.0 as well). Evaluated without branches, since in a shuffled
// order its outcome cannot be predicted.
template <typename Key>
bool precedes(Key key_j, arma::uword j, Key key_i, arma::uword i) {
  return (key_j < key_i) | ((key_j == key_i) & (j < i));
}

// Insertion sort of order by key, then position, where keys[i] is the key of order[i] and moves
// with it. Gives up once it has moved elements budget times, leaving order a permutation; returns
// whether it finished.
template <typename Key>
bool insertion_order(Key* keys, arma::uword n, arma::uword* order, arma::uword budget,
                     host* interrupts = nullptr) {
  for (arma::uword start = 1; start < n; start += pass_block) {
    if (start > 1 && interrupts != nullptr) interrupts->check_interrupt();
    const arma::uword end = std::min(n, start + pass_block);
    for (arma::uword i = start; i < end; ++i) {
      const Key key = keys[i];
      const arma::uword moving = order[i];
      if (!precedes(key, moving, keys[i - 1], order[i - 1])) continue;
      arma::uword j = i;
      do {
        keys[j] = keys[j - 1];
        order[j] = order[j - 1];
        --j;
        if (--budget == 0) break;
      } while (j > 0 && precedes(key, moving, keys[j - 1], order[j - 1]));
      keys[j] = key;
      order[j] = moving;
      if (budget == 0) return false;
    }
  }
  return true;
}

// Least significant digit first, digits of `bits` bits; each pass is stable, so equal keys end in
// position order. Passes whose digit is the same for every key are skipped.
template <int bits>
const std::uint64_t* radix_order(uninitialised_buffer<std::uint64_t>& keys, arma::uword n,
                                 arma::uword* order, order_scratch& scratch) {
  static constexpr int passes = (64 + bits - 1) / bits;
  static constexpr arma::uword buckets = arma::uword(1) << bits;
  static constexpr std::uint64_t mask = buckets - 1;
  host* const interrupts = scratch.interrupts;
  scratch.counts.assign(passes * buckets, 0);
  arma::uword* counts = scratch.counts.data();
  in_blocks(n, interrupts, [&](arma::uword begin, arma::uword end) {
    for (arma::uword i = begin; i < end; ++i) {
      const std::uint64_t key = keys[i];
      for (int pass = 0; pass < passes; ++pass)
        ++counts[pass * buckets + ((key >> (bits * pass)) & mask)];
    }
  });

  scratch.spare_keys.resize(n);
  scratch.spare_order.resize(n);
  std::uint64_t* from_keys = keys.data();
  std::uint64_t* to_keys = scratch.spare_keys.data();
  arma::uword* from_order = order;
  arma::uword* to_order = scratch.spare_order.data();
  in_blocks(n, interrupts, [&](arma::uword begin, arma::uword end) {
    for (arma::uword i = begin; i < end; ++i) order[i] = i;
  });

  std::vector<arma::uword>& offset = scratch.offsets;
  offset.resize(buckets);
  for (int pass = 0; pass < passes; ++pass) {
    const int shift = bits * pass;
    const arma::uword* count = counts + pass * buckets;
    if (count[(from_keys[0] >> shift) & mask] == n) continue;
    arma::uword total = 0;
    for (arma::uword b = 0; b < buckets; ++b) {
      offset[b] = total;
      total += count[b];
    }
    in_blocks(n, interrupts, [&](arma::uword begin, arma::uword end) {
      for (arma::uword i = begin; i < end; ++i) {
        const std::uint64_t key = from_keys[i];
        const arma::uword slot = offset[(key >> shift) & mask]++;
        to_keys[slot] = key;
        to_order[slot] = from_order[i];
      }
    });
    std::swap(from_keys, to_keys);
    std::swap(from_order, to_order);
  }
  if (from_order != order) {
    in_blocks(n, interrupts, [&](arma::uword begin, arma::uword end) {
      std::memcpy(order + begin, from_order + begin, (end - begin) * sizeof(arma::uword));
    });
  }
  return from_keys;
}

// The order keys of the values into scratch.keys, in one pass that also looks for a NaN, which
// it refuses before anything else is done with them.
void fill_keys(const double* values, arma::uword n, order_scratch& scratch) {
  scratch.keys.resize(n);
  std::uint64_t* keys = scratch.keys.data();
  bool nan = false;
  in_blocks(n, scratch.interrupts, [&](arma::uword begin, arma::uword end) {
    for (arma::uword i = begin; i < end; ++i) {
      nan |= std::isnan(values[i]);
      keys[i] = order_key(values[i]);
    }
  });
  if (nan) throw nan_in_order();
}

// Orders the keys of scratch.keys; returns them in that order.
const std::uint64_t* order_from_keys(arma::uword n, arma::uword* order, order_scratch& scratch) {
  if (n < 48) {
    for (arma::uword i = 0; i < n; ++i) order[i] = i;
    insertion_order(scratch.keys.data(), n, order, n * n + 1);
    return scratch.keys.data();
  }
  if (n < 65536) return radix_order<8>(scratch.keys, n, order, scratch);
  // Six passes of 11 bits instead of eight of 8: on long series each pass is a sweep through
  // memory, while 2048 buckets cost little beside n keys.
  return radix_order<11>(scratch.keys, n, order, scratch);
}

// order (with gathered, its values) re-sorted through buckets of equal width over the values'
// range, as many buckets as values: the bucket of a value never decreases with the value, so
// the buckets, filled in the earlier order, need only insertion within each, which is cheap when
// the earlier order was nearly right. Gives up, leaving order and gathered a matching permutation,
// when the values span no finite range or the insertion needs more than budget moves.
bool bucket_order(double* gathered, arma::uword n, arma::uword* order, arma::uword budget,
                  order_scratch& scratch) {
  double lo = gathered[0];
  double hi = gathered[0];
  for (arma::uword i = 1; i < n; ++i) {
    lo = std::min(lo, gathered[i]);
    hi = std::max(hi, gathered[i]);
  }
  const arma::uword buckets = n + 1;
  const double scale = static_cast<double>(buckets) / (hi - lo);
  if (!(scale > 0.0 && scale < std::numeric_limits<double>::infinity())) return false;
  const auto bucket = [&](double v) {
    return std::min(static_cast<arma::uword>((v - lo) * scale), buckets - 1);
  };
  std::vector<arma::uword>& start = scratch.counts;
  start.assign(buckets + 1, 0);
  for (arma::uword i = 0; i < n; ++i) ++start[bucket(gathered[i]) + 1];
  for (arma::uword b = 1; b <= buckets; ++b) start[b] += start[b - 1];
  scratch.bucketed.resize(n);
  scratch.spare_order.resize(n);
  double* values = scratch.bucketed.data();
  arma::uword* positions = scratch.spare_order.data();
  in_blocks(n, scratch.interrupts, [&](arma::uword begin, arma::uword end) {
    for (arma::uword i = begin; i < end; ++i) {
      const arma::uword slot = start[bucket(gathered[i])]++;
      values[slot] = gathered[i];
      positions[slot] = order[i];
    }
  });
  if (!insertion_order(values, n, positions, budget, scratch.interrupts)) return false;
  std::memcpy(order, positions, n * sizeof(arma::uword));
  return true;
}

}  // namespace

void stable_order(const double* values, arma::uword n, arma::uword* order, order_scratch& scratch) {
  fill_keys(values, n, scratch);
  scratch.sorted_keys = n == 0 ? nullptr : order_from_keys(n, order, scratch);
}

arma::uvec stable_order(const arma::vec& x) {
  arma::uvec order(x.n_elem);
  order_scratch scratch;
  stable_order(x.memptr(), x.n_elem, order.memptr(), scratch);
  return order;
}

bool reorder_stable(const double* values, arma::uword n, arma::uword* order,
                    order_scratch& scratch) {
  if (n == 0) return false;
  // The values in the earlier order, and how often that order steps down. Since order is a
  // permutation this visits every value, so it finds any NaN before order is touched; without
  // NaN, doubles compare as their keys do.
  scratch.gathered.resize(n);
  double* gathered = scratch.gathered.data();
  bool nan = false;
  arma::uword descents = 0;
  gathered[0] = values[order[0]];
  nan |= std::isnan(gathered[0]);
  in_blocks(n, scratch.interrupts, [&](arma::uword begin, arma::uword end) {
    for (arma::uword i = std::max<arma::uword>(begin, 1); i < end; ++i) {
      if (i + gather_lookahead < n) prefetch(values + order[i + gather_lookahead]);
      gathered[i] = values[order[i]];
      nan |= std::isnan(gathered[i]);
      descents += precedes(gathered[i], order[i], gathered[i - 1], order[i - 1]);
    }
  });
  if (nan) throw nan_in_order();
  if (descents == 0) return false;
  // Insertion from the earlier order while it stays cheap (a few moves per element); an order
  // that steps down often, or needs more moves, goes through buckets, and one whose buckets need
  // many moves too is sorted afresh.
  const arma::uword budget = 8 * n + 64;
  if (descents <= n / 4 && insertion_order(gathered, n, order, 2 * n + 64, scratch.interrupts)) {
    return true;
  }
  if (!bucket_order(gathered, n, order, budget, scratch)) {
    fill_keys(values, n, scratch);
    order_from_keys(n, order, scratch);
  }
  return true;
}

void stable_order_from(const double* values, arma::uword n, const std::vector<arma::uword>& earlier,
                       arma::uword* order, order_scratch& scratch) {
  if (earlier.size() != n) {
    stable_order(values, n, order, scratch);
    return;
  }
  std::copy(earlier.begin(), earlier.end(), order);
  reorder_stable(values, n, order, scratch);
}

}  // namespace morva
