#include "core/ranks.h"

namespace morva {

void average_ranks(const double* values, const arma::uword* order, arma::uword n, double* ranks) {
  for_each_tie_run(values, order, n, [&](arma::uword b, arma::uword e) {
    // The ranks b + 1 .. e: their average is a whole or half number, exact in a double.
    const double rank = 0.5 * (static_cast<double>(b) + 1.0 + static_cast<double>(e));
    for (arma::uword j = b; j < e; ++j) ranks[order[j]] = rank;
  });
}

arma::uword distinct_values(const double* values, const arma::uword* order, arma::uword n) {
  arma::uword distinct = 0;
  for_each_tie_run(values, order, n, [&](arma::uword, arma::uword) { ++distinct; });
  return distinct;
}

}  // namespace morva
