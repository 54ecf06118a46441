#include "core/ranks.h"

namespace morva {

void average_ranks(const double* values, const arma::uword* order, arma::uword n, double* ranks) {
  arma::uword b = 0;
  while (b < n) {
    arma::uword e = b + 1;
    while (e < n && values[order[e]] == values[order[b]]) ++e;
    // The ranks b + 1 .. e: their average is a whole or half number, exact in a double.
    const double rank = 0.5 * (static_cast<double>(b) + 1.0 + static_cast<double>(e));
    for (arma::uword j = b; j < e; ++j) ranks[order[j]] = rank;
    b = e;
  }
}

arma::uword distinct_values(const double* values, const arma::uword* order, arma::uword n) {
  arma::uword distinct = n > 0 ? 1 : 0;
  for (arma::uword j = 1; j < n; ++j) distinct += values[order[j]] != values[order[j - 1]];
  return distinct;
}

}  // namespace morva
