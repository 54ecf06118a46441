#include "surrogates/spectral_plan.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#ifndef MORVA_FFT_ARMADILLO
#include <fftw3.h>
#endif

namespace morva {

namespace {

// Measured with the scan kernels of bench/ (README): FFTW's estimated plans cost more than the
// chirp-z transform, by 1.5 to 5 times, for odd lengths with a prime factor above about 130 and for
// lengths with a prime factor above about 2000; an even length with a smaller prime factor is done
// as a complex transform of half the length, for which FFTW's plans are fast enough. Rader's
// transform beats FFTW's on odd primes from about 80 on, and the chirp-z transform on every one.
constexpr arma::uword odd_length_prime_threshold = 130;
constexpr arma::uword prime_threshold = 2000;
constexpr arma::uword rader_prime_threshold = 80;

}  // namespace

arma::uword largest_prime_factor(arma::uword n) {
  arma::uword largest = 1;
  for (arma::uword p = 2; p <= n / p; ++p) {
    while (n % p == 0) {
      largest = p;
      n /= p;
    }
  }
  return n > 1 ? n : largest;
}

arma::uword fast_length(arma::uword m) {
  // 64 bits: the candidates may pass the 32-bit range before reaching m.
  unsigned long long best = ~0ull;
  for (unsigned long long c : {1ull, 3ull, 5ull, 7ull}) {
    unsigned long long length = c;
    while (length < m) length *= 2;
    if (length < best) best = length;
  }
  return static_cast<arma::uword>(best);
}

spectral_plan::method preferred_method(arma::uword n) {
  const arma::uword p = largest_prime_factor(n);
  if (p == n && n % 2 == 1 && p > rader_prime_threshold) return spectral_plan::method::rader;
  if (p > prime_threshold || (n % 2 == 1 && p > odd_length_prime_threshold)) {
    return spectral_plan::method::chirp_z;
  }
  return spectral_plan::method::direct;
}

#ifdef MORVA_FFT_ARMADILLO

// Armadillo's built-in engine on full-length complex vectors, exactly as the operations of
// spectral.cpp use it.
struct spectral_plan::engine {
  explicit engine(arma::uword n) : half(n == 0 ? 0 : n / 2 + 1) {}
  arma::cx_vec half;
};

spectral_plan::spectral_plan(arma::uword n, method)
    : n_(n), used_(method::armadillo), engine_(new engine(n)) {
  spectrum_ = engine_->half.memptr();
}

spectral_plan::~spectral_plan() = default;

void spectral_plan::forward(const double* x) {
  if (n_ == 0) return;
  const arma::cx_vec full = arma::fft(arma::vec(x, n_));
  for (arma::uword k = 0; k < bins(); ++k) spectrum_[k] = full[k];
}

void spectral_plan::inverse(double* y) {
  if (n_ == 0) return;
  arma::cx_vec full(n_);
  full[0] = spectrum_[0].real();
  for (arma::uword k = 1; k < bins(); ++k) {
    full[k] = spectrum_[k];
    full[n_ - k] = std::conj(spectrum_[k]);
  }
  if (n_ % 2 == 0) full[n_ / 2] = spectrum_[n_ / 2].real();
  const arma::vec real = arma::real(arma::ifft(full));
  for (arma::uword t = 0; t < n_; ++t) y[t] = real[t];
}

#else

namespace {

using cx = std::complex<double>;

// FFTW's buffers, aligned as its SIMD code wants them.
struct fftw_buffer {
  explicit fftw_buffer(std::size_t bytes) : data(bytes == 0 ? nullptr : fftw_malloc(bytes)) {
    if (bytes != 0 && data == nullptr) throw std::bad_alloc();
  }
  ~fftw_buffer() { fftw_free(data); }
  fftw_buffer(const fftw_buffer&) = delete;
  fftw_buffer& operator=(const fftw_buffer&) = delete;
  cx* complex() const { return static_cast<cx*>(data); }
  double* real() const { return static_cast<double*>(data); }
  fftw_complex* raw() const { return static_cast<fftw_complex*>(data); }
  void* data;
};

struct fftw_plan_owner {
  explicit fftw_plan_owner(fftw_plan made) : plan(made) {
    if (plan == nullptr) throw std::bad_alloc();
  }
  ~fftw_plan_owner() { fftw_destroy_plan(plan); }
  fftw_plan_owner(const fftw_plan_owner&) = delete;
  fftw_plan_owner& operator=(const fftw_plan_owner&) = delete;
  void execute() const { fftw_execute(plan); }
  fftw_plan plan;
};

// Estimated plans only: timing-based planning could pick other arithmetic on another run.
constexpr unsigned planning = FFTW_ESTIMATE;

fftw_iodim64 one_dimension(arma::uword n) {
  fftw_iodim64 dim;
  dim.n = static_cast<ptrdiff_t>(n);
  dim.is = 1;
  dim.os = 1;
  return dim;
}

fftw_plan complex_plan(arma::uword n, const fftw_buffer& in, const fftw_buffer& out, int sign) {
  fftw_iodim64 dim = one_dimension(n);
  return fftw_plan_guru64_dft(1, &dim, 0, nullptr, in.raw(), out.raw(), sign, planning);
}

// a * b without the NaN and infinity recovery of std::complex's operator*, which costs a library
// call per product; the transforms pass non-finite values through as plain IEEE arithmetic.
inline cx times(cx a, cx b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

inline cx times_conj(cx a, cx b) {
  return {a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag()};
}

// base^exponent mod p, for p below 2^32.
unsigned long long power_mod(unsigned long long base, unsigned long long exponent,
                             unsigned long long p) {
  unsigned long long result = 1 % p;
  base %= p;
  while (exponent > 0) {
    if (exponent & 1) result = result * base % p;
    base = base * base % p;
    exponent >>= 1;
  }
  return result;
}

// The smallest generator of the multiplicative group modulo the odd prime p.
unsigned long long primitive_root(unsigned long long p) {
  std::vector<unsigned long long> factors;
  unsigned long long rest = p - 1;
  for (unsigned long long q = 2; q * q <= rest; ++q) {
    if (rest % q == 0) factors.push_back(q);
    while (rest % q == 0) rest /= q;
  }
  if (rest > 1) factors.push_back(rest);
  for (unsigned long long g = 2;; ++g) {
    bool generates = true;
    for (unsigned long long q : factors) generates = generates && power_mod(g, (p - 1) / q, p) != 1;
    if (generates) return g;
  }
}

}  // namespace

struct spectral_plan::engine {
  virtual ~engine() = default;
  virtual void forward(const double* x, cx* half) = 0;
  // Reads bins 0..n/2 of half, the imaginary parts of bins 0 and n/2 being zero.
  virtual void inverse(cx* half, double* y) = 0;
  fftw_buffer spectrum;

