# The machinery every lagged analysis shares: its statistics, and the call of the native analysis.

# The families of statistics the native analysis computes, in its order (family_names in
# src/analyses/ranked_series.h): the xi of the values and that of their magnitudes (each value's
# distance from the median, in ranks).
families <- c("values", "magnitudes")

# The number of neighbours, M, each point is compared with: a whole number from 1 to the most the
# native statistics take.
check_neighbours <- function(neighbours, call = sys.call(-1)) {
  neighbours <- check_count(neighbours, "neighbours", 1, call)
  if (neighbours > most_neighbours()) {
    fail(call, "`neighbours` must be at most ", most_neighbours(), ", not ", neighbours)
  }
  neighbours
}

# The neighbour counts the analyses test by default, family by family, for series of n values:
# dependence through a function that turns over the range of the data shows at a few neighbours,
# smooth dependence and dependence in the magnitudes at many (see the section Defaults of ?xi_acf
# and bench/studies/neighbour-scales.R).
default_scales <- function(n) {
  many <- if (n < 100) max(1, floor(n / 5)) else min(50, max(20, round(n / 10)))
  few <- min(5, many)
  list(values = unique(c(few, many)), magnitudes = many)
}

# The neighbour counts tested in each family, added to s once the number of pairs at the largest
# lag, `pairs`, is known: the counts `requested` or the defaults, none above pairs - 2 (with pairs
# - 1 neighbours every pair is compared with every other, and xi is 0 whatever the data). Every
# statistic is computed at `scales`: the counts of every family and 1, Chatterjee's xi, which the
# analyses report.
with_neighbour_counts <- function(s, requested, pairs, call) {
  fams <- s$families
  most <- max(1, pairs - 2)
  if (is.null(requested)) {
    tested <- lapply(default_scales(s$n)[fams], function(m) unique(pmin(m, most)))
  } else {
    if (max(requested) > most) {
      fail(call, sprintf(paste0("`neighbours` must be at most %d (two less than the %d pairs at ",
                                "the largest lag), not %d"), most, pairs, max(requested)))
    }
    tested <- stats::setNames(rep(list(sort(requested)), length(fams)), fams)
  }
  s$neighbours <- lapply(tested, as.integer)
  s$scales <- sort(unique(c(1L, unlist(s$neighbours, use.names = FALSE))))
  s
}

# The tested statistics: one family of the global test per family and neighbour count tested, in
# that order, with its name, family, count and place among the computed counts.
tested_statistics <- function(s) {
  rows <- lapply(names(s$neighbours), function(f) {
    m <- s$neighbours[[f]]
    data.frame(name = sprintf("%s, M = %d", f, m), family = f, neighbours = m,
               scale = match(m, s$scales), stringsAsFactors = FALSE)
  })
  do.call(rbind, rows)
}

# Lag items as the native analysis reads them: one row (lead, follow, lag, group), 0-based series.
lag_items <- function(lead, follow, lag, group = 0L) {
  size <- length(lag)
  m <- cbind(lead = rep_len(lead, size) - 1L, follow = rep_len(follow, size) - 1L, lag = lag,
             group = rep_len(group, size))
  storage.mode(m) <- "integer"
  m
}

