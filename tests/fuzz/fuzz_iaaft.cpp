// One univariate IAAFT surrogate of an arbitrary series, from its own sorted values and amplitude
// spectrum, with arbitrary draws and iteration caps. Exactly n draws are made whatever happens
// next; the surrogate holds exactly the series' values (to the bit); the same draws give the same
// surrogate, also from a workspace reused by an earlier surrogate; a failure leaves the caller's
// vector as it was, and a longer vector keeps everything past position n. The failures are the
// documented ones: NaN (only when a value is NaN or infinite: huge finite values are refined
// scaled), no elements to compare (n = 0 with iterations), and vectors of the wrong length.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/failures.h"
#include "fuzz_input.h"
#include "surrogates/iaaft.h"
#include "surrogates/spectral.h"

using namespace morva_fuzz;

namespace {

arma::vec filler(arma::uword length) {
  arma::vec v(length);
  for (arma::uword i = 0; i < length; ++i) v[i] = -1234.5 - static_cast<double>(i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bytes in(data, size);
  const arma::uword n = in.length(max_length);
  const int max_iter = static_cast<int>(in.byte() % 12) - 2;
  const std::uint8_t mode = in.byte();
  const bool short_surrogate = mode % 16 == 1 && n > 0;
  const bool long_surrogate = mode % 16 == 2;
  const bool wrong_amplitudes = mode % 16 == 3;
  const arma::vec x = in.series(n);
  const std::vector<std::uint8_t> script = in.rest();

  const arma::vec values = morva::sorted_values(x);
  arma::vec amplitudes = morva::amplitude_spectrum(x);
  FUZZ_CHECK(same_values(values, x) && amplitudes.n_elem == n);
  if (wrong_amplitudes) amplitudes.resize(n + 1);
  const arma::uword length = short_surrogate ? n - 1 : long_surrogate ? n + 3 : n;
  const arma::vec before = filler(length);
  arma::vec surrogate = before;

  draw_host rng(script);
  try {
    morva::generate_single_iaaft_worker(values, amplitudes, surrogate, max_iter, rng);
  } catch (const morva::output_too_short&) {
    FUZZ_CHECK(short_surrogate && !wrong_amplitudes);
    FUZZ_CHECK(rng.draws() == n && same_bits(surrogate, before));
    return 0;
  } catch (const std::logic_error& e) {
    if (wrong_amplitudes) {
      FUZZ_CHECK(std::string(e.what()).rfind("element-wise multiplication", 0) == 0);
    } else if (n == 0) {
      FUZZ_CHECK(max_iter >= 1 && is_a<morva::empty_series>(e));
    } else {
      FUZZ_CHECK(!all_finite(x) && is_a<morva::nan_in_order>(e));
    }
    FUZZ_CHECK(rng.draws() == n && same_bits(surrogate, before));
    return 0;
  }
  FUZZ_CHECK(!short_surrogate && !wrong_amplitudes && !(n == 0 && max_iter >= 1));
  FUZZ_CHECK(rng.draws() == n);
  FUZZ_CHECK(same_values(surrogate.head(n), x));
  if (long_surrogate) FUZZ_CHECK(same_bits(surrogate.tail(3), before.tail(3)));

  draw_host replay(script);
  arma::vec again = filler(length);
  morva::generate_single_iaaft_worker(values, amplitudes, again, max_iter, replay);
  FUZZ_CHECK(same_bits(again, surrogate));

  // Through one workspace of the method the input picks, twice with the same draws: nothing the
  // first surrogate leaves in the workspace may change the second.
  if (!all_finite(x)) return 0;
  const morva::spectral_plan::method how = plan_method(mode >> 4, n);
  morva::iaaft_workspace work(n, how);
  arma::vec first = filler(n);
  arma::vec second = filler(n);
  draw_host first_rng(script);
  draw_host second_rng(script);
  morva::generate_single_iaaft_worker(values, amplitudes, first, max_iter, first_rng, work);
  morva::generate_single_iaaft_worker(values, amplitudes, second, max_iter, second_rng, work);
  FUZZ_CHECK(first_rng.draws() == n && second_rng.draws() == n);
  FUZZ_CHECK(same_values(first, x) && same_bits(first, second));
  if (how == morva::spectral_plan::method::automatic) {
    FUZZ_CHECK(same_bits(first, surrogate.head(n)));
  }
  return 0;
}