 protected:
  explicit engine(arma::uword n) : spectrum(sizeof(cx) * (n / 2 + 1)) {}
};

namespace {

// FFTW's real transforms of length n.
struct direct_engine : spectral_plan::engine {
  explicit direct_engine(arma::uword n)
      : engine(n),
        n(n),
        scale(1.0 / static_cast<double>(n)),
        real(sizeof(double) * n),
        to_spectrum(r2c(n, real, spectrum)),
        to_series(c2r(n, spectrum, real)) {}

  static fftw_plan r2c(arma::uword n, const fftw_buffer& in, const fftw_buffer& out) {
    fftw_iodim64 dim = one_dimension(n);
    return fftw_plan_guru64_dft_r2c(1, &dim, 0, nullptr, in.real(), out.raw(), planning);
  }
  static fftw_plan c2r(arma::uword n, const fftw_buffer& in, const fftw_buffer& out) {
    fftw_iodim64 dim = one_dimension(n);
    return fftw_plan_guru64_dft_c2r(1, &dim, 0, nullptr, in.raw(), out.real(), planning);
  }

  void forward(const double* x, cx*) override {
    std::copy_n(x, n, real.real());
    to_spectrum.execute();
  }

  void inverse(cx*, double* y) override {
    to_series.execute();
    const double* out = real.real();
    // Two products a step, which the compiler pairs into one vector multiply at any optimisation.
    arma::uword t = 0;
    for (; t + 2 <= n; t += 2) {
      y[t] = out[t] * scale;
      y[t + 1] = out[t + 1] * scale;
    }
    if (t < n) y[t] = out[t] * scale;
  }

