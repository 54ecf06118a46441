// The xi coefficient on arbitrary pairs of series and draws. It is R's NA for fewer than two
// values; otherwise 1 - 3 S / (n^2 - 1), where S, the summed steps between the ranks of y taken in
// the order of x, is an integer between n - 1 (monotone ranks) and floor(n^2 / 2) - 1 (the largest
// total variation of a permutation of 1..n). So xi lies in
// [1 - 3 (floor(n^2 / 2) - 1) / (n^2 - 1), (n - 2) / (n + 1)], within (-1/2, 1). Its only draws
// are those of ranking y; the failures are NaN (in y before any draw, in x after y's draws) and a
// y of another length (refused through the host before any draw).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/failures.h"
#include "fuzz_input.h"
#include "xi/rank_random_ties.h"
#include "xi/xi_coefficient.h"

using namespace morva_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bytes in(data, size);
  const arma::uword nx = in.length(max_length);
  const std::uint8_t mode = in.byte();
  const arma::uword ny = mode % 8 == 0 ? (mode >> 3) % 9 + (nx > 4 ? nx - 4 : 0) : nx;
  const arma::vec x = in.series(nx);
  const arma::vec y = in.series(ny);
  const std::vector<std::uint8_t> script = in.rest();

  draw_host rng(script);
  double xi = 0.0;
  try {
    xi = morva::xi_coefficient(x, y, rng);
  } catch (const host_stop& e) {
    FUZZ_CHECK(nx >= 2 && ny != nx);
    FUZZ_CHECK(std::string(e.what()).rfind("C++ Error: ", 0) == 0);
    FUZZ_CHECK(rng.draws() == 0);
    return 0;
  } catch (const morva::nan_in_order&) {
    FUZZ_CHECK(nx >= 2 && ny == nx);
    if (has_nan(y)) {
      FUZZ_CHECK(rng.draws() == 0);
    } else {
      FUZZ_CHECK(has_nan(x));
      FUZZ_CHECK(rng.draws() == ny - distinct_values(y));
    }
    return 0;
  }
  if (nx < 2) {
    FUZZ_CHECK(bits_of(xi) == bits_of(r_na()));
    FUZZ_CHECK(rng.draws() == 0);
    return 0;
  }
  FUZZ_CHECK(ny == nx && !has_nan(x) && !has_nan(y));
  FUZZ_CHECK(rng.draws() == nx - distinct_values(y));

  // S from the ranking that xi is documented to use (fuzzed on its own), replayed with the same
  // draws, and the order of x computed here.
  draw_host replay(script);
  const arma::uvec rank = morva::rank_random_ties_r_sync(y, replay);
  const std::vector<arma::uword> order = reference_order(x);
  std::uint64_t steps = 0;
  for (arma::uword k = 1; k < nx; ++k) {
    const arma::uword a = rank[order[k]];
    const arma::uword b = rank[order[k - 1]];
    steps += a > b ? a - b : b - a;
  }
  const std::uint64_t n = nx;
  FUZZ_CHECK(steps >= n - 1 && steps <= n * n / 2 - 1);
  const double nd = static_cast<double>(n);
  const double expected = 1.0 - (static_cast<double>(steps) * 3.0) / (nd * nd - 1.0);
  FUZZ_CHECK(std::fabs(xi - expected) <= 1e-12);
  const double lowest = 1.0 - 3.0 * static_cast<double>(n * n / 2 - 1) / (nd * nd - 1.0);
  const double highest = (nd - 2.0) / (nd + 1.0);
  FUZZ_CHECK(xi >= lowest - 1e-12 && xi <= highest + 1e-12);
  return 0;
}
