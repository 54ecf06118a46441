// The core fails with its own exception types; the registered routines turn each into the
// exception they have always raised, of exactly the standard type whose name begins the R
// condition's class, with exactly its text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/failures.h"
#include "core/stable_order.h"
#include "registered/frozen_failures.h"
#include "registered/registered_routines.h"
#include "scripted_host.h"
#include "surrogates/iaaft.h"
#include "surrogates/largest_change.h"
#include "surrogates/spectral.h"
#include "xi/rank_table.h"

namespace {

// Checks failures by exact dynamic type and exact text, first for single calls into the core, then
// for whole computations. Both tests hold a table of labelled callables, run each through
// thrown_by, which turns an exception into a record, and give that record to expect_thrown. The
// first test runs its callables twice, bare for the core's own type and inside frozen_failures for
// the translated one. The second calls the computations directly, since the translation must
// already be part of them.
struct thrown {
  // Null means that nothing was thrown. The pointer may outlive the exception, because a type_info
  // object lasts until the program ends.
  const std::type_info* type = nullptr;
  std::string message;
};

// The exception that run throws: its own (dynamic) type and its message.
thrown thrown_by(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& e) {
    // Catching by reference keeps the dynamic type for typeid. The text is copied into a string,
    // as what() may point into an exception that is gone after the handler.
    return {&typeid(e), e.what()};
  }
  return {};
}

void expect_thrown(const thrown& got, const std::type_info& type, const std::string& message,
                   const std::string& label) {
  // ASSERT_NE leaves this function only: it keeps a null type from being dereferenced below, while
  // the caller's loop goes on to its next case.
  ASSERT_NE(got.type, nullptr) << label << ": no failure";
  // Equal type_info admits no derived class, where a catch clause would: std::out_of_range does
  // not pass for its base std::logic_error.
  EXPECT_TRUE(*got.type == type) << label << ": " << got.type->name();
  EXPECT_EQ(got.message, message) << label;
}

const char* const nan_text = "sort_index(): detected NaN";
const char* const empty_text = "max(): object has no elements";

}  // namespace

TEST(FrozenFailures, EachFailureOfTheCoreBecomesTheRoutinesOwnException) {
  const arma::vec x = {3, 1, 2};
  struct failure_case {
    const char* label;
    std::function<void()> core_call;
    const std::type_info& core_type;
    const std::type_info& frozen_type;
    std::string frozen_message;
  };
  const std::vector<failure_case> cases = {
      {"NaN met while ordering",
       [] {
         morva::stable_order(arma::vec({1, std::nan(""), 0}));
       },
       typeid(morva::nan_in_order), typeid(std::logic_error), nan_text},
      {"an output shorter than the series",
       [&] {
         // Two places for a series of three values: this is the mismatch that must raise
         // output_too_short.
         arma::vec surrogate(2);
         scripted_host rng(std::vector<double>(3, 0.25));
         morva::generate_single_iaaft_worker(morva::sorted_values(x), morva::amplitude_spectrum(x),
                                             surrogate, 0, rng);
       },
       typeid(morva::output_too_short), typeid(std::out_of_range),
       "Mat::elem(): index out of bounds"},
      {"an empty series' largest change", [] { morva::largest_change(arma::vec(), arma::vec()); },
       typeid(morva::empty_series), typeid(std::logic_error), empty_text},
      {"a segment too short to rank", [] { morva::rank_table().reset(1, 4); },
       typeid(morva::unrankable_segment), typeid(std::logic_error),
       "rank_table: segment length out of range"},
      // Every other failure passes unchanged, the host's own among them.
      {"a failure of the matrix library", [] { throw std::out_of_range("Mat::col(): out"); },
       typeid(std::out_of_range), typeid(std::out_of_range), "Mat::col(): out"},
      {"the host's stop", [] { scripted_host().stop("C++ Error: stop."); }, typeid(host_stop),
       typeid(host_stop), "C++ Error: stop."},
  };
  for (const failure_case& c : cases) {
    // The same callable runs again under frozen_failures below, so each one builds the host and
    // the output it needs afresh instead of sharing them between the runs.
    const thrown core = thrown_by(c.core_call);
    ASSERT_NE(core.type, nullptr) << c.label;
    EXPECT_TRUE(*core.type == c.core_type) << c.label << ": " << core.type->name();
    expect_thrown(thrown_by([&] { morva::frozen_failures(c.core_call); }), c.frozen_type,
                  c.frozen_message, c.label);
  }
}

// Each computation that a registered routine runs fails as the routine always has.
TEST(FrozenFailures, TheRegisteredComputationsRaiseTheFrozenExceptions) {
  const arma::vec series = {0.3, -1.2, 2.5, 0.8, -0.1, 1.7};
  arma::vec with_nan = series;
  with_nan[3] = std::nan("");
  std::mt19937 gen(77);
  const std::vector<double> u = uniform_draws(gen, 2000);
  struct routine_case {
    const char* label;
    std::function<void(scripted_host&)> run;
    const std::type_info& type;
    std::string message;
  };
  const std::vector<routine_case> cases = {
      {"iaaft of a NaN",
       [&](scripted_host& rng) { morva::registered_surrogate_iaaft(with_nan, 2, 5, rng); },
       typeid(std::logic_error), nan_text},
      {"iaaft of no values",
       [&](scripted_host& rng) { morva::registered_surrogate_iaaft(arma::vec(), 2, 5, rng); },
       typeid(std::logic_error), empty_text},
      {"xi of a NaN",
       [&](scripted_host& rng) { morva::registered_xi_coefficient(series, with_nan, rng); },
       typeid(std::logic_error), nan_text},
      {"acf of a NaN", [&](scripted_host& rng) { morva::xi_acf_maxstat(with_nan, 2, 2, 5, rng); },
       typeid(std::logic_error), nan_text},
      {"ccf of a NaN",
       [&](scripted_host& rng) { morva::xi_ccf_maxstat(series, with_nan, 2, 2, 5, true, rng); },
       typeid(std::logic_error), nan_text},
      {"matrix of a NaN",
       [&](scripted_host& rng) {
         // The NaN is in the second column alone, so one missing value in one series must fail the
         // whole matrix.
         morva::xi_matrix_maxstat(arma::join_rows(series, with_nan), 2, 2, 5, rng);
       },
       typeid(std::logic_error), nan_text},
      {"matrix of no columns",
       [&](scripted_host& rng) { morva::xi_matrix_maxstat(arma::mat(6, 0), 2, 2, 5, rng); },
       typeid(std::logic_error), empty_text},
      {"matrix of one row",
       [&](scripted_host& rng) { morva::xi_matrix_maxstat(arma::mat(1, 2), -1, 2, 5, rng); },
       typeid(std::logic_error), "rank_table: segment length out of range"},
  };
  for (const routine_case& c : cases) {
    // A new host per case replays u from its first draw, so that no case depends on how many draws
    // an earlier one took.
    scripted_host rng(u);
    expect_thrown(thrown_by([&] { c.run(rng); }), c.type, c.message, c.label);
  }
}