  arma::uword n;
  double scale;
  fftw_buffer real;
  fftw_plan_owner to_spectrum;
  fftw_plan_owner to_series;
};

// Bluestein: sum_t x_t e^{-2 pi i k t / n} = conj(w_k) sum_t (x_t conj(w_t)) w_{k-t} with
// w_j = e^{i pi j^2 / n}, a linear convolution done as a cyclic one of the fast length m. Only
// bins 0..n/2 are wanted (and only they are read by the inverse), so the chirp spans the offsets
// -(n-1)..n/2 and m >= n + n/2 keeps the cyclic wrap off them.
struct chirp_z_engine : spectral_plan::engine {
  explicit chirp_z_engine(arma::uword n)
      : engine(n),
        n(n),
        half_bins(n / 2 + 1),
        m(fast_length(n + n / 2)),
        scale(1.0 / static_cast<double>(n)),
        work(sizeof(cx) * m),
        spare(sizeof(cx) * m),
        to_frequency(complex_plan(m, work, spare, FFTW_FORWARD)),
        to_time(complex_plan(m, spare, work, FFTW_BACKWARD)) {
    // j^2 is reduced modulo 2n, the chirp's period, so that the angle stays below 2 pi and keeps
    // its precision for large j.
    const double pi = 3.141592653589793;
    chirp.resize(n);
    const unsigned long long period = 2ull * n;
    for (unsigned long long j = 0; j < n; ++j) {
      const double angle = pi * static_cast<double>((j * j) % period) / static_cast<double>(n);
      chirp[j] = {std::cos(angle), std::sin(angle)};
    }
    cx* b = work.complex();
    for (arma::uword i = 0; i < m; ++i) b[i] = 0.0;
    for (arma::uword j = 0; j < half_bins; ++j) b[j] = chirp[j];
    for (arma::uword j = 1; j < n; ++j) b[m - j] = chirp[j];
    to_frequency.execute();
    kernel.resize(m);
    const double inverse_m = 1.0 / static_cast<double>(m);
    for (arma::uword i = 0; i < m; ++i) kernel[i] = spare.complex()[i] * inverse_m;
  }

  // work holds the input on entry and the cyclic convolution with the chirp (or, conjugated, with
  // its reverse) on return.
  void convolve(bool conjugate_kernel) {
    to_frequency.execute();
    cx* c = spare.complex();
    if (conjugate_kernel) {
      for (arma::uword i = 0; i < m; ++i) c[i] = times_conj(c[i], kernel[i]);
    } else {
      for (arma::uword i = 0; i < m; ++i) c[i] = times(c[i], kernel[i]);
    }
    to_time.execute();
  }

  void forward(const double* x, cx* half) override {
    cx* c = work.complex();
    for (arma::uword t = 0; t < n; ++t) c[t] = {x[t] * chirp[t].real(), -x[t] * chirp[t].imag()};
    for (arma::uword t = n; t < m; ++t) c[t] = 0.0;
    convolve(false);
    for (arma::uword k = 0; k < half_bins; ++k) half[k] = times_conj(c[k], chirp[k]);
  }

