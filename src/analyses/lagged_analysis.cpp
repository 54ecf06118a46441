#include "analyses/lagged_analysis.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "core/parallel.h"
#include "core/stable_order.h"
#include "xi/lag_pair_xi.h"

namespace morva {

namespace {

// What one thread needs to make surrogate sets and compute their statistics.
struct set_worker {
  set_worker(const arma::mat& X, const surrogate_source& source, const lagged_request& request)
      : surrogate_work(source.make_workspace()),
        statistics(request.statistics),
        set(X.n_rows, X.n_cols, arma::fill::zeros),
        values(request.surrogates.size() * request.statistics.count() +
               request.statistics.windows.count() + (request.record_refinement ? 2 * X.n_cols : 0)),
        records(X.n_cols) {
    statistics.share_order_scratch(surrogate_work->remap_scratch());
  }

  std::unique_ptr<surrogate_source::workspace> surrogate_work;
  set_statistics statistics;
  arma::mat set;
  std::vector<double> values;
  std::vector<const std::vector<arma::uword>*> earlier;
  std::vector<refinement_record> records;
};

// The set's records after its statistics in values: every series' rounds (NA where a series is not
// refined), then every series' discrepancy.
void append_records(const std::vector<refinement_record>& records, double na, double* values) {
  const std::size_t k = records.size();
  for (std::size_t j = 0; j < k; ++j) {
    const bool refined = records[j].rounds >= 0;
    values[j] = refined ? records[j].rounds : na;
    values[k + j] = refined ? records[j].discrepancy : na;
  }
}

// Whether X holds a NaN or a column with ties: then a statistic of its surrogates can draw (or the
// surrogates fail), between one set's draws and the next's. Its surrogates' columns hold the same
// values as its own.
bool statistics_may_draw(const arma::mat& X) {
  if (X.has_nan()) return true;
  arma::uvec order(X.n_rows);
  order_scratch scratch;
  for (arma::uword j = 0; j < X.n_cols; ++j) {
    stable_order(X.colptr(j), X.n_rows, order.memptr(), scratch);
    if (has_ties(X.colptr(j), order.memptr(), X.n_rows)) return true;
  }
  return false;
}

// The cells (column-major indices) of X that are missing: those every surrogate set carries.
std::vector<arma::uword> missing_cells(const arma::mat& X) {
  std::vector<arma::uword> cells;
  for (arma::uword i = 0; i < X.n_elem; ++i) {
    if (X[i] != X[i]) cells.push_back(i);
  }
  return cells;
}

// Whether each column's windows scores fit it: a table for its present values' count, or one
// table for n where no column has its own.
bool window_scores_fit(const arma::mat& X, const window_settings& windows) {
  if (windows.column_scores.empty()) return windows.scores.size() + 1 == 2 * X.n_rows;
  if (windows.column_scores.size() != X.n_cols) return false;
  for (arma::uword j = 0; j < X.n_cols; ++j) {
    const arma::uword present = X.n_rows - arma::uword(arma::accu(X.col(j) != X.col(j)));
    if (windows.column_scores[j].size() + 1 != 2 * present) return false;
  }
  return true;
}

}  // namespace

void check_request(const arma::mat& X, const lagged_request& request, host& rng) {
  for (const auto* items : {&request.empirical, &request.surrogates}) {
    for (const lag_item& item : *items) {
      if (item.lead >= X.n_cols || item.follow >= X.n_cols || item.lag >= X.n_rows ||
          (items == &request.surrogates && item.group >= request.groups)) {
        rng.stop("C++ Error: a lag item names a series, lag or group that does not exist.");
      }
    }
  }
  if (request.n_surr < 0) rng.stop("C++ Error: 'n_surr' must not be negative.");
  const std::vector<arma::uword>& scales = request.statistics.scales;
  if (scales.empty() || scales.front() < 1 || !std::is_sorted(scales.begin(), scales.end())) {
    rng.stop("C++ Error: the neighbour counts must be ascending and at least 1.");
  }
  const window_settings& windows = request.statistics.windows;
  for (const window_item& item : windows.items) {
    if (item.lead >= X.n_cols || item.follow >= X.n_cols || item.first_lag > item.last_lag ||
        (item.of == window_family::closeness && item.first_lag != item.last_lag)) {
      rng.stop(
          "C++ Error: a window names a series that does not exist, or lags its family cannot "
          "take.");
    }
  }
  if (windows.count() > 0 && (!window_scores_fit(X, windows) || !(windows.radius > 0))) {
    rng.stop("C++ Error: the windows' scores must be given for every half rank, with a radius.");
  }
  if (windows.count() > 0 && X.n_rows > window_length_limit) {
    rng.stop("C++ Error: the window statistics take series of at most 4294967295 values.");
  }
  if (!request.latent.empty() &&
      (request.latent.size() != X.n_cols || request.null != null_kind::independent)) {
    rng.stop(
        "C++ Error: latent-Gaussian surrogates are marked by one flag per series, with "
        "independent surrogates only.");
  }
  const arma::mat& filled = request.filled;
  if (!filled.is_empty() && (filled.n_rows != X.n_rows || filled.n_cols != X.n_cols ||
                             filled.has_nan() || !request.statistics.gaps)) {
    rng.stop(
        "C++ Error: a filled series must have the data's shape and no NaN, with gaps allowed.");
  }
}

arma::mat data_statistics(const arma::mat& X, const lagged_request& request, host& rng,
                          arma::vec* windows, set_statistics* with) {
  const statistic_settings& settings = request.statistics;
  const arma::uword lag_values = request.empirical.size() * settings.count();
  std::vector<double> values(lag_values + settings.windows.count());
  std::unique_ptr<set_statistics> own;
  if (with == nullptr) {
    own = std::make_unique<set_statistics>(settings);
    with = own.get();
  }
  with->compute(X, request.empirical, rng, values.data());
  if (windows) {
    *windows = arma::vec(values.data() + lag_values, settings.windows.count());
  }
  return arma::mat(values.data(), request.empirical.size(), settings.count());
}

void surrogate_statistics(const arma::mat& X, const lagged_request& request, host& rng,
                          const set_store& store, const data_job& data) {
  const arma::uword surrogates = static_cast<arma::uword>(request.n_surr);
  // With gaps the sets are made from the filled series, and carry the data's gaps.
  const arma::mat& made_from = request.filled.is_empty() ? X : request.filled;
  const unsigned wanted = rng.threads();
  const unsigned threads =
      surrogates == 0 || request.one_set_at_a_time || statistics_may_draw(made_from) ? 1 : wanted;
  // On several threads nothing draws, and without gaps the data are the series the sets are made
  // from: their statistics then run on R's thread while the others make the first sets, with R's
  // thread's own workspace. Otherwise they come first, before anything the sets draw.
  const bool data_alongside = data && threads > 1 && request.filled.is_empty();
  if (data && !data_alongside) data(rng, nullptr);
  if (surrogates == 0) return;
  const std::vector<arma::uword> gaps =
      request.filled.is_empty() ? std::vector<arma::uword>() : missing_cells(X);
  const double missing_value = std::numeric_limits<double>::quiet_NaN();
  // Latent surrogates match the data's structure at the lags the statistics look at, and at lag 1
  // at least, which the cross analyses' own-series dependence starts with.
  arma::uword tested_lags = 1;
  for (const lag_item& item : request.surrogates) tested_lags = std::max(tested_lags, item.lag);
  const surrogate_source source(made_from, request.null, {request.max_iter, request.rank_share},
                                rng, request.latent, tested_lags);
  const arma::uword recorded_at =
      request.surrogates.size() * request.statistics.count() + request.statistics.windows.count();
  std::vector<std::unique_ptr<set_worker>> team;
  for (unsigned w = 0; w < std::max(1u, std::min<unsigned>(threads, request.n_surr)); ++w) {
    team.push_back(std::make_unique<set_worker>(made_from, source, request));
  }
  draw_then_make(
      surrogates, source.draws_per_set(), threads, rng,
      [&](double* draws) { source.draw(rng, draws); },
      [&](arma::uword s, const double* draws, unsigned w, host& worker_rng) {
        set_worker& worker = *team[w];
        source.make(draws, *worker.surrogate_work, worker.set, worker_rng, worker.earlier,
                    request.record_refinement ? worker.records.data() : nullptr);
        for (arma::uword cell : gaps) worker.set[cell] = missing_value;
        worker.statistics.compute(worker.set, request.surrogates, worker_rng, worker.values.data(),
                                  &worker.earlier);
        if (request.record_refinement) {
          append_records(worker.records, worker_rng.na_real(), worker.values.data() + recorded_at);
        }
        store(s, worker.values.data());
      },
      data_alongside ? [&](host& lead_rng) { data(lead_rng, &team[0]->statistics); }
                     : std::function<void(host&)>());
}

lagged_result lagged_analysis(const arma::mat& X, const lagged_request& request, host& rng) {
  check_request(X, request, rng);
  lagged_result out;
  const arma::uword statistics = request.statistics.count();
  const arma::uword window_values = request.statistics.windows.count();
  const arma::uword surrogates = static_cast<arma::uword>(request.n_surr);
  const arma::uword items = request.surrogates.size();
  out.maxima.set_size(request.groups, statistics, surrogates);
  out.maxima.fill(rng.na_real());
  if (request.keep_every_statistic) out.every.set_size(items, statistics, surrogates);
  out.window_every.set_size(window_values, surrogates);
  if (request.record_refinement) {
    out.rounds.set_size(X.n_cols, surrogates);
    out.discrepancy.set_size(X.n_cols, surrogates);
  }
  const data_job data = [&](host& data_rng, set_statistics* with) {
    out.empirical = data_statistics(X, request, data_rng, &out.window_empirical, with);
  };
  surrogate_statistics(
      X, request, rng,
      [&](arma::uword s, const double* values) {
        if (request.keep_every_statistic)
          std::copy_n(values, items * statistics, out.every.slice_memptr(s));
        std::copy_n(values + items * statistics, window_values, out.window_every.colptr(s));
        if (request.record_refinement) {
          const double* records = values + items * statistics + window_values;
          std::copy_n(records, X.n_cols, out.rounds.colptr(s));
          std::copy_n(records + X.n_cols, X.n_cols, out.discrepancy.colptr(s));
        }
        for (arma::uword f = 0; f < statistics; ++f) {
          for (arma::uword i = 0; i < items; ++i) {
            const double value = values[f * items + i];
            double& largest = out.maxima(request.surrogates[i].group, f, s);
            // NaN (NA) never enters a maximum; a group with no defined statistic stays NA.
            if (value == value && !(largest >= value)) largest = value;
          }
        }
      },
      data);
  return out;
}

}  // namespace morva
