# Series indexed by time as zoo and xts hold them. Several such series are compared over the times
# they all have, found by zoo's merge on the index, as stats::ts.intersect() cuts two `ts` objects
# to their common window. A lagged analysis pairs values some observations apart, so it needs times
# on a common grid, as zoo::is.regular() decides: equally spaced (a lag is a fixed time), or every
# step a whole number of one step (business days: a lag counts observations).

is_indexed <- function(v) inherits(v, "zoo")

# A `ts` and a zoo series meet on zoo's terms: as.zoo() gives a monthly or quarterly `ts` the
# index (yearmon, yearqtr) that zoo gives such series.
on_time_axis <- function(v) stats::is.ts(v) || is_indexed(v)

# zoo (and xts, for an xts series) must be loaded to read an index: a series read from a file
# does not load them.
need_index_package <- function(v, arg, call) {
  package <- if (inherits(v, "xts")) "xts" else "zoo"
  if (!requireNamespace(package, quietly = TRUE)) {
    fail(call, "install the ", package, " package to analyse `", arg, "` on its time index")
  }
}

# How the times of an index are spaced: "equal" (zoo::is.regular(strict = TRUE): a lag is a fixed
# time), "grid" (every step a whole number of the smallest step or of the index's unit, as business
# days are: a lag counts observations) or "irregular".
index_spacing <- function(z) {
  if (length(zoo::index(z)) < 2 || zoo::is.regular(z, strict = TRUE)) return("equal")
  if (zoo::is.regular(z, strict = FALSE)) "grid" else "irregular"
}

# Lags count observations, which mean nothing where the times have no common step.
check_lag_spacing <- function(z, arg, call) {
  if (index_spacing(z) == "irregular") refuse_irregular(paste0("the index of `", arg, "` is"), call)
}

# `subject` names the times in the message, with its verb: "the index of `x` is", or "the times
# `x` and `y` share are".
refuse_irregular <- function(subject, call) {
  fail(call, subject, " irregular, and lags need equally spaced times: the steps are not whole ",
       "multiples of one step (see zoo::is.regular()); aggregate the series to a regular ",
       "calendar first, or compare values at the same times with xi_cor()")
}

# A zoo or xts series (or a `ts`, to be merged with one) as a zoo series, refusing repeated times,
# which a merge cannot place.
as_indexed <- function(v, arg, call) {
  need_index_package(v, arg, call)
  z <- zoo::as.zoo(v)
  repeated <- sum(duplicated(zoo::index(z)))
  if (repeated > 0) {
    fail(call, "`", arg, "` has ", repeated, " repeated time(s) in its index; aggregate the ",
         "values of each time first")
  }
  z
}

# One series given to a lagged analysis: a zoo or xts series, univariate or not, as a zoo series
# whose index is fit for lags; NULL for other series.
lagged_index <- function(v, arg, call) {
  if (!is_indexed(v)) return(NULL)
  z <- as_indexed(v, arg, call)
  check_lag_spacing(z, arg, call)
  z
}

# The time base (`tsp`) and the printed line (`window`) of the one object a lagged analysis of a
# single series or of a matrix of series is given: those of a `ts`, or of a zoo or xts index.
single_time_base <- function(v, arg, call) {
  z <- lagged_index(v, arg, call)
  if (is.null(z)) return(list(tsp = stats::tsp(v)))
  window <- index_window(z, NROW(z))
  list(tsp = window_tsp(window), window = lagged_window_label(window, arg, call))
}

# The class of an index for comparing two: integer and double times are both plain numbers.
index_class <- function(z) {
  kind <- class(zoo::index(z))[1]
  if (kind %in% c("integer", "numeric")) "numeric" else kind
}

# Several series (a named list; `args` their arguments, for messages) as a matrix of their values at
# the times all of them have, and `window`, a description of those times in the shape
# align_series() gives for two `ts` objects, with `spacing` (index_spacing()) and `frequency`
# (NA unless the times are equally spaced). Missing values at the common times are refused unless
# the caller keeps them (`keep_missing`).
align_indexed <- function(series, args, call, keep_missing = FALSE) {
  for (i in seq_along(series)) as_series(series[[i]], args[i], call, keep_missing = TRUE)
  zoos <- lapply(seq_along(series), function(i) as_indexed(series[[i]], args[i], call))
  classes <- vapply(zoos, index_class, character(1))
  if (length(unique(classes)) > 1) {
    first <- match(unique(classes)[2], classes)
    fail(call, "`", args[1], "` and `", args[first], "` have time indexes of different kinds, ",
         classes[1], " and ", classes[first], "; convert one to the other's kind first")
  }
  rows <- common_rows(lapply(zoos, zoo::index))
  n <- length(rows[[1]])
  if (n < 1) {
    spans <- vapply(seq_along(zoos), function(i) {
      sprintf("`%s` (%s)", args[i], time_range(zoo::index(zoos[[i]])))
    }, character(1))
    fail(call, paste(spans, collapse = " and "), " have no time in common")
  }
  values <- vapply(seq_along(zoos), function(i) {
    as_series(as.vector(zoo::coredata(zoos[[i]]))[rows[[i]]], args[i], call, keep_missing)
  }, numeric(n))
  values <- matrix(values, n, dimnames = list(NULL, names(series)))
  lengths <- stats::setNames(vapply(zoos, length, numeric(1)), names(series))
  list(values = values, window = index_window(zoos[[1]][rows[[1]]], lengths))
}