  // y_t = (1/n) Re sum_k G_k e^{+2 pi i k t / n} over the one-sided spectrum G (bins 1..(n-1)/2
  // doubled stand for their conjugate partners); the + sign turns the chirp around:
  // e^{+2 pi i k t / n} = w_t w_k conj(w_{t-k}).
  void inverse(cx* half, double* y) override {
    cx* c = work.complex();
    const arma::uword last_pair = (n - 1) / 2;
    c[0] = half[0].real() * chirp[0];
    for (arma::uword k = 1; k <= last_pair; ++k) c[k] = times(half[k], chirp[k]) * 2.0;
    if (n % 2 == 0) c[n / 2] = times(half[n / 2], chirp[n / 2]);
    for (arma::uword k = half_bins; k < m; ++k) c[k] = 0.0;
    convolve(true);
    for (arma::uword t = 0; t < n; ++t) {
      y[t] = (chirp[t].real() * c[t].real() - chirp[t].imag() * c[t].imag()) * scale;
    }
  }

  arma::uword n;
  arma::uword half_bins;
  arma::uword m;
  double scale;
  std::vector<cx> chirp;   // w_0..w_{n-1}
  std::vector<cx> kernel;  // the chirp's length-m transform, times 1/m
  fftw_buffer work;
  fftw_buffer spare;
  fftw_plan_owner to_frequency;
  fftw_plan_owner to_time;
};

// Rader, for an odd prime p with generator g of the residues modulo p and N = (p - 1) / 2:
// X_{g^q} = x_0 + sum_r x_{g^-r} b_{q-r} with b_j = e^{-2 pi i g^j / p}, a cyclic convolution of
// length p - 1. As g^N = -1, b_{j+N} = conj(b_j), so for real x it splits into a cyclic
// convolution of u_r = x_{g^-r} + x_{-g^-r} with Re b and a negacyclic one of
// v_r = x_{g^-r} - x_{-g^-r} with Im b, both of length N and real, and only q < N is needed (bin -k
// is the conjugate of bin k). The inverse is the same pair of convolutions on the real and
// imaginary parts of the spectrum taken in the order g^-r. Each convolution is a linear one,
// wrapped once, done with FFTW's real transforms of a fast length m.
struct rader_engine : spectral_plan::engine {
  // The linear convolutions have 2N - 1 terms. A transform length up to this many short of that
  // folds the last terms onto the first ones, which are then computed directly and taken back
  // out, so that a fast length just below 2N - 1 (4096 for p = 4099) can serve.
  static constexpr arma::uword most_folded = 32;

  static arma::uword length_for(arma::uword N) {
    const arma::uword terms = 2 * N - 1;
    return fast_length(N > 2 * most_folded ? terms - most_folded : terms);
  }

  explicit rader_engine(arma::uword p)
      : engine(p),
        p(p),
        N((p - 1) / 2),
        m(length_for(N)),
        folded(2 * N - 1 > m ? 2 * N - 1 - m : 0),
        scale(1.0 / static_cast<double>(p)),
        u(sizeof(double) * m),
        v(sizeof(double) * m),
        u_spectrum(sizeof(cx) * (m / 2 + 1)),
        v_spectrum(sizeof(cx) * (m / 2 + 1)),
        u_wrapped(sizeof(double) * m),
        v_wrapped(sizeof(double) * m),
        to_frequency(direct_engine::r2c(m, u, u_spectrum)),
        to_time(direct_engine::c2r(m, u_spectrum, u_wrapped)) {
    const unsigned long long g = primitive_root(p);
    const unsigned long long g_inverse = power_mod(g, p - 2, p);
    // Where each convolution output lands in bins 0..N, and whether conjugated (bin -k); where
    // each convolution input comes from.
    output_bin.resize(N);
    output_sign.resize(N);
    input_bin.resize(N);
    input_sign.resize(N);
    series_position.resize(N);
    inverse_position.resize(N);
    unsigned long long up = 1;
    unsigned long long down = 1;
    for (arma::uword r = 0; r < N; ++r) {
      series_position[r] = static_cast<arma::uword>(up);
      output_bin[r] = static_cast<arma::uword>(up <= N ? up : p - up);
      output_sign[r] = up <= N ? 1.0 : -1.0;
      input_bin[r] = static_cast<arma::uword>(down <= N ? down : p - down);
      input_sign[r] = down <= N ? 1.0 : -1.0;
      inverse_position[r] = static_cast<arma::uword>(down);
      up = up * g % p;
      down = down * g_inverse % p;
    }

    // The zero padding of the inputs stays; only 0..N-1 is ever written.
    for (arma::uword i = 0; i < m; ++i) u.real()[i] = v.real()[i] = 0.0;
    const double pi = 3.141592653589793;
    cosine.resize(N);
    sine.resize(N);
    for (arma::uword j = 0; j < N; ++j) {
      const double angle =
          2.0 * pi * static_cast<double>(series_position[j]) / static_cast<double>(p);
      u.real()[j] = cosine[j] = std::cos(angle);
      v.real()[j] = sine[j] = -std::sin(angle);
    }
    u_tail.resize(folded);
    v_tail.resize(folded);
    fftw_execute_dft_r2c(to_frequency.plan, u.real(), u_spectrum.raw());
    fftw_execute_dft_r2c(to_frequency.plan, v.real(), v_spectrum.raw());
    const double inverse_m = 1.0 / static_cast<double>(m);
    for (arma::uword f = 0; f <= m / 2; ++f) {
      cosine_kernel.push_back(u_spectrum.complex()[f] * inverse_m);
      sine_kernel.push_back(v_spectrum.complex()[f] * inverse_m);
    }
    for (arma::uword j = 0; j < N; ++j) u.real()[j] = v.real()[j] = 0.0;
  }

