// The Cholesky factor of a symmetric positive definite banded matrix and its two triangular
// solves, in O(rows x width^2): what the conditional fill of a series' gaps solves (R/gap-fill.R),
// whose conditional precision matrix is banded with the width of the autoregression's order.
#ifndef MORVA_SURROGATES_BANDED_CHOLESKY_H
#define MORVA_SURROGATES_BANDED_CHOLESKY_H

#include <stdexcept>

#include "core/arma.h"

namespace morva {

// A pivot that is not positive: the matrix is not positive definite (up to rounding).
struct not_positive_definite : std::domain_error {
  not_positive_definite()
      : std::domain_error("a banded matrix to factor is not positive definite") {}
};

// band: rows x (width + 1), row i holding A(i, i + e) in column e. Returns L with A = L L' as a
// band of the same shape, row i holding L(i, i - e) in column e.
arma::mat banded_cholesky(const arma::mat& band);

// x with L x = b, for the factor L of banded_cholesky().
arma::vec banded_forward(const arma::mat& factor, const arma::vec& b);

// x with L' x = y.
arma::vec banded_backward(const arma::mat& factor, const arma::vec& y);

}  // namespace morva

#endif
