#include "core/stable_order.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace morva {

namespace {

void refuse_nan(const double* values, arma::uword n) {
  for (arma::uword i = 0; i < n; ++i) {
    if (std::isnan(values[i])) throw std::logic_error("sort_index(): detected NaN");
  }
}

// An unsigned key whose order is the order of the doubles; -0.0 and +0.0 get the same key.
std::uint64_t order_key(double value) {
  value += 0.0;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits >> 63) ? ~bits : (bits | 0x8000000000000000ULL);
}

// Positions i and j with i before j in the order: does j come first?
bool precedes(std::uint64_t key_j, arma::uword j, std::uint64_t key_i, arma::uword i) {
  return key_j < key_i || (key_j == key_i && j < i);
}

// Insertion sort of order by key, then position. Gives up, leaving order a permutation, once it
// has moved elements budget times; returns whether it finished.
bool insertion_order(const std::uint64_t* keys, arma::uword n, arma::uword* order,
                     arma::uword budget) {
  for (arma::uword i = 1; i < n; ++i) {
    const arma::uword moving = order[i];
    arma::uword j = i;
    while (j > 0 && precedes(keys[moving], moving, keys[order[j - 1]], order[j - 1])) {
      order[j] = order[j - 1];
      --j;
      if (--budget == 0) {
        order[j] = moving;
        return false;
      }
    }
    order[j] = moving;
  }
  return true;
}

// Least significant byte first; each pass is stable, so equal keys end in position order. Passes
// whose byte is the same for every key are skipped.
void radix_order(std::vector<std::uint64_t>& keys, arma::uword n, arma::uword* order,
                 order_scratch& scratch) {
  static constexpr int passes = 8;
  static constexpr int buckets = 256;
  arma::uword counts[passes][buckets] = {};
  for (arma::uword i = 0; i < n; ++i) {
    const std::uint64_t key = keys[i];
    for (int pass = 0; pass < passes; ++pass) ++counts[pass][(key >> (8 * pass)) & 0xFF];
  }

  scratch.spare_keys.resize(n);
  scratch.spare_order.resize(n);
  std::uint64_t* from_keys = keys.data();
  std::uint64_t* to_keys = scratch.spare_keys.data();
  arma::uword* from_order = order;
  arma::uword* to_order = scratch.spare_order.data();
  for (arma::uword i = 0; i < n; ++i) order[i] = i;

  for (int pass = 0; pass < passes; ++pass) {
    const int shift = 8 * pass;
    if (counts[pass][(from_keys[0] >> shift) & 0xFF] == n) continue;
    arma::uword offset[buckets];
    arma::uword total = 0;
    for (int b = 0; b < buckets; ++b) {
      offset[b] = total;
      total += counts[pass][b];
    }
    for (arma::uword i = 0; i < n; ++i) {
      const std::uint64_t key = from_keys[i];
      const arma::uword slot = offset[(key >> shift) & 0xFF]++;
      to_keys[slot] = key;
      to_order[slot] = from_order[i];
    }
    std::swap(from_keys, to_keys);
    std::swap(from_order, to_order);
  }
  if (from_order != order) std::memcpy(order, from_order, n * sizeof(arma::uword));
}

void fill_keys(const double* values, arma::uword n, order_scratch& scratch) {
  scratch.keys.resize(n);
  for (arma::uword i = 0; i < n; ++i) scratch.keys[i] = order_key(values[i]);
}

void order_from_keys(arma::uword n, arma::uword* order, order_scratch& scratch) {
  if (n < 48) {
    for (arma::uword i = 0; i < n; ++i) order[i] = i;
    insertion_order(scratch.keys.data(), n, order, n * n + 1);
  } else {
    radix_order(scratch.keys, n, order, scratch);
  }
}

}  // namespace

void stable_order(const double* values, arma::uword n, arma::uword* order, order_scratch& scratch) {
  refuse_nan(values, n);
  if (n == 0) return;
  fill_keys(values, n, scratch);
  order_from_keys(n, order, scratch);
}

arma::uvec stable_order(const arma::vec& x) {
  arma::uvec order(x.n_elem);
  order_scratch scratch;
  stable_order(x.memptr(), x.n_elem, order.memptr(), scratch);
  return order;
}

void reorder_stable(const double* values, arma::uword n, arma::uword* order,
                    order_scratch& scratch) {
  refuse_nan(values, n);
  if (n == 0) return;
  fill_keys(values, n, scratch);
  // Insertion from the earlier order while it stays cheap; past a few moves per element the full
  // sort is cheaper than finishing.
  if (!insertion_order(scratch.keys.data(), n, order, 4 * n + 64)) {
    order_from_keys(n, order, scratch);
  }
}

}  // namespace morva