  // u and v hold the inputs on 0..N-1; on return u_wrapped holds the cyclic convolution of u with
  // the cosine kernel and v_wrapped the negacyclic one of v with the sine kernel, on 0..N-1.
  void convolve() {
    fftw_execute_dft_r2c(to_frequency.plan, u.real(), u_spectrum.raw());
    fftw_execute_dft_r2c(to_frequency.plan, v.real(), v_spectrum.raw());
    cx* U = u_spectrum.complex();
    cx* V = v_spectrum.complex();
    for (arma::uword f = 0; f <= m / 2; ++f) {
      U[f] = times(U[f], cosine_kernel[f]);
      V[f] = times(V[f], sine_kernel[f]);
    }
    fftw_execute_dft_c2r(to_time.plan, u_spectrum.raw(), u_wrapped.real());
    fftw_execute_dft_c2r(to_time.plan, v_spectrum.raw(), v_wrapped.real());
    double* cyclic = u_wrapped.real();
    double* negacyclic = v_wrapped.real();
    unfold(u.real(), cosine, cyclic, u_tail);
    unfold(v.real(), sine, negacyclic, v_tail);
    // Terms N.. of the linear convolutions wrap onto 0..N-1.
    const arma::uword unfolded_end = m - N;
    for (arma::uword q = 0; q < unfolded_end && q < N; ++q) {
      cyclic[q] += cyclic[q + N];
      negacyclic[q] -= negacyclic[q + N];
    }
    // Term 2N - 1, the last to wrap, is zero.
    for (arma::uword q = unfolded_end; q < N && q + N - m < folded; ++q) {
      cyclic[q] += u_tail[q + N - m];
      negacyclic[q] -= v_tail[q + N - m];
    }
  }

  // Terms m.. of the linear convolution of input with kernel, computed directly into tail and
  // taken out of the terms 0.. that the transform folded them onto.
  void unfold(const double* input, const std::vector<double>& kernel, double* terms,
              std::vector<double>& tail) const {
    for (arma::uword i = 0; i < folded; ++i) {
      const arma::uword index = m + i;
      double sum = 0.0;
      for (arma::uword r = index - (N - 1); r < N; ++r) sum += input[r] * kernel[index - r];
      tail[i] = sum;
      terms[i] -= sum;
    }
  }

