# Pairs of series on a time axis. Two time series are compared over the times they share, as
# stats::ccf() does through stats::ts.intersect(); a series without a time axis has only positions,
# so it can be paired only with a series of the same length.

# The two series as plain double vectors over their common times, and `window`, a description of
# those times when both are time series (NULL otherwise): `start`, `end` and `frequency` of the
# common window, `n` its number of values, `lengths` those of `x` and `y` as given, `trimmed`
# whether either lost values, and `label`, one line for printed results. Values outside the common
# window are dropped before the checks of as_series(), so a missing value there does no harm. When
# either series is a zoo or xts series and the other has times too, the two are merged on their
# index instead (align_indexed()).
align_series <- function(x, y, call = sys.call(-1), keep_missing = FALSE) {
  if (on_time_axis(x) && on_time_axis(y) && (is_indexed(x) || is_indexed(y))) {
    aligned <- align_indexed(list(x = x, y = y), c("x", "y"), call, keep_missing)
    return(list(x = aligned$values[, "x"], y = aligned$values[, "y"], window = aligned$window))
  }
  if (!(stats::is.ts(x) && stats::is.ts(y))) {
    x <- as_series(x, "x", call, keep_missing)
    y <- as_series(y, "y", call, keep_missing)
    check_same_length(x, y, call)
    return(list(x = x, y = y, window = NULL))
  }
  tx <- stats::tsp(x)
  ty <- stats::tsp(y)
  frequency <- tx[3]
  if (!isTRUE(all.equal(tx[3], ty[3]))) {
    fail(call, "`x` and `y` are time series of different frequencies, ", format(tx[3]), " and ",
         format(ty[3]), "; aggregate one of them to the other's frequency first")
  }
  # Times of either series lie on the grid start + k / frequency; the two grids must coincide.
  offset <- (ty[1] - tx[1]) * frequency
  if (abs(offset - round(offset)) > 1e-6) {
    fail(call, "the times of `x` (from ", time_label(tx[1], frequency), ") and `y` (from ",
         time_label(ty[1], frequency), ") fall between each other's observations")
  }
  start <- max(tx[1], ty[1])
  end <- min(tx[2], ty[2])
  n <- round((end - start) * frequency) + 1
  if (n < 1) {
    fail(call, "`x` (", time_span(tx), ") and `y` (", time_span(ty),
         ") have no time in common")
  }
  from_x <- round((start - tx[1]) * frequency) + 1
  from_y <- round((start - ty[1]) * frequency) + 1
  lengths <- c(x = NROW(x), y = NROW(y))
  kept_x <- window_rows(x, from_x, n)
  kept_y <- window_rows(y, from_y, n)
  trimmed <- any(lengths != n)
  label <- if (trimmed) {
    sprintf("common window %s, %d of %d and %d values", time_span(c(start, end, frequency)), n,
            lengths[["x"]], lengths[["y"]])
  } else {
    sprintf("window %s, %d values", time_span(c(start, end, frequency)), n)
  }
  list(
    x = as_series(kept_x, "x", call, keep_missing),
    y = as_series(kept_y, "y", call, keep_missing),
    window = list(start = start, end = end, frequency = frequency, n = n, lengths = lengths,
                  trimmed = trimmed, label = label)
  )
}

# Rows from..from + n - 1 of a series, keeping a matrix a matrix so that as_series() can refuse a
# multivariate one by its dimensions.
window_rows <- function(v, from, n) {
  rows <- seq.int(from, length.out = n)
  if (is.matrix(v)) v[rows, , drop = FALSE] else as.vector(v)[rows]
}

# A time on the axis of a series as R's printed time series show it: the year alone at frequency 1,
# year(period) at other whole frequencies (1975(1) is the first month or quarter of 1975).
time_label <- function(time, frequency) {
  year <- floor(time + 1e-8)
  period <- round((time - year) * frequency) + 1
  whole_frequency <- abs(frequency - round(frequency)) < 1e-8
  if (whole_frequency && frequency == 1 && abs(time - round(time)) < 1e-8) {
    return(format(round(time)))
  }
  if (whole_frequency && frequency > 1 && abs((time - year) * frequency - (period - 1)) < 1e-6) {
    return(sprintf("%s(%d)", format(year), period))
  }
  format(signif(time, 8))
}

time_span <- function(tsp) {
  paste0(time_label(tsp[1], tsp[3]), "-", time_label(tsp[2], tsp[3]))
}

# Lags counted in observations, expressed on the time axis as stats::ccf() reports them: a lag of k
# observations is k / frequency time units (12 months make 1 on the axis of a monthly series).
# `unit` names that unit for labels.
lag_time_units <- function(lag, frequency) {
  unit <- if (frequency == 1) {
    "observations"
  } else {
    sprintf("time units of %s observations", format(frequency))
  }
  list(time = lag / frequency, unit = unit)
}

# The time base (start, end, frequency) of a common window, as stats::tsp() gives it; NULL without,
# or where the common times are not equally spaced.
window_tsp <- function(window) {
  if (is.null(window) || is.na(window$frequency)) NULL else
    c(window$start, window$end, window$frequency)
}
