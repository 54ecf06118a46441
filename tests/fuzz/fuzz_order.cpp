// The stable order that the ranking, the xi coefficient and the remaps are built on, computed from
// scratch (insertion below 48 values, radix above) and again from an arbitrary earlier
// permutation: both give exactly the positions by ascending value with ties (-0.0 and +0.0 alike)
// in order of position. NaN is refused before the order is touched.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/failures.h"
#include "core/stable_order.h"
#include "fuzz_input.h"

using namespace morva_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bytes in(data, size);
  const arma::uword n = in.length(max_length);
  const arma::vec x = in.series(n);
  // The earlier permutation: the identity with a swap for every nonzero byte of the rest of the
  // input, so anything from the identity itself (the case the reorder is meant for: few moves) to
  // a thorough shuffle (past its budget of moves) is reachable.
  std::vector<arma::uword> earlier(n);
  for (arma::uword i = 0; i < n; ++i) earlier[i] = i;
  for (arma::uword i = n; i > 1; --i) {
    const std::uint8_t b = in.byte();
    if (b != 0) std::swap(earlier[i - 1], earlier[b % i]);
  }

  morva::order_scratch scratch;
  std::vector<arma::uword> fresh(n, 0);
  std::vector<arma::uword> reordered = earlier;
  try {
    morva::stable_order(x.memptr(), n, fresh.data(), scratch);
  } catch (const morva::nan_in_order&) {
    FUZZ_CHECK(has_nan(x));
    try {
      morva::reorder_stable(x.memptr(), n, reordered.data(), scratch);
    } catch (const morva::nan_in_order&) {
      FUZZ_CHECK(reordered == earlier);
      return 0;
    }
    FUZZ_CHECK(!"reorder_stable accepted a NaN");
  }
  FUZZ_CHECK(!has_nan(x));
  const std::vector<arma::uword> expected = reference_order(x);
  FUZZ_CHECK(fresh == expected);
  morva::reorder_stable(x.memptr(), n, reordered.data(), scratch);
  FUZZ_CHECK(reordered == expected);
  const arma::uvec whole = morva::stable_order(x);
  FUZZ_CHECK(std::vector<arma::uword>(whole.begin(), whole.end()) == expected);
  return 0;
}
