#ifndef MORVA_CORE_STABLE_ORDER_H
#define MORVA_CORE_STABLE_ORDER_H

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/arma.h"
#include "core/host.h"

namespace morva {

// The positions 0..n-1 of x by ascending value; equal values (-0.0 and +0.0 included) keep their
// order of position. Fails with nan_in_order (core/failures.h) when any value is NaN, before
// anything else is done.
arma::uvec stable_order(const arma::vec& x);

// A vector whose resize leaves new elements unwritten, for buffers that are written before they
// are read: zeroing first costs a pass of its own, and on fresh memory that pass takes every page
// fault of the buffer at once, without a look for an interrupt.
template <typename T>
struct uninitialised_allocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = uninitialised_allocator<U>;
  };
  uninitialised_allocator() = default;
  template <typename U>
  uninitialised_allocator(const uninitialised_allocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <typename T>
using uninitialised_buffer = std::vector<T, uninitialised_allocator<T>>;

// Buffers of the order computations, kept by callers that order many series of one length.
struct order_scratch {
  uninitialised_buffer<double> gathered;
  uninitialised_buffer<double> bucketed;
  uninitialised_buffer<std::uint64_t> keys;
  uninitialised_buffer<std::uint64_t> spare_keys;
  uninitialised_buffer<arma::uword> spare_order;
  std::vector<arma::uword> counts;
  std::vector<arma::uword> offsets;
  // After stable_order: a key of every value, in the order found (equal keys for equal values,
  // -0.0 and 0.0 included). Valid until the scratch is used again.
  const std::uint64_t* sorted_keys = nullptr;
  // When set, the orders of long series look for an interrupt every few hundred thousand values,
  // so that ordering tens of millions can be stopped; whoever sets it keeps it alive meanwhile.
  host* interrupts = nullptr;
};

// The same order written into order[0..n-1], reusing scratch.
void stable_order(const double* values, arma::uword n, arma::uword* order, order_scratch& scratch);

// The same order again, starting from order[0..n-1], which must hold a permutation (typically the
// order of a slightly different earlier series): cheap when few positions moved, never much
// dearer than ordering from scratch. Returns whether the order differs from the one it started
// from; on a NaN it fails before changing order.
bool reorder_stable(const double* values, arma::uword n, arma::uword* order,
                    order_scratch& scratch);

// stable_order into order[0..n-1], starting from earlier when it holds a permutation of n
// positions (such as the order a surrogate's values were last assigned by).
void stable_order_from(const double* values, arma::uword n, const std::vector<arma::uword>& earlier,
                       arma::uword* order, order_scratch& scratch);

}  // namespace morva

#endif
