// One multivariate IAAFT surrogate of an arbitrary small matrix (up to 64 rows and 4 columns), with
// arbitrary draws and iteration caps. Its only draws are the shared phases, floor((n - 1) / 2) for
// n >= 3 and none otherwise, made whatever happens next; every output column holds exactly the
// values of its input column (to the bit); equal input columns give equal output columns; the same
// draws give the same surrogate, also from a workspace reused by an earlier surrogate. The failures
// are the documented ones: no rows, NaN (only when a value is NaN or infinite: huge finite values
// are refined scaled), no columns to compare, and an output of the wrong shape.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/failures.h"
#include "fuzz_input.h"
#include "surrogates/miaaft.h"

using namespace morva_fuzz;

namespace {

constexpr arma::uword max_rows = 64;
constexpr arma::uword max_cols = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bytes in(data, size);
  const arma::uword n = in.byte() % (max_rows + 1);
  const std::uint8_t shape = in.byte();
  const arma::uword k = shape % (max_cols + 1);
  const int max_iter = static_cast<int>(in.byte() % 12) - 2;
  const std::uint8_t mode = in.byte();
  const bool fewer_columns = mode % 16 == 1 && k > 0;
  const bool other_rows = mode % 16 == 2;
  arma::mat X(n, k);
  for (arma::uword j = 0; j < k; ++j) X.col(j) = in.series(n);
  // Equal columns are too rare in arbitrary bytes to leave to chance.
  if (shape & 0x80 && k >= 2) X.col(k - 1) = X.col(0);
  const std::vector<std::uint8_t> script = in.rest();

  const arma::vec all_values = arma::vectorise(X);
  const bool clean = all_finite(all_values);
  const std::size_t phases = n >= 3 ? (n - 1) / 2 : 0;
  arma::mat out(other_rows ? n + 1 : n, fewer_columns ? k - 1 : k, arma::fill::value(-7.0));

  draw_host rng(script);
  try {
    morva::generate_single_miaaft(X, out, max_iter, rng);
  } catch (const std::out_of_range& e) {
    if (n == 0) {
      FUZZ_CHECK(is_failure(e, "Mat::operator(): index out of bounds"));
    } else {
      FUZZ_CHECK(fewer_columns && is_failure(e, "Mat::col(): index out of bounds"));
    }
    FUZZ_CHECK(rng.draws() == phases);
    return 0;
  } catch (const std::logic_error& e) {
    FUZZ_CHECK(n > 0);
    if (is_a<morva::empty_series>(e)) {
      FUZZ_CHECK(k == 0 && max_iter >= 1);
    } else if (is_a<morva::nan_in_order>(e)) {
      FUZZ_CHECK(!clean);
    } else {
      FUZZ_CHECK(other_rows && std::string(e.what()).rfind("copy into submatrix", 0) == 0);
    }
    FUZZ_CHECK(rng.draws() == phases);
    return 0;
  }
  FUZZ_CHECK(n > 0 && !(k == 0 && max_iter >= 1));
  FUZZ_CHECK(k == 0 || (!fewer_columns && !other_rows));
  FUZZ_CHECK(rng.draws() == phases);
  for (arma::uword j = 0; j < k; ++j) {
    FUZZ_CHECK(same_values(out.col(j), X.col(j)));
    for (arma::uword i = 0; i < j; ++i) {
      if (same_bits(X.col(i), X.col(j))) FUZZ_CHECK(same_bits(out.col(i), out.col(j)));
    }
  }

  draw_host replay(script);
  arma::mat again(out.n_rows, out.n_cols, arma::fill::value(-7.0));
  morva::generate_single_miaaft(X, again, max_iter, replay);
  FUZZ_CHECK(same_bits(arma::vectorise(again), arma::vectorise(out)));

  // Through one workspace of the method the input picks, twice with the same draws: nothing the
  // first surrogate leaves in the workspace may change the second.
  if (!clean) return 0;
  const morva::spectral_plan::method how = plan_method(mode >> 4, n);
  morva::miaaft_workspace work(X, how);
  arma::mat first(n, k, arma::fill::value(-7.0));
  arma::mat second(n, k, arma::fill::value(-7.0));
  draw_host first_rng(script);
  draw_host second_rng(script);
  morva::generate_single_miaaft(work, first, max_iter, first_rng);
  morva::generate_single_miaaft(work, second, max_iter, second_rng);
  FUZZ_CHECK(first_rng.draws() == phases && second_rng.draws() == phases);
  FUZZ_CHECK(same_bits(arma::vectorise(first), arma::vectorise(second)));
  for (arma::uword j = 0; j < k; ++j) FUZZ_CHECK(same_values(first.col(j), X.col(j)));
  if (how == morva::spectral_plan::method::automatic) {
    FUZZ_CHECK(same_bits(arma::vectorise(first), arma::vectorise(out)));
  }
  return 0;
}
