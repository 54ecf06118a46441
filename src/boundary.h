// The helpers of the routines that R reaches through .Call (routines.cpp, routines_lagged.cpp):
// one convention for both. Arguments arrive as SEXP, so that a series' length is refused before
// anything touches its data (Rcpp's conversions would first materialise an ALTREP sequence of
// billions of values); they are converted with Rcpp's own rules and messages. Until the
// computation starts, converted values sit on R's protection stack only, which an R error (memory
// exhausted while coercing) resets without leaving anything behind. Results are built with R's C
// interface under unwind protection: an R error there unwinds the core's results and the generated
// wrapper's random-stream scope, which stores the draws back, before R goes on with the error.
#ifndef MORVA_BOUNDARY_H
#define MORVA_BOUNDARY_H

#include <RcppArmadillo.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace boundary {

// The core counts a series' values in signed 32-bit integers.
constexpr R_xlen_t longest_series = std::numeric_limits<int>::max();

inline void check_length(SEXP x, const char* name) {
  const R_xlen_t n = Rf_xlength(x);
  if (n > longest_series) {
    Rcpp::stop("C++ Error: '" + std::string(name) + "' must not have more than " +
               std::to_string(longest_series) + " values (it has " + std::to_string(n) + ").");
  }
}

// x as an R double vector whose values are in memory: an ALTREP vector is materialised here, while
// an R error can still skip this frame. The caller protects the result at once.
inline SEXP doubles(SEXP x) {
  Rcpp::Shield<SEXP> values(Rcpp::r_cast<REALSXP>(x));
  REAL(values);
  return values;
}

// The computations only read their series, so they run on R's memory.
inline arma::vec series_view(SEXP values) {
  return arma::vec(REAL(values), static_cast<arma::uword>(Rf_xlength(values)), false, true);
}

// The same for a matrix; refuses anything else with Rcpp's condition.
inline arma::mat matrix_view(SEXP values) {
  if (!Rf_isMatrix(values)) throw Rcpp::not_a_matrix();
  const int* dim = INTEGER(Rf_getAttrib(values, R_DimSymbol));
  return arma::mat(REAL(values), static_cast<arma::uword>(dim[0]), static_cast<arma::uword>(dim[1]),
                   false, true);
}

// R's copies of the results carry their dims: a Series becomes an n x 1 matrix.
inline SEXP r_value(const arma::mat& m) {
  SEXP out = Rf_allocMatrix(REALSXP, static_cast<int>(m.n_rows), static_cast<int>(m.n_cols));
  std::copy(m.begin(), m.end(), REAL(out));
  return out;
}

inline SEXP r_value(const arma::cube& c) {
  SEXP out = Rf_alloc3DArray(REALSXP, static_cast<int>(c.n_rows), static_cast<int>(c.n_cols),
                             static_cast<int>(c.n_slices));
  std::copy(c.begin(), c.end(), REAL(out));
  return out;
}

inline SEXP protected_r_value(const arma::mat& m) {
  return Rcpp::unwindProtect([&]() { return r_value(m); });
}

template <typename... Values>
SEXP protected_r_list(const std::array<const char*, sizeof...(Values)>& names,
                      const Values&... values) {
  return Rcpp::unwindProtect([&]() {
    SEXP list = PROTECT(Rf_allocVector(VECSXP, sizeof...(Values)));
    SEXP list_names = PROTECT(Rf_allocVector(STRSXP, sizeof...(Values)));
    R_xlen_t i = 0;
    ((SET_VECTOR_ELT(list, i, r_value(values)), SET_STRING_ELT(list_names, i, Rf_mkChar(names[i])),
      ++i),
     ...);
    Rf_setAttrib(list, R_NamesSymbol, list_names);
    UNPROTECT(2);
    return list;
  });
}

// Element `name` of the named list `settings` (the R face's settings objects), converted as Rcpp
// converts; a missing element is refused naming it.
template <typename T>
T setting(const Rcpp::List& settings, const char* name) {
  if (!settings.containsElementNamed(name)) {
    Rcpp::stop(std::string("C++ Error: the settings have no '") + name + "'.");
  }
  return Rcpp::as<T>(settings[name]);
}

}  // namespace boundary

#endif
