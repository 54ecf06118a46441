#include "registered/registered_routines.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "analyses/lagged_analysis.h"
#include "registered/frozen_failures.h"
#include "registered/result_memory.h"
#include "surrogates/iaaft.h"
#include "xi/xi_coefficient.h"

namespace morva {

namespace {

// Read as unsigned element counts, a negative count asks for billions of elements, and a max_lag at
// the top of the int range makes max_lag + 1 overflow; so the counts are refused first and the
// length check, which computes max_lag + 1, comes last.
void check_counts(int max_lag, int lowest, int n_surr, arma::uword n, const std::string& too_short,
                  const host& rng) {
  const int highest = std::numeric_limits<int>::max() - 1;
  if (max_lag < lowest || max_lag > highest) {
    rng.stop("C++ Error: 'max_lag' must be between " + std::to_string(lowest) + " and " +
             std::to_string(highest) + ".");
  }
  if (n_surr < 0) rng.stop("C++ Error: 'n_surr' must not be negative.");
  if (max_lag + 1 >= static_cast<std::int32_t>(n)) rng.stop(too_short);
}

// xi of copies of lead[0 .. n-1-lag] and follow[lag .. n-1], as the plain composition computes it:
// the path of series with a NaN, or of unequal lengths, which fails where the copies fail. n is
// passed rather than read from either series because the cross-correlation takes it from its first
// series alone: a shorter follow fails on its segment's bounds before any draw.
double xi_of_copies(const arma::vec& lead, const arma::vec& follow, arma::uword n, arma::uword lag,
                    host& rng) {
  arma::vec earlier = lead.subvec(0, n - 1 - lag);
  arma::vec later = follow.subvec(lag, n - 1);
  return xi_coefficient(std::move(earlier), std::move(later), rng);
}

// Replaces running by value only when value is strictly greater, so that a NaN never enters.
void keep_larger(double& running, double value) {
  if (value > running) running = value;
}

lagged_request registered_request(null_kind null, int n_surr, int max_iter) {
  lagged_request request;
  request.statistics.ties = tie_rule::position;
  request.statistics.scales = {1};
  request.statistics.families = {family::values};
  request.keep_every_statistic = false;
  request.null = null;
  request.n_surr = n_surr;
  request.max_iter = max_iter;
  return request;
}

// The items (lead, follow, lag) of both directions of a pair at lags 0..lags-1, lag by lag, the
// first direction first; group 0 at lag 0, 1 after.
std::vector<lag_item> pair_items(arma::uword lags, bool both) {
  std::vector<lag_item> items;
  for (arma::uword lag = 0; lag < lags; ++lag) {
    items.push_back({0, 1, lag, lag > 0});
    if (both) items.push_back({1, 0, lag, lag > 0});
  }
  return items;
}

// Every ordered pair of columns (i, j) at lags 0..lags-1, i outermost and lag innermost; the
// diagonal too when asked.
std::vector<lag_item> matrix_items(arma::uword k, arma::uword lags, bool diagonal) {
  std::vector<lag_item> items;
  for (arma::uword i = 0; i < k; ++i) {
    for (arma::uword j = 0; j < k; ++j) {
      if (i == j && !diagonal) continue;
      for (arma::uword lag = 0; lag < lags; ++lag) items.push_back({i, j, lag, lag > 0});
    }
  }
  return items;
}

// Each surrogate's largest statistic in group 0 and in group 1, each from -1; or, when
// lag0_from_first, group 0's from the first item's statistic, NA as it may be.
void group_maxima(const arma::mat& X, const lagged_request& request, bool lag0_from_first,
                  host& rng, arma::vec& lag0, arma::vec& lagged) {
  surrogate_statistics(X, request, rng, [&](arma::uword s, const double* values) {
    // The routines' rank table refused the one-value segments of a series of one time point.
    if (X.n_rows < 2 && !lag0_from_first && !request.surrogates.empty()) {
      throw std::logic_error("rank_table: segment length out of range");
    }
    double largest[2] = {lag0_from_first ? values[0] : -1.0, -1.0};
    for (arma::uword i = lag0_from_first ? 1 : 0; i < request.surrogates.size(); ++i) {
      keep_larger(largest[request.surrogates[i].group], values[i]);
    }
    lag0[s] = largest[0];
    lagged[s] = largest[1];
  });
}

xi_acf_result acf_maxstat(const arma::vec& x, int max_lag, int n_surr, int max_iter, host& rng) {
  const arma::uword n = x.n_elem;
  check_counts(max_lag, 0, n_surr, n,
               "C++ Error: Time series length 'n' must be strictly greater than 'max_lag + 1'.",
               rng);
  const arma::uword lags = static_cast<arma::uword>(max_lag);
  const double surrogates = static_cast<double>(n_surr);
  check_result_memory({double(lags), double(lags) * surrogates, surrogates}, rng);
  lagged_request request = registered_request(null_kind::independent, n_surr, max_iter);
  for (arma::uword lag = 1; lag <= lags; ++lag) request.surrogates.push_back({0, 0, lag, 0});
  request.groups = 1;
  const arma::mat X(const_cast<double*>(x.memptr()), n, 1, false, true);

  xi_acf_result out;
  out.xi_empirical.zeros(lags);
  if (x.has_nan()) {
    // Fails at lag 1 exactly where xi of the copied segments fails.
    for (arma::uword lag = 1; lag <= lags; ++lag) {
      rng.check_interrupt();
      out.xi_empirical[lag - 1] = xi_of_copies(x, x, n, lag, rng);
    }
  } else {
    request.empirical = request.surrogates;
    out.xi_empirical = data_statistics(X, request, rng);
  }
  // The pointwise matrix is the one result that can exceed the element limit; created first, its
  // size failure comes before n_surr doubles are committed to the maxima. Every surrogate writes
  // its own entries, so nothing is filled in advance: a fill would touch all the memory before the
  // first look for an interrupt.
  out.pointwise_dist.set_size(lags, static_cast<arma::uword>(n_surr));
  out.max_statistic_dist.set_size(static_cast<arma::uword>(n_surr));
  surrogate_statistics(X, request, rng, [&](arma::uword s, const double* values) {
    double largest = -1.0;
    for (arma::uword lag = 0; lag < lags; ++lag) {
      out.pointwise_dist(lag, s) = values[lag];
      keep_larger(largest, values[lag]);
    }
    out.max_statistic_dist[s] = largest;
  });
  return out;
}

xi_ccf_result ccf_maxstat(const arma::vec& x, const arma::vec& y, int max_lag, int n_surr,
                          int max_iter, bool bidirectional, host& rng) {
  const arma::uword n = x.n_elem;
  check_counts(max_lag, -1, n_surr, n, "C++ Error: Time series length is too short.", rng);
  const arma::uword lags = static_cast<arma::uword>(max_lag + 1);
  const double surrogates = static_cast<double>(n_surr);
  check_result_memory({double(lags), bidirectional ? double(lags) : 0.0, surrogates, surrogates},
                      rng);
  lagged_request request = registered_request(null_kind::shared_phases, n_surr, max_iter);
  request.empirical = pair_items(lags, bidirectional);
  // Lag 0 enters the surrogates' maxima even when the empirical stage has no lag at all.
  request.surrogates = pair_items(std::max<arma::uword>(lags, 1), bidirectional);
  request.groups = 2;

  xi_ccf_result out;
  out.xi_emp_x_leads.zeros(lags);
  out.xi_emp_y_leads.zeros(bidirectional ? lags : 0);
  arma::mat pair;
  if (y.n_elem == n && !x.has_nan() && !y.has_nan()) {
    pair = arma::join_rows(x, y);
    const arma::mat xi = data_statistics(pair, request, rng);
    for (arma::uword i = 0; i < request.empirical.size(); ++i) {
      const lag_item& item = request.empirical[i];
      (item.lead == 0 ? out.xi_emp_x_leads : out.xi_emp_y_leads)[item.lag] = xi[i];
    }
  } else {
    for (arma::uword lag = 0; lag < lags; ++lag) {
      rng.check_interrupt();
      out.xi_emp_x_leads[lag] = xi_of_copies(x, y, n, lag, rng);
      if (bidirectional) out.xi_emp_y_leads[lag] = xi_of_copies(y, x, n, lag, rng);
    }
    // Unequal lengths fail here, with the matrix library's text.
    pair.set_size(n, 2);
    pair.col(0) = x;
    pair.col(1) = y;
  }
  out.max_dist_lag0.set_size(static_cast<arma::uword>(n_surr));
  out.max_dist_lagged.set_size(static_cast<arma::uword>(n_surr));
  group_maxima(pair, request, true, rng, out.max_dist_lag0, out.max_dist_lagged);
  return out;
}

xi_matrix_result matrix_maxstat(const arma::mat& X, int max_lag, int n_surr, int max_iter,
                                host& rng) {
  const arma::uword t = X.n_rows;
  const arma::uword k = X.n_cols;
  check_counts(max_lag, -1, n_surr, t, "C++ Error: Time series length is too short.", rng);
  const arma::uword lags = static_cast<arma::uword>(max_lag + 1);
  const double surrogates = static_cast<double>(n_surr);
  check_result_memory({double(k) * double(k) * double(lags), surrogates, surrogates}, rng);

  xi_matrix_result out;
  out.xi_emp.zeros(k, k, lags);
  lagged_request request = registered_request(null_kind::shared_phases, n_surr, max_iter);
  if (X.has_nan()) {
    // Copies of the segments fail at the first pair that holds a NaN, after the draws before it.
    for (arma::uword i = 0; i < k; ++i) {
      for (arma::uword j = 0; j < k; ++j) {
        for (arma::uword lag = 0; lag < lags; ++lag) {
          rng.check_interrupt();
          out.xi_emp(i, j, lag) = xi_of_copies(X.col(i), X.col(j), t, lag, rng);
        }
      }
    }
  } else if (lags > 0) {
    request.empirical = matrix_items(k, lags, true);
    const arma::mat xi = data_statistics(X, request, rng);
    for (arma::uword c = 0; c < request.empirical.size(); ++c) {
      const lag_item& item = request.empirical[c];
      out.xi_emp(item.lead, item.follow, item.lag) = xi[c];
    }
  }
  out.max_dist_lag0.set_size(static_cast<arma::uword>(n_surr));
  out.max_dist_lagged.set_size(static_cast<arma::uword>(n_surr));
  request.surrogates = matrix_items(k, std::max<arma::uword>(lags, 1), false);
  request.groups = 2;
  request.one_set_at_a_time = k < 2;
  group_maxima(X, request, false, rng, out.max_dist_lag0, out.max_dist_lagged);
  return out;
}

}  // namespace

xi_acf_result xi_acf_maxstat(const arma::vec& x, int max_lag, int n_surr, int max_iter, host& rng) {
  return frozen_failures([&] { return acf_maxstat(x, max_lag, n_surr, max_iter, rng); });
}

xi_ccf_result xi_ccf_maxstat(const arma::vec& x, const arma::vec& y, int max_lag, int n_surr,
                             int max_iter, bool bidirectional, host& rng) {
  return frozen_failures(
      [&] { return ccf_maxstat(x, y, max_lag, n_surr, max_iter, bidirectional, rng); });
}

xi_matrix_result xi_matrix_maxstat(const arma::mat& X, int max_lag, int n_surr, int max_iter,
                                   host& rng) {
  return frozen_failures([&] { return matrix_maxstat(X, max_lag, n_surr, max_iter, rng); });
}

arma::mat registered_surrogate_iaaft(const arma::vec& x, int n_surr, int max_iter, host& rng) {
  return frozen_failures([&] { return surrogate_iaaft(x, n_surr, max_iter, rng); });
}

double registered_xi_coefficient(arma::vec x, arma::vec y, host& rng) {
  return frozen_failures([&] { return xi_coefficient(std::move(x), std::move(y), rng); });
}

}  // namespace morva