# The rows of each index at the times all of them have, in time order: the inner merge of
# zoo::merge.zoo(all = FALSE), whose times it matches by zoo::MATCH() as well, without the cost of
# its full merge (seconds for a million dates).
common_rows <- function(indexes) {
  shared <- Reduce(function(a, b) a[!is.na(zoo::MATCH(a, b))], indexes)
  lapply(indexes, function(index) zoo::MATCH(shared, index))
}

# The description of the times of `merged`, the series at their common times; `lengths` are those
# of the series as given.
index_window <- function(merged, lengths) {
  times <- zoo::index(merged)
  n <- length(times)
  spacing <- index_spacing(merged)
  frequency <- if (spacing == "equal" && n > 1) stats::frequency(merged) else NA_real_
  trimmed <- any(lengths != n)
  label <- if (trimmed) {
    sprintf("common times %s, %d of %s values", time_range(times), n, count_list(lengths))
  } else {
    sprintf("times %s, %d values", time_range(times), n)
  }
  list(start = as.numeric(times[1]), end = as.numeric(times[n]), frequency = frequency, n = n,
       lengths = lengths, trimmed = trimmed, label = label, spacing = spacing)
}

time_range <- function(times) {
  if (length(times) == 0) return("no times")
  paste(format(times[1]), "to", format(times[length(times)]))
}

# "252 and 250", "252, 250 and 249".
count_list <- function(counts) plain_list(format(counts, scientific = FALSE, trim = TRUE))

plain_list <- function(words) {
  if (length(words) == 1) return(words)
  paste(paste(words[-length(words)], collapse = ", "), "and", words[length(words)])
}

# The line a lagged analysis prints about its times: the window's, and where the times are on a
# grid but not equally spaced, that its lags count observations. A window whose common times are
# irregular is refused, as an irregular series is.
lagged_window_label <- function(window, args, call) {
  if (is.null(window$spacing)) return(window$label)
  if (window$spacing == "irregular") {
    refuse_irregular(paste0("the times ", plain_list(paste0("`", args, "`")), " share are"), call)
  }
  paste0(window$label, if (window$spacing == "grid") lags_count_observations)
}

lags_count_observations <- "; lags count observations (not equally spaced in time)"

# A list of series given as `X` to xi_matrix(), each with its own times (zoo, xts or ts): their
# values at the times all of them have, one column per series named after the list (or a series'
# own column name), and the window of those times. Each index must be fit for lags.
align_series_list <- function(X, call) {
  if (length(X) < 2) {
    fail(call, "`X` must hold at least two series, not ", length(X),
         "; use xi_acf() for a single series")
  }
  given <- names(X)
  if (is.null(given)) given <- rep("", length(X))
  args <- ifelse(nzchar(given), sprintf("X[[\"%s\"]]", given), sprintf("X[[%d]]", seq_along(X)))
  for (i in seq_along(X)) {
    if (!on_time_axis(X[[i]])) {
      fail(call, "`", args[i], "` is a ", class(X[[i]])[1], " without times: the series of a ",
           "list `X` are merged on their time indexes (zoo, xts or ts); give series of equal ",
           "length as the columns of a matrix or data frame instead")
    }
    lagged_index(X[[i]], args[i], call)
  }
  own <- vapply(X, function(v) if (NCOL(v) == 1 && !is.null(colnames(v))) colnames(v)[1] else "",
                character(1))
  labels <- ifelse(nzchar(given), given, ifelse(!is.na(own) & nzchar(own), own,
                                                paste0("V", seq_along(X))))
  aligned <- align_indexed(stats::setNames(X, make.unique(labels)), args, call)
  aligned$label <- lagged_window_label(aligned$window, args, call)
  aligned
}
