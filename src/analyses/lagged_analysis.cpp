#include "analyses/lagged_analysis.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "analyses/ranked_series.h"
#include "core/parallel.h"
#include "xi/rank_table.h"
#include "xi/xi_statistic.h"

namespace morva {

namespace {

constexpr arma::uword family_count(bool magnitudes) {
  return magnitudes ? 2 : 1;
}

arma::uword statistic_count(const lagged_request& request) {
  return family_count(request.magnitudes) * request.scales.size();
}

// Statistics of one set of series, into out (items x statistics, column-major).
class statistics_of_sets {
 public:
  explicit statistics_of_sets(const lagged_request& request) : request_(request) {}

  void compute(const arma::mat& S, const std::vector<lag_item>& items, host& rng, double* out,
               const std::vector<const std::vector<arma::uword>*>* earlier = nullptr) {
    ranked_.prepare(S, request_.magnitudes, rng, earlier);
    const arma::uword n = S.n_rows;
    const arma::uword families = family_count(request_.magnitudes);
    // The table pays where it holds several series: one walk then serves four of them at once.
    const std::vector<arma::uword>& scales = request_.scales;
    if (!ranked_.any_ties() && scales.back() <= rank_table::max_neighbours &&
        scales.size() <= rank_table::max_scales && n < rank_table::neighbour_max_length &&
        S.n_cols >= 4) {
      compute_tie_free(items, rng, out);
      return;
    }
    pair_values_.resize(scales.size());
    for (arma::uword f = 0; f < families; ++f) {
      const family fam = static_cast<family>(f);
      for (arma::uword i = 0; i < items.size(); ++i) {
        rng.check_interrupt();
        const lag_item& item = items[i];
        lag_pair_statistics(ranked_.values(fam, item.lead), ranked_.order(fam, item.lead),
                            ranked_.values(fam, item.follow), ranked_.order(fam, item.follow), n,
                            item.lag, request_.ties, scales, rng, work_, pair_values_.data(),
                            !ranked_.any_ties());
        for (arma::uword s = 0; s < scales.size(); ++s) {
          out[(f * scales.size() + s) * items.size() + i] = pair_values_[s];
        }
      }
    }
  }

  bool any_ties() const { return ranked_.any_ties(); }

 private:
  // Without ties no statistic draws and both tie rules give the same value, so the items may be
  // taken in any order: lag by lag, every follow series' later segment is ranked once into a
  // table, and every lead is walked once against the whole table.
  void compute_tie_free(const std::vector<lag_item>& items, host& rng, double* out) {
    const arma::uword n = ranked_.length();
    const arma::uword k = ranked_.columns();
    by_lag_.resize(items.size());
    std::iota(by_lag_.begin(), by_lag_.end(), arma::uword(0));
    std::sort(by_lag_.begin(), by_lag_.end(), [&](arma::uword a, arma::uword b) {
      return items[a].lag != items[b].lag ? items[a].lag < items[b].lag
                                          : items[a].lead < items[b].lead;
    });
    column_of_.assign(k, -1);
    const arma::uword count = request_.scales.size();
    for (arma::uword f = 0; f < family_count(request_.magnitudes); ++f) {
      const family fam = static_cast<family>(f);
      double* values = out + f * count * items.size();
      for (arma::uword first = 0; first < by_lag_.size();) {
        const arma::uword lag = items[by_lag_[first]].lag;
        arma::uword last = first;
        while (last < by_lag_.size() && items[by_lag_[last]].lag == lag) ++last;
        rng.check_interrupt();
        if (n - lag < 2) {
          for (arma::uword i = first; i < last; ++i) {
            for (arma::uword s = 0; s < count; ++s) {
              values[s * items.size() + by_lag_[i]] = rng.na_real();
            }
          }
          first = last;
          continue;
        }
        follows_.clear();
        for (arma::uword i = first; i < last; ++i) {
          const arma::uword j = items[by_lag_[i]].follow;
          if (column_of_[j] < 0) {
            column_of_[j] = static_cast<long>(follows_.size());
            follows_.push_back(j);
          }
        }
        table_.reset(n - lag, follows_.size());
        // A lag group of long series takes seconds: look between columns and between leads.
        for (arma::uword c = 0; c < follows_.size(); ++c) {
          rng.check_interrupt();
          table_.rank_tie_free(c, ranked_.order(fam, follows_[c]), n, lag);
        }
        xi_.resize(follows_.size() * count);
        for (arma::uword i = first; i < last; ++i) {
          const lag_item& item = items[by_lag_[i]];
          if (i == first || item.lead != items[by_lag_[i - 1]].lead) {
            rng.check_interrupt();
            table_.xi_of_lead(ranked_.order(fam, item.lead), n, request_.scales, xi_.data());
          }
          for (arma::uword s = 0; s < count; ++s) {
            values[s * items.size() + by_lag_[i]] =
                xi_[s * follows_.size() + column_of_[item.follow]];
          }
        }
        for (arma::uword j : follows_) column_of_[j] = -1;
        first = last;
      }
    }
  }

