#include "surrogates/largest_change.h"

#include <cmath>
#include <limits>

#include "core/failures.h"

namespace morva {

namespace {

// The larger of the two, or running when change is NaN: one maxsd instruction.
inline double larger(double running, double change) {
  return change > running ? change : running;
}

}  // namespace

double largest_change(const arma::mat& next, const arma::mat& previous) {
  const arma::uword n = next.n_elem;
  if (n == 0) throw empty_series();
  // Four running maxima, so that the comparisons need not wait on one another. A maximum does not
  // depend on the order its values come in, and a NaN difference never replaces a running one.
  const double* a = next.memptr();
  const double* b = previous.memptr();
  double m0 = -std::numeric_limits<double>::infinity();
  double m1 = m0;
  double m2 = m0;
  double m3 = m0;
  arma::uword i = 0;
  for (; i + 4 <= n; i += 4) {
    m0 = larger(m0, std::fabs(a[i] - b[i]));
    m1 = larger(m1, std::fabs(a[i + 1] - b[i + 1]));
    m2 = larger(m2, std::fabs(a[i + 2] - b[i + 2]));
    m3 = larger(m3, std::fabs(a[i + 3] - b[i + 3]));
  }
  for (; i < n; ++i) m0 = larger(m0, std::fabs(a[i] - b[i]));
  return larger(larger(m0, m1), larger(m2, m3));
}

bool too_few_moved(const arma::vec& remapped, const arma::vec& previous, double rank_share) {
  const double fewest = rank_share * static_cast<double>(remapped.n_elem);
  const double* now = remapped.memptr();
  const double* before = previous.memptr();
  // Counting stops once enough have moved.
  arma::uword moved = 0;
  for (arma::uword i = 0; i < remapped.n_elem && moved < fewest; ++i) moved += now[i] != before[i];
  return moved < fewest;
}

}  // namespace morva
