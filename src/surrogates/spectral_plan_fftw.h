// What the FFTW methods of spectral_plan share: FFTW's aligned buffers and plans, and the interface
// of an engine (one method's buffers and plans). Each method's engine is made in a file of its own.
#ifndef MORVA_SURROGATES_SPECTRAL_PLAN_FFTW_H
#define MORVA_SURROGATES_SPECTRAL_PLAN_FFTW_H

#ifndef MORVA_FFT_ARMADILLO

#include <fftw3.h>

#include <complex>
#include <cstddef>
#include <memory>
#include <new>

#include "surrogates/spectral_plan.h"

namespace morva {

namespace fftw_support {

using cx = std::complex<double>;

// FFTW's buffers, aligned as its SIMD code wants them.
struct buffer {
  explicit buffer(std::size_t bytes) : data(bytes == 0 ? nullptr : fftw_malloc(bytes)) {
    if (bytes != 0 && data == nullptr) throw std::bad_alloc();
  }
  ~buffer() { fftw_free(data); }
  buffer(const buffer&) = delete;
  buffer& operator=(const buffer&) = delete;
  cx* complex() const { return static_cast<cx*>(data); }
  double* real() const { return static_cast<double*>(data); }
  fftw_complex* raw() const { return static_cast<fftw_complex*>(data); }
  void* data;
};

struct plan_owner {
  explicit plan_owner(fftw_plan made) : plan(made) {
    if (plan == nullptr) throw std::bad_alloc();
  }
  ~plan_owner() { fftw_destroy_plan(plan); }
  plan_owner(const plan_owner&) = delete;
  plan_owner& operator=(const plan_owner&) = delete;
  void execute() const { fftw_execute(plan); }
  fftw_plan plan;
};

// Estimated plans only: timing-based planning could pick other arithmetic on another run.
constexpr unsigned planning = FFTW_ESTIMATE;

inline fftw_iodim64 one_dimension(arma::uword n) {
  fftw_iodim64 dim;
  dim.n = static_cast<ptrdiff_t>(n);
  dim.is = 1;
  dim.os = 1;
  return dim;
}

inline fftw_plan complex_plan(arma::uword n, const buffer& in, const buffer& out, int sign) {
  fftw_iodim64 dim = one_dimension(n);
  return fftw_plan_guru64_dft(1, &dim, 0, nullptr, in.raw(), out.raw(), sign, planning);
}

// FFTW's real transforms of length n from in to out, and back.
inline fftw_plan real_to_complex_plan(arma::uword n, const buffer& in, const buffer& out) {
  fftw_iodim64 dim = one_dimension(n);
  return fftw_plan_guru64_dft_r2c(1, &dim, 0, nullptr, in.real(), out.raw(), planning);
}

inline fftw_plan complex_to_real_plan(arma::uword n, const buffer& in, const buffer& out) {
  fftw_iodim64 dim = one_dimension(n);
  return fftw_plan_guru64_dft_c2r(1, &dim, 0, nullptr, in.raw(), out.real(), planning);
}

// a * b without the NaN and infinity recovery of std::complex's operator*, which costs a library
// call per product; the transforms pass non-finite values through as plain IEEE arithmetic.
inline cx times(cx a, cx b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

inline cx times_conj(cx a, cx b) {
  return {a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag()};
}

}  // namespace fftw_support

struct spectral_plan::engine {
  virtual ~engine() = default;
  virtual void forward(const double* x, fftw_support::cx* half) = 0;
  // Reads bins 0..n/2 of half, the imaginary parts of bins 0 and n/2 being zero.
  virtual void inverse(fftw_support::cx* half, double* y) = 0;
  fftw_support::buffer spectrum;

 protected:
  explicit engine(arma::uword n) : spectrum(sizeof(fftw_support::cx) * (n / 2 + 1)) {}
};

namespace fftw_support {

// The engine of each method for length n: FFTW's own real transforms, the chirp-z convolution, and
// Rader's convolution (an odd prime n only).
std::unique_ptr<spectral_plan::engine> make_direct_engine(arma::uword n);
std::unique_ptr<spectral_plan::engine> make_chirp_z_engine(arma::uword n);
std::unique_ptr<spectral_plan::engine> make_rader_engine(arma::uword p);

}  // namespace fftw_support

}  // namespace morva

#endif

#endif
