// Rader's method of spectral_plan on FFTW, for odd prime lengths.
#include "surrogates/spectral_plan.h"

#ifndef MORVA_FFT_ARMADILLO

#include <cmath>
#include <vector>

#include "core/constants.h"
#include "surrogates/spectral_plan_fftw.h"

namespace morva {

namespace fftw_support {

namespace {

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
        to_frequency(real_to_complex_plan(m, u, u_spectrum)),
        to_time(complex_to_real_plan(m, u_spectrum, u_wrapped)) {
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
  buffer u;
  buffer v;
  buffer u_spectrum;
  buffer v_spectrum;
  buffer u_wrapped;
  buffer v_wrapped;
  plan_owner to_frequency;
  plan_owner to_time;
};

}  // namespace

std::unique_ptr<spectral_plan::engine> make_rader_engine(arma::uword p) {
  return std::unique_ptr<spectral_plan::engine>(new rader_engine(p));
}

}  // namespace fftw_support

}  // namespace morva

#endif