# Runs the native analysis of the series in the columns of X: the statistics of the layout's
# `empirical` items (R/analysis-result.R) of X itself, and of its `surrogate` items of each of
# n_surr surrogate sets, in batches through the backend, and the statistics of its `windows`.
# Returns arrays whose dimensions are named: the data's statistics (item x neighbours x family),
# the surrogates' (item x neighbours x family x surrogate) and their maxima over the items of each
# group (group x neighbours x family x surrogate); and `windows`, the data's window statistics
# (`empirical`, one per window) and the surrogates' (`every`, window x surrogate). Where X has gaps
# (NA), every statistic uses the pairs present, and the surrogates are made from X with its gaps
# filled (fill_gaps(), whose draws come first) and carry the same gaps.
run_lagged_analysis <- function(X, layout, s, call) {
  empirical <- with(layout$empirical, lag_items(lead, follow, lag, group))
  surrogate <- with(layout$surrogate, lag_items(lead, follow, lag, group))
  groups <- length(layout$groups)
  n_families <- length(s$families) * length(s$scales)
  threads <- morva_threads(s$n_surr, call)
  check_memory(
    memory_needed("analysis", nrow(X), ncol(X), s$n_surr,
                  kept = (nrow(surrogate) + groups) * n_families,
                  set_values = nrow(surrogate) * n_families, tested = nrow(empirical) * n_families,
                  threads = if (s$backend == "future") 1L else threads, null = s$null_kind),
    call, what = "the analysis", advice = "use fewer surrogates, lags or threads"
  )
  none <- lag_items(integer(), integer(), integer())
  windows <- layout$windows
  settings <- c(native_settings(s),
                list(scores = if (NROW(windows) > 0) normal_score_table(nrow(X)) else numeric(),
                     radius = closeness_radius))
  if (anyNA(X)) settings <- c(settings, gap_settings(X, s, NROW(windows) > 0))
  native <- function(count, empirical_items, progress, threads) {
    items <- list(empirical = empirical_items, surrogate = surrogate, groups = groups,
                  keep_every = TRUE, windows = native_windows(windows),
                  window_families = as.character(windows$family))
    lagged_analysis_cpp(X, items, settings, count, threads, progress)
  }
  # On threads one native call gives the data's statistics with the surrogates', computing them
  # while the first surrogate sets are made; the future backend's batches run elsewhere, and leave
  # the data's statistics to a call of their own.
  one_call <- s$backend != "future"
  data <- if (one_call) NULL else native(0L, empirical, NULL, 1L)
  batches <- run_surrogate_batches(
    s$n_surr, s$backend,
    run_batch = function(count, progress) {
      out <- native(count, if (one_call) empirical else none, progress,
                    if (one_call) threads else 1L)
      out[c("empirical", "window_empirical", "every", "maxima", "window_every", "rounds",
            "discrepancy")]
    },
    combine = function(parts) {
      joined <- function(field) do.call(cbind, lapply(parts, `[[`, field))
      list(data = parts[[1]][c("empirical", "window_empirical")],
           every = bind_slices(lapply(parts, `[[`, "every")),
           maxima = bind_slices(lapply(parts, `[[`, "maxima")),
           window_every = joined("window_every"), rounds = joined("rounds"),
           discrepancy = joined("discrepancy"))
    },
    call = call
  )
  if (one_call) data <- batches$data
  statistic <- list(neighbours = s$scales, family = s$families)
  shaped <- function(v, rows, per_surrogate = TRUE) {
    d <- unname(c(rows, lengths(statistic), if (per_surrogate) s$n_surr))
    array(v, d, c(list(NULL), statistic, if (per_surrogate) list(NULL)))
  }
  refinement <- refinement_of(batches$rounds, batches$discrepancy, s)
  warn_if_capped(refinement, s, call)
  list(empirical = shaped(data$empirical, nrow(empirical), FALSE),
       every = shaped(batches$every, nrow(surrogate)), maxima = shaped(batches$maxima, groups),
       windows = list(empirical = as.vector(data$window_empirical),
                      every = matrix(batches$window_every, NROW(windows), s$n_surr)),
       refinement = refinement)
}

# How the surrogates' refinements went (the native series x surrogate records): `rounds` and
# `discrepancy`, n_surr x series matrices named by the series, NA for series not refined
# (latent-Gaussian surrogates, permutations).
refinement_of <- function(rounds, discrepancy, s) {
  shaped <- function(v) {
    matrix(v, s$n_surr, length(s$series_labels), byrow = TRUE,
           dimnames = list(NULL, s$series_labels))
  }
  rounds <- shaped(rounds)
  storage.mode(rounds) <- "integer"
  list(rounds = rounds, discrepancy = shaped(discrepancy))
}

# Warns when the cap, max_iter, stopped the refinement of more than a tenth of the surrogates: their
# spectra may still be farther from the series' than the rule would have let them.
warn_if_capped <- function(refinement, s, call) {
  rounds <- refinement$rounds[!is.na(refinement$rounds)]
  capped <- sum(rounds >= s$max_iter)
  if (s$max_iter == 0 || length(rounds) == 0 || capped <= 0.1 * length(rounds)) return()
  warning(simpleWarning(sprintf(paste0(
    "the refinement of %d of %d IAAFT surrogates was stopped by the cap max_iter = %d ",
    "before its rule (rank_tolerance = %s); their largest spectral discrepancy is %s: raise ",
    "`max_iter` for a closer null"), capped, length(rounds), s$max_iter,
    format(s$rank_tolerance), fmt_discrepancy(max(refinement$discrepancy, na.rm = TRUE))),
    call))
}

# What the native analysis is told of the gaps of X: that there are some, the series the
# surrogates are made from (when there are surrogates), and the windows' table of normal scores
# for each series' count of present values.
gap_settings <- function(X, s, windows) {
  list(gaps = TRUE,
       filled = if (s$n_surr > 0) fill_gaps(X, s$missing$fill, s$latent),
       column_scores = if (windows) lapply(unname(colSums(!is.na(X))), normal_score_table))
}

# Arrays of the native analysis (statistic columns x n_surr slices) joined along their slices.
bind_slices <- function(parts) {
  d <- dim(parts[[1]])
  values <- unlist(lapply(parts, as.vector), use.names = FALSE)
  array(values, c(d[1], d[2], sum(vapply(parts, function(p) dim(p)[3], numeric(1)))))
}
