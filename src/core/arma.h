// The one way the core includes the matrix library. The core is compiled inside R next to
// RcppArmadillo and outside R for its own tests; both builds use the same headers and the same
// 32-bit element counts that RcppArmadillo configures.
#ifndef MORVA_CORE_ARMA_H
#define MORVA_CORE_ARMA_H

#if !defined(ARMA_64BIT_WORD) && !defined(ARMA_32BIT_WORD)
#define ARMA_32BIT_WORD 1
#endif

#include <armadillo>

#endif
