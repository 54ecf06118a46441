// The last step of a latent-Gaussian surrogate: a few exchanges of values between neighbouring
// levels that bring the surrogate's short-lag structure to the data's.
//
// On a coarse series Chatterjee's xi at lag h depends on the data, up to the draws that break its
// ties, only through the table of (x[t], x[t + h]) pairs; with few levels that table is all but
// fixed by the lag-h product sum and the values at the series' ends. A surrogate whose tables
// merely come close to the data's in distribution, as a latent Gaussian surrogate's do, spreads its
// statistics wider than the data's own table allows, and the test of a binary series holds far
// less than its level. So each surrogate is brought to the data's product sums and end sums at the
// tested lags by exchanging values across each level boundary, greedily, among the positions whose
// latent values lie nearest the boundary (where the latent process was nearly the other level
// anyway) and the positions at the ends. After each full search, the best of its runners-up that
// still come closer, re-evaluated at the new gaps, are taken one by one before searching again:
// most of a count series' many small exchanges are found so at a fraction of the cost. What an
// exchange does to the profile, and the bound that spares computing most of them, are in
// exchange_effect.h.
#ifndef MORVA_SURROGATES_LAG_MATCHING_H
#define MORVA_SURROGATES_LAG_MATCHING_H

#include <vector>

#include "core/arma.h"

namespace morva {

// For lags h = 1..lags of a series z: products[h] = sum of z[t] z[t + h] over t = 0..n-1-h,
// head[h] = z[0] + ... + z[h-1] and tail[h] = z[n-h] + ... + z[n-1] (index 0 unused, 0).
struct lag_profile {
  std::vector<double> products;
  std::vector<double> head;
  std::vector<double> tail;
};
lag_profile lag_profile_of(const double* z, arma::uword n, arma::uword lags);

// How many positions on each side of a level boundary (in the order of the latent values) are
// offered for an exchange: first matching_candidates_first, and once no exchange among those comes
// closer, matching_candidates / sqrt(boundaries), rounded up (never fewer than the first). A binary
// series, with one boundary, needs many to reach the data's tables when it is persistent; with more
// levels the boundaries share the work; most exchanges are found among the few nearest.
constexpr double matching_candidates_first = 8.0;
constexpr double matching_candidates = 40.0;
arma::uword candidates_per_boundary(arma::uword boundaries);

// Exchanges values of z (n standardised values, z[order[k]] ascending in k) until no single
// exchange across a level boundary brings the squared distance of its profile at lags 1..lags to
// target any closer (at most n exchanges). Each exchange is applied to z, to values (the same
// positions' values on the caller's scale) and to order, which stays ascending.
void match_lag_profile(const lag_profile& target, arma::uword lags, double* z, double* values,
                       arma::uword* order, arma::uword n);

}  // namespace morva

#endif
