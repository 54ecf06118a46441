#include "surrogates/banded_cholesky.h"

#include <algorithm>
#include <cmath>

namespace morva {

arma::mat banded_cholesky(const arma::mat& band) {
  const arma::uword rows = band.n_rows;
  const arma::uword width = band.n_cols - 1;
  arma::mat L(rows, width + 1, arma::fill::zeros);
  for (arma::uword i = 0; i < rows; ++i) {
    // Columns j = i - e of row i, leftmost first: each needs the row's entries left of it.
    for (arma::uword e = std::min(width, i) + 1; e-- > 0;) {
      const arma::uword j = i - e;
      double value = band(j, e);
      // L(i, k) L(j, k) over k = j - f, f = 1 .. min(width - e, j).
      for (arma::uword f = 1; f <= std::min(width - e, j); ++f) value -= L(i, e + f) * L(j, f);
      if (e > 0) {
        L(i, e) = value / L(j, 0);
      } else {
        if (!(value > 0)) throw not_positive_definite();
        L(i, 0) = std::sqrt(value);
      }
    }
  }
  return L;
}

arma::vec banded_forward(const arma::mat& factor, const arma::vec& b) {
  const arma::uword width = factor.n_cols - 1;
  arma::vec x(b.n_elem);
  for (arma::uword i = 0; i < b.n_elem; ++i) {
    double value = b[i];
    for (arma::uword e = 1; e <= std::min(width, i); ++e) value -= factor(i, e) * x[i - e];
    x[i] = value / factor(i, 0);
  }
  return x;
}

arma::vec banded_backward(const arma::mat& factor, const arma::vec& y) {
  const arma::uword width = factor.n_cols - 1;
  const arma::uword rows = y.n_elem;
  arma::vec x(rows);
  for (arma::uword i = rows; i-- > 0;) {
    double value = y[i];
    for (arma::uword e = 1; e <= std::min(width, rows - 1 - i); ++e) {
      value -= factor(i + e, e) * x[i + e];
    }
    x[i] = value / factor(i, 0);
  }
  return x;
}

}  // namespace morva