  std::vector<arma::uword> by_lag_;
  std::vector<long> column_of_;
  std::vector<arma::uword> follows_;
  std::vector<double> xi_;
  std::vector<double> pair_values_;
  rank_table table_;
  const lagged_request& request_;
  ranked_series ranked_;
  xi_statistic_workspace work_;
};

// What one thread needs to make surrogate sets and compute their statistics.
struct set_worker {
  set_worker(const arma::mat& X, const surrogate_source& source, const lagged_request& request)
      : surrogate_work(source.make_workspace()),
        statistics(request),
        set(X.n_rows, X.n_cols, arma::fill::zeros),
        values(request.surrogates.size() * statistic_count(request)) {}

  std::unique_ptr<surrogate_source::workspace> surrogate_work;
  statistics_of_sets statistics;
  arma::mat set;
  std::vector<double> values;
  std::vector<const std::vector<arma::uword>*> earlier;
};

}  // namespace

lagged_result lagged_analysis(const arma::mat& X, const lagged_request& request, host& rng) {
  const arma::uword n = X.n_rows;
  const arma::uword k = X.n_cols;
  for (const auto* items : {&request.empirical, &request.surrogates}) {
    for (const lag_item& item : *items) {
      if (item.lead >= k || item.follow >= k || item.lag >= n ||
          (items == &request.surrogates && item.group >= request.groups)) {
        rng.stop("C++ Error: a lag item names a series, lag or group that does not exist.");
      }
    }
  }
  if (request.n_surr < 0) rng.stop("C++ Error: 'n_surr' must not be negative.");
  if (X.has_nan()) rng.stop("C++ Error: the series must not hold missing values.");
  if (request.scales.empty() || request.scales.front() < 1 ||
      !std::is_sorted(request.scales.begin(), request.scales.end())) {
    rng.stop("C++ Error: the neighbour counts must be ascending and at least 1.");
  }
  if (!request.latent.empty() &&
      (request.latent.size() != k || request.null != null_kind::independent)) {
    rng.stop(
        "C++ Error: latent-Gaussian surrogates are marked by one flag per series, with "
        "independent surrogates only.");
  }
  const arma::uword statistics = statistic_count(request);
  const arma::uword surrogates = static_cast<arma::uword>(request.n_surr);
  const arma::uword items = request.surrogates.size();

  lagged_result out;
  out.empirical.set_size(request.empirical.size(), statistics);
  statistics_of_sets data_statistics(request);
  data_statistics.compute(X, request.empirical, rng, out.empirical.memptr());
  if (request.empirical.empty()) {
    // The ties of X decide below whether the surrogates may run on several threads.
    data_statistics.compute(X, {}, rng, nullptr);
  }
  const bool statistics_draw = data_statistics.any_ties();

  out.maxima.set_size(request.groups, statistics, surrogates);
  out.maxima.fill(rng.na_real());
  if (request.keep_every_statistic) out.every.set_size(items, statistics, surrogates);
  if (surrogates == 0) return out;

  const surrogate_source source(X, request.null, request.max_iter, request.latent);
  const auto store = [&](const std::vector<double>& values, arma::uword s) {
    if (request.keep_every_statistic) {
      std::copy(values.begin(), values.end(), out.every.slice_memptr(s));
    }
    for (arma::uword f = 0; f < statistics; ++f) {
      for (arma::uword i = 0; i < items; ++i) {
        const double value = values[f * items + i];
        double& largest = out.maxima(request.surrogates[i].group, f, s);
        // NaN (NA) never enters a maximum; a group with no defined statistic stays NA.
        if (value == value && !(largest >= value)) largest = value;
      }
    }
  };

  // Where a statistic can draw, its draws come between one set's draws and the next's: the sets
  // are then made one after another on this thread.
  unsigned threads = static_cast<unsigned>(std::min<arma::uword>(rng.threads(), surrogates));
  if (statistics_draw) threads = 1;
  threads = std::max(threads, 1u);
  std::vector<std::unique_ptr<set_worker>> team;
  for (unsigned w = 0; w < threads; ++w) {
    team.push_back(std::make_unique<set_worker>(X, source, request));
  }

  const arma::uword per_set = source.draws_per_set();
  const arma::uword batch =
      threads == 1
          ? 1
          : std::max<arma::uword>(
                threads, std::min<arma::uword>(
                             256, (arma::uword(1) << 20) / std::max<arma::uword>(per_set, 1)));
  std::vector<double> draws(batch * per_set);
  worker_host quiet(rng);
  for (arma::uword first = 0; first < surrogates; first += batch) {
    const arma::uword size = std::min(batch, surrogates - first);
    for (arma::uword b = 0; b < size; ++b) {
      rng.check_interrupt();
      source.draw(rng, draws.data() + b * per_set);
    }
    const auto make_set = [&](arma::uword b, unsigned w) {
      set_worker& worker = *team[w];
      host& worker_rng = w == 0 ? rng : static_cast<host&>(quiet);
      source.make(draws.data() + b * per_set, *worker.surrogate_work, worker.set, worker_rng,
                  worker.earlier);
      worker.statistics.compute(worker.set, request.surrogates, worker_rng, worker.values.data(),
                                &worker.earlier);
      store(worker.values, first + b);
    };
    if (threads == 1) {
      make_set(0, 0);
    } else {
      parallel_for(size, threads, make_set);
    }
    rng.report_progress(first + size, surrogates);
  }
  return out;
}

}  // namespace morva
