// What every fuzz target shares: the reading of arbitrary bytes as series values and as uniform
// draws, a host that serves those draws, and the checks that end a run as a crash.
//
// Raw 8-byte doubles alone would almost never repeat a value or hit a special one, so each value
// is chosen by a tag byte: a small number on a coarse grid (ties), a special value (NaN, R's NA,
// infinities, signed zeros, subnormals, extremes), or the next 8 bytes taken as they are.
#ifndef MORVA_TESTS_FUZZ_INPUT_H
#define MORVA_TESTS_FUZZ_INPUT_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/arma.h"
#include "core/host.h"
#include "surrogates/spectral_plan.h"

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) morva_fuzz::fail(__FILE__, __LINE__, "check failed: " #condition); \
  } while (0)

namespace morva_fuzz {

// The longest series a target builds: long enough for every code path (the stable order switches
// method at 48 values), short enough for thousands of runs a second.
constexpr arma::uword max_length = 256;

[[noreturn]] inline void fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: %s\n", file, line, what.c_str());
  std::abort();
}

inline std::uint64_t bits_of(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

inline double from_bits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// R's NA_real_: the NaN whose low word is 1954.
inline double r_na() {
  return from_bits(0x7FF00000000007A2ULL);
}

class bytes {
 public:
  bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return used_ == size_; }

  std::uint8_t byte() { return empty() ? 0 : data_[used_++]; }

  // A length from 0 to most, from two bytes.
  arma::uword length(arma::uword most) {
    const arma::uword low = byte();
    return (low | (static_cast<arma::uword>(byte()) << 8)) % (most + 1);
  }

  // A series value; 0 once the input is used up.
  double value() {
    static const double special[16] = {
        std::numeric_limits<double>::quiet_NaN(),
        r_na(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        0.0,
        -0.0,
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        from_bits(0x000FFFFFFFFFFFFFULL),  // the largest subnormal
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(),
        1e300,
        -1e-300,
        1.0,
        std::nextafter(1.0, 2.0),
    };
    if (empty()) return 0.0;
    const std::uint8_t tag = byte();
    if (tag < 96) return (static_cast<int>(tag % 16) - 8) * 0.25;
    if (tag < 128) return special[tag % 16];
    std::uint64_t b = 0;
    for (int i = 0; i < 8; ++i) b = (b << 8) | byte();
    return from_bits(b);
  }

  arma::vec series(arma::uword n) {
    arma::vec x(n);
    for (arma::uword i = 0; i < n; ++i) x[i] = value();
    return x;
  }

  // What is left, to be served as draws.
  std::vector<std::uint8_t> rest() {
    std::vector<std::uint8_t> r(data_ + used_, data_ + size_);
    used_ = size_;
    return r;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

struct host_stop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Serves uniform draws from bytes, 8 per draw: the top 53 bits give u in [0, 1 - 2^-53], so 0 and
// the largest double below 1 are both reachable. Once the bytes run out every draw is 0.5. The same
// bytes always give the same draws, so a computation can be replayed.
class draw_host : public morva::host {
 public:
  explicit draw_host(std::vector<std::uint8_t> script) : script_(std::move(script)) {}

  double runif(double lo, double hi) override {
    if (!(lo <= hi)) fail(__FILE__, __LINE__, "runif bounds out of order");
    ++draws_;
    double u = 0.5;
    if (at_ + 8 <= script_.size()) {
      std::uint64_t b = 0;
      for (int i = 0; i < 8; ++i) b = (b << 8) | script_[at_++];
      u = static_cast<double>(b >> 11) * 0x1p-53;
    }
    return lo + (hi - lo) * u;
  }
  double na_real() const override { return r_na(); }
  [[noreturn]] void stop(const std::string& message) const override { throw host_stop(message); }

  std::size_t draws() const { return draws_; }

 private:
  std::vector<std::uint8_t> script_;
  std::size_t at_ = 0;
  std::size_t draws_ = 0;
};

inline bool has_nan(const arma::vec& x) {
  return std::any_of(x.begin(), x.end(), [](double v) { return std::isnan(v); });
}

// Every value finite: the surrogates of such a series are refined scaled down when their values
// are large, so nothing in them may turn into NaN.
inline bool all_finite(const arma::vec& x) {
  return std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
}

// Finite and small enough that no sum of a few thousand of them, nor any transform of them, can
// overflow: nothing computed from such a series may turn into NaN.
inline bool tame(const arma::vec& x) {
  return std::all_of(x.begin(), x.end(), [](double v) { return std::fabs(v) <= 1e290; });
}

// The number of distinct values, -0.0 and +0.0 being one value; x holds no NaN.
inline std::size_t distinct_values(const arma::vec& x) {
  std::vector<double> v(x.begin(), x.end());
  std::sort(v.begin(), v.end());
  return static_cast<std::size_t>(std::unique(v.begin(), v.end()) - v.begin());
}

// The bit patterns of x in ascending order: two series hold the same values, to the last bit and
// the sign of zero, exactly when these agree.
inline std::vector<std::uint64_t> value_bits(const double* x, std::size_t n) {
  std::vector<std::uint64_t> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = bits_of(x[i]);
  std::sort(b.begin(), b.end());
  return b;
}

inline bool same_values(const arma::vec& a, const arma::vec& b) {
  return a.n_elem == b.n_elem &&
         value_bits(a.memptr(), a.n_elem) == value_bits(b.memptr(), b.n_elem);
}

inline bool same_bits(const arma::vec& a, const arma::vec& b) {
  return a.n_elem == b.n_elem &&
         (a.n_elem == 0 || std::memcmp(a.memptr(), b.memptr(), a.n_elem * sizeof(double)) == 0);
}

// Positions 0..n-1 by ascending value, equal values in order of position: the order that the core
// is documented to use, computed here independently of it. x holds no NaN.
inline std::vector<arma::uword> reference_order(const arma::vec& x) {
  std::vector<arma::uword> order(x.n_elem);
  for (arma::uword i = 0; i < x.n_elem; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&x](arma::uword a, arma::uword b) { return x[a] < x[b]; });
  return order;
}

inline bool odd_prime(arma::uword n) {
  if (n < 3 || n % 2 == 0) return false;
  for (arma::uword p = 3; p * p <= n; p += 2) {
    if (n % p == 0) return false;
  }
  return true;
}

// A transform method for length n from a byte: the automatic choice, FFTW's own transforms, the
// chirp-z convolution, or Rader's where n allows it (an odd prime), FFTW's own otherwise.
inline morva::spectral_plan::method plan_method(std::uint8_t b, arma::uword n) {
  using method = morva::spectral_plan::method;
  switch (b % 4) {
    case 1:
      return method::direct;
    case 2:
      return method::chirp_z;
    case 3:
      return odd_prime(n) ? method::rader : method::direct;
    default:
      return method::automatic;
  }
}

// Whether a caught exception is the documented failure with this exact message.
inline bool is_failure(const std::exception& e, const char* message) {
  return std::string(e.what()) == message;
}

// Whether a caught exception is one of the core's own failures, of type Failure (core/failures.h).
template <typename Failure>
bool is_a(const std::exception& e) {
  return dynamic_cast<const Failure*>(&e) != nullptr;
}

}  // namespace morva_fuzz

#endif