  void forward(const double* x, cx* half) override {
    double* in_u = u.real();
    double* in_v = v.real();
    double sum = x[0];
    for (arma::uword r = 0; r < N; ++r) {
      const double a = x[inverse_position[r]];
      const double b = x[p - inverse_position[r]];
      in_u[r] = a + b;
      in_v[r] = a - b;
      sum += a + b;
    }
    convolve();
    const double* cyclic = u_wrapped.real();
    const double* negacyclic = v_wrapped.real();
    half[0] = sum;
    for (arma::uword q = 0; q < N; ++q) {
      half[output_bin[q]] = {x[0] + cyclic[q], output_sign[q] * negacyclic[q]};
    }
  }

  void inverse(cx* half, double* y) override {
    double* in_u = u.real();
    double* in_v = v.real();
    double sum = 0.0;
    for (arma::uword r = 0; r < N; ++r) {
      const cx h = half[input_bin[r]];
      in_u[r] = h.real();
      in_v[r] = input_sign[r] * h.imag();
      sum += h.real();
    }
    const double dc = half[0].real();
    convolve();
    const double* cyclic = u_wrapped.real();
    const double* negacyclic = v_wrapped.real();
    y[0] = (dc + 2.0 * sum) * scale;
    for (arma::uword s = 0; s < N; ++s) {
      const arma::uword t = series_position[s];
      y[t] = (dc + 2.0 * (cyclic[s] + negacyclic[s])) * scale;
      y[p - t] = (dc + 2.0 * (cyclic[s] - negacyclic[s])) * scale;
    }
  }

  arma::uword p;
  arma::uword N;
  arma::uword m;
  arma::uword folded;  // terms of each linear convolution beyond m
  double scale;
  std::vector<double> cosine;  // Re b_j, j < N
  std::vector<double> sine;    // Im b_j, j < N
  std::vector<double> u_tail;  // the folded terms, directly
  std::vector<double> v_tail;
  std::vector<arma::uword> series_position;   // g^r mod p
  std::vector<arma::uword> inverse_position;  // g^-r mod p
  std::vector<arma::uword> output_bin;        // g^r or -g^r, whichever is at most N
  std::vector<double> output_sign;            // -1 where it is -g^r
  std::vector<arma::uword> input_bin;         // g^-r or -g^-r, whichever is at most N
  std::vector<double> input_sign;             // -1 where it is -g^-r
  std::vector<cx> cosine_kernel;              // transform of Re b on 0..N-1, times 1/m
  std::vector<cx> sine_kernel;                // transform of Im b on 0..N-1, times 1/m
  fftw_buffer u;
  fftw_buffer v;
  fftw_buffer u_spectrum;
  fftw_buffer v_spectrum;
  fftw_buffer u_wrapped;
  fftw_buffer v_wrapped;
  fftw_plan_owner to_frequency;
  fftw_plan_owner to_time;
};

}  // namespace

spectral_plan::spectral_plan(arma::uword n, method how) : n_(n) {
  used_ = how == method::automatic || how == method::armadillo ? preferred_method(n) : how;
  if (n == 0) return;
  switch (used_) {
    case method::rader:
      if (n < 3 || largest_prime_factor(n) != n) {
        throw std::logic_error("spectral_plan: Rader's transform needs an odd prime length");
      }
      engine_.reset(new rader_engine(n));
      break;
    case method::chirp_z:
      engine_.reset(new chirp_z_engine(n));
      break;
    default:
      engine_.reset(new direct_engine(n));
  }
  spectrum_ = engine_->spectrum.complex();
}

spectral_plan::~spectral_plan() = default;

void spectral_plan::forward(const double* x) {
  if (n_ == 0) return;
  engine_->forward(x, spectrum_);
}

void spectral_plan::inverse(double* y) {
  if (n_ == 0) return;
  // The imaginary parts of bins 0 and n/2 are not part of a Hermitian spectrum.
  spectrum_[0].imag(0.0);
  if (n_ % 2 == 0) spectrum_[n_ / 2].imag(0.0);
  engine_->inverse(spectrum_, y);
}

#endif

}  // namespace morva
