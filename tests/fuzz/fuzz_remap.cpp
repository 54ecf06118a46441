// The rank-order remap on arbitrary order sources and value sets: the result holds exactly the
// given values (to the bit, signed zeros included), the j-th of them at the position of the j-th
// smallest element of the order source (ties by position), and the buffered remap gives the same
// into a buffer left by a remap of another length. NaN in the order source and a value set of
// another length are the only failures, and the buffered remap then writes nothing.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/failures.h"
#include "fuzz_input.h"
#include "surrogates/rank_order_remap.h"
#include "surrogates/spectral.h"

using namespace morva_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bytes in(data, size);
  const arma::uword n = in.length(max_length);
  const std::uint8_t mode = in.byte();
  const arma::uword nv = mode % 16 == 0 ? (n + 1 + (mode >> 4)) % (max_length + 1) : n;
  const arma::vec source = in.series(n);
  const arma::vec raw = in.series(nv);
  // Callers pass a sorted value set, but nothing in the remap depends on it being sorted.
  const arma::vec values = mode & 1 ? morva::sorted_values(raw) : raw;
  FUZZ_CHECK(same_values(values, raw));

  // The buffered remap, into a buffer and a target left over from a remap of another length.
  arma::vec leftover(max_length + 1 - n);
  for (arma::uword i = 0; i < leftover.n_elem; ++i) leftover[i] = -static_cast<double>(i);
  morva::remap_buffer buffer;
  arma::vec buffered;
  morva::rank_order_remap(leftover, leftover, buffered, buffer);
  const arma::vec untouched = buffered;
  bool buffered_failed = false;
  try {
    morva::rank_order_remap(source, values, buffered, buffer);
  } catch (const std::logic_error& e) {
    if (nv == n) FUZZ_CHECK(has_nan(source) && is_a<morva::nan_in_order>(e));
    FUZZ_CHECK(same_bits(buffered, untouched));
    buffered_failed = true;
  }

  arma::vec remapped;
  try {
    remapped = morva::rank_order_remap(source, values);
  } catch (const std::logic_error& e) {
    if (nv == n) FUZZ_CHECK(has_nan(source) && is_a<morva::nan_in_order>(e));
    FUZZ_CHECK(buffered_failed);
    return 0;
  }
  FUZZ_CHECK(nv == n && !has_nan(source) && !buffered_failed);
  FUZZ_CHECK(same_values(remapped, values) && same_bits(buffered, remapped));
  const std::vector<arma::uword> order = reference_order(source);
  for (arma::uword j = 0; j < n; ++j) FUZZ_CHECK(bits_of(remapped[order[j]]) == bits_of(values[j]));
  return 0;
}
