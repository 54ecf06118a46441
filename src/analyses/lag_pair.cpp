/*
 * Cuts two equally long segments, offset by lag, and moves them into xi_coefficient.
 */
#include "analyses/lag_pair.h"

#include <utility>

#include "xi/xi_coefficient.h"

namespace morva {

double xi_of_lag_pair(const arma::vec& lead, const arma::vec& follow, arma::uword n,
                      arma::uword lag, host& rng) {
  // With n = 10 and lag 3, lead gives 0..6 and follow 3..9.
  arma::vec earlier = lead.subvec(0, n - 1 - lag);
  arma::vec later = follow.subvec(lag, n - 1);
  return xi_coefficient(std::move(earlier), std::move(later), rng);
}

}  // namespace morva
