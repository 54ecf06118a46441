# The machinery every lagged analysis shares: its settings of the statistic, the call of the native
# analysis, and the family maxima that the global test combines.

families <- c("values", "magnitudes")

# The number of neighbours, M, each point is compared with: a whole number from 1 to 1024.
check_neighbours <- function(neighbours, call = sys.call(-1)) {
  neighbours <- check_count(neighbours, "neighbours", 1, call)
  if (neighbours > 1024) {
    fail(call, "`neighbours` must be at most 1024, not ", neighbours)
  }
  neighbours
}

# The number of neighbours the analyses compare by default: a tenth of the series, at least 20 and
# at most 50, as the power study chose; a fifth of a series of fewer than 100 values.
default_neighbours <- function(n) {
  as.integer(if (n < 100) max(1, floor(n / 5)) else min(50, max(20, round(n / 10))))
}

# The settings of an analysis' statistics added to s: the neighbours M (by default from the
# length) and whether the magnitudes are tested.
with_statistic_settings <- function(s, neighbours, magnitudes, call) {
  if (is.null(neighbours)) neighbours <- default_neighbours(s$n)
  s$neighbours <- check_neighbours(neighbours, call)
  s$magnitudes <- check_flag(magnitudes, "magnitudes", call)
  s
}

# Lag items as the native analysis reads them: one row (lead, follow, lag, group), 0-based series.
lag_items <- function(lead, follow, lag, group = 0L) {
  size <- length(lag)
  m <- cbind(lead = rep_len(lead, size) - 1L, follow = rep_len(follow, size) - 1L, lag = lag,
             group = rep_len(group, size))
  storage.mode(m) <- "integer"
  m
}

# Runs the native analysis of the series in the columns of X: the statistics of `empirical` items
# of X itself, and of `surrogate` items of each of n_surr surrogate sets, in batches through the
# backend. Returns the data's statistics (items x families) and the surrogates' (items x families
# x n_surr, when kept) and family maxima over the groups (groups x families x n_surr).
run_lagged_analysis <- function(X, empirical, surrogate, groups, keep_every, s, call) {
  n_families <- if (s$magnitudes) 2L else 1L
  check_memory(as.numeric(if (keep_every) nrow(surrogate) else 0) * n_families * s$n_surr +
                 as.numeric(groups) * n_families * s$n_surr, call)
  threads <- morva_threads(s$n_surr, call)
  none <- lag_items(integer(), integer(), integer())
  native <- function(count, empirical_items, progress, threads) {
    lagged_analysis_cpp(X, empirical_items, surrogate, groups, keep_every, s$magnitudes, s$ties,
                        s$neighbours, s$null_kind, count, s$max_iter, threads, progress)
  }
  data <- native(0L, empirical, NULL, 1L)
  batches <- run_surrogate_batches(
    s$n_surr, s$backend,
    run_batch = function(count, progress) {
      out <- native(count, none, progress, if (s$backend == "future") 1L else threads)
      out[c("every", "maxima")]
    },
    combine = function(parts) {
      list(every = bind_slices(lapply(parts, `[[`, "every")),
           maxima = bind_slices(lapply(parts, `[[`, "maxima")))
    },
    call = call
  )
  list(empirical = data$empirical, every = batches$every, maxima = batches$maxima)
}

# Three-dimensional arrays joined along their third dimension.
bind_slices <- function(parts) {
  d <- dim(parts[[1]])
  values <- unlist(lapply(parts, as.vector), use.names = FALSE)
  array(values, c(d[1], d[2], sum(vapply(parts, function(p) dim(p)[3], numeric(1)))))
}
