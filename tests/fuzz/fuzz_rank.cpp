// Random-tie ranking on arbitrary values and draws: the ranks are a permutation of 1..n, they are
// exactly those of the documented tie breaking (groups in ascending order of value, each shuffled
// from its last position towards its second), and exactly n minus the number of distinct values
// draws are made. NaN is the only failure, before any draw.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/failures.h"
#include "fuzz_input.h"
#include "xi/rank_random_ties.h"

using namespace morva_fuzz;

namespace {

arma::uvec reference_ranks(const arma::vec& x, morva::host& rng) {
  std::vector<arma::uword> order = reference_order(x);
  const arma::uword n = x.n_elem;
  arma::uword b = 0;
  while (b + 1 < n) {
    arma::uword e = b + 1;
    while (e < n && x[order[e]] == x[order[b]]) ++e;
    for (arma::uword i = e - b - 1; i >= 1; --i) {
      const double u = rng.runif(0.0, 1.0);
      arma::uword j = static_cast<arma::uword>(std::floor(static_cast<double>(i + 1) * u));
      if (j > i) j = i;
      std::swap(order[b + i], order[b + j]);
    }
    b = e;
  }
  arma::uvec rank(n);
  for (arma::uword k = 0; k < n; ++k) rank[order[k]] = k + 1;
  return rank;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bytes in(data, size);
  const arma::uword n = in.length(max_length);
  const arma::vec x = in.series(n);
  const std::vector<std::uint8_t> script = in.rest();

  draw_host rng(script);
  arma::uvec rank;
  try {
    rank = morva::rank_random_ties_r_sync(x, rng);
  } catch (const morva::nan_in_order&) {
    FUZZ_CHECK(has_nan(x));
    FUZZ_CHECK(rng.draws() == 0);
    return 0;
  }
  FUZZ_CHECK(!has_nan(x));
  FUZZ_CHECK(rank.n_elem == n);
  std::vector<bool> seen(n + 1, false);
  for (arma::uword r : rank) {
    FUZZ_CHECK(r >= 1 && r <= n && !seen[r]);
    seen[r] = true;
  }
  FUZZ_CHECK(rng.draws() == n - distinct_values(x));

  draw_host replay(script);
  FUZZ_CHECK(arma::all(rank == reference_ranks(x, replay)));
  return 0;
}
