# Argument checks shared by the exported functions. They run before any routine is called, so that a
# bad argument costs no draw from the random stream, and each message names the argument and says
# what was wrong with it in the caller's terms. Every check reports the exported function's call
# (`call`, taken from the frame that called the check) instead of its own.

fail <- function(call, ...) {
  stop(simpleError(paste0(...), call))
}

# A short description of a value for error messages: the value itself when it is a single atomic
# value, its kind and length otherwise.
describe_value <- function(v) {
  if (is.null(v)) {
    return("NULL")
  }
  if (is.atomic(v) && length(v) == 1 && is.null(dim(v))) {
    return(if (is.character(v)) dQuote(v, FALSE) else format(v))
  }
  sprintf("%s of length %d", class(v)[1], length(v))
}

# One of the choices a character argument's default lists, as match.arg() picks it (the first by
# default, partial matching allowed), but refused with a message that names the argument.
match_choice <- function(value, arg, call = sys.call(-1),
                         choices = eval(formals(sys.function(sys.parent()))[[arg]])) {
  if (identical(value, choices)) {
    return(choices[[1]])
  }
  chosen <- if (is.character(value) && length(value) == 1 && !is.na(value)) {
    pmatch(value, choices)
  } else {
    NA
  }
  if (is.na(chosen)) {
    fail(call, "`", arg, "` must be one of ", paste0("\"", choices, "\"", collapse = ", "),
         "; not ", describe_value(value))
  }
  choices[[chosen]]
}

# The name of a series for printed results: the expression it was given as, as stats::acf() names
# it, unless that is long (such as the deparsed values of a call made by do.call()), when the
# argument's own name stands in.
series_name <- function(expr, arg) {
  name <- deparse1(expr)
  if (nchar(name) > 60) arg else name
}

# A single whole number in [lower, .Machine$integer.max], returned as an integer.
check_count <- function(v, arg, lower = 0, call = sys.call(-1)) {
  ok <- is.numeric(v) && length(v) == 1 && is.null(dim(v)) && !is.na(v) && is.finite(v) &&
    v == round(v) && v >= lower && v <= .Machine$integer.max
  if (!ok) {
    fail(call, "`", arg, "` must be a single whole number >= ", lower, ", not ", describe_value(v))
  }
  as.integer(v)
}

check_alpha <- function(alpha, call = sys.call(-1)) {
  ok <- is.numeric(alpha) && length(alpha) == 1 && !is.na(alpha) && alpha > 0 && alpha < 1
  if (!ok) {
    fail(call, "`alpha` must be a single number strictly between 0 and 1, not ",
         describe_value(alpha))
  }
  as.double(alpha)
}

# The share of values whose rank a refinement round must change for the next round to be made
# (refinement_rule in src/surrogates/largest_change.h): a single number from 0 (the registered
# routines' rule) up to, not including, 1.
check_rank_tolerance <- function(v, call = sys.call(-1)) {
  ok <- is.numeric(v) && length(v) == 1 && is.null(dim(v)) && !is.na(v) && v >= 0 && v < 1
  if (!ok) {
    fail(call, "`rank_tolerance` must be a single number >= 0 and < 1 (0 for the registered ",
         "rule), not ", describe_value(v))
  }
  as.double(v)
}

check_flag <- function(v, arg, call = sys.call(-1)) {
  if (!is.logical(v) || length(v) != 1 || is.na(v)) {
    fail(call, "`", arg, "` must be TRUE or FALSE, not ", describe_value(v))
  }
  v
}

# One series as a plain double vector. Accepts numeric vectors, integer vectors, `ts` objects and
# one-column matrices; refuses everything else, and missing values, which no rank has a place for,
# unless the caller drops them itself (`keep_missing`).
as_series <- function(x, arg, call = sys.call(-1), keep_missing = FALSE) {
  if (!is.numeric(x) || is.data.frame(x)) {
    what <- if (is.null(dim(x)) || is.data.frame(x)) class(x)[1] else
      paste(typeof(x), kind_of_array(x))
    fail(call, "`", arg, "` must be a numeric vector or time series, not ", what)
  }
  d <- dim(x)
  if (!is.null(d) && (length(d) != 2 || d[2] != 1)) {
    fail(call, "`", arg, "` must be a single series, but it has dimensions ",
         paste(d, collapse = " x "))
  }
  check_series_length(length(x), arg, call)
  missing <- if (keep_missing) 0 else sum(is.na(x))
  if (missing > 0) {
    fail(call, "`", arg, "` has ", missing, " missing value(s) (NA or NaN); remove or fill them ",
         "before the analysis")
  }
  as.double(x)
}

# The native routines count a series' values in 32-bit integers. Checked on the length alone, before
# anything reads the values: a compact sequence such as 1:3e9 would otherwise be expanded first.
check_series_length <- function(n, arg, call) {
  if (n > .Machine$integer.max) {
    fail(call, "`", arg, "` has ", format(n, scientific = FALSE), " values; a series may have at ",
         "most ", .Machine$integer.max)
  }
}

# A multivariate series as a double matrix with one named column per series. Accepts numeric
# matrices, multivariate `ts` objects and data frames whose columns are all numeric; missing values
# as as_series() does.
as_series_matrix <- function(X, arg, call = sys.call(-1), keep_missing = FALSE) {
  if (is.data.frame(X)) {
    numeric_cols <- vapply(X, is.numeric, logical(1))
    if (!all(numeric_cols)) {
      fail(call, "`", arg, "` must have numeric columns only; not numeric: ",
           paste(names(X)[!numeric_cols], collapse = ", "))
    }
    X <- as.matrix(X)
  }
  if (!is.matrix(X) || !is.numeric(X)) {
    what <- if (is.null(dim(X))) class(X)[1] else paste(typeof(X), kind_of_array(X))
    fail(call, "`", arg, "` must be a numeric matrix, multivariate time series or data frame, not ",
         what)
  }
  if (ncol(X) < 2) {
    fail(call, "`", arg, "` must have at least two columns (series), not ", ncol(X),
         "; use xi_acf() for a single series")
  }
  names <- colnames(X)
  if (is.null(names)) names <- paste0("V", seq_len(ncol(X)))
  names[is.na(names) | names == ""] <- paste0("V", which(is.na(names) | names == ""))
  names <- make.unique(names)
  has_na <- !keep_missing & colSums(is.na(X)) > 0
  if (any(has_na)) {
    fail(call, "`", arg, "` has missing values (NA or NaN) in column(s) ",
         paste(names[has_na], collapse = ", "), "; remove or fill them before the analysis")
  }
  out <- matrix(as.double(X), nrow(X), ncol(X))
  colnames(out) <- names
  out
}

# "matrix", or "array of dimensions 4 x 3 x 2" for an array of other than two dimensions.
kind_of_array <- function(X) {
  d <- dim(X)
  if (length(d) == 2) "matrix" else paste("array of dimensions", paste(d, collapse = " x "))
}

check_same_length <- function(x, y, call = sys.call(-1)) {
  if (length(x) != length(y)) {
    fail(call, "`x` and `y` must have the same length, not ", length(x), " and ", length(y))
  }
}

# The routines compare segments down to two values at the largest lag. `what` names the series in
# the message: an argument in backticks, or a phrase such as "the residuals of `x`".
check_long_enough <- function(n, max_lag, what, call = sys.call(-1)) {
  if (n < max_lag + 2) {
    fail(call, what, " has ", n, " time points, too few for max_lag = ", max_lag,
         ": it needs at least max_lag + 2 = ", max_lag + 2,
         if (n >= 3) paste0("; give `max_lag` of at most ", n - 2))
  }
}

# The settings every analysis shares, checked in one place: the number of lags (by default
# `default_lag`, kept within what the series can carry), the surrogate counts, alpha, and a series
# long enough for the lags.
check_analysis_settings <- function(n, max_lag, n_surr, max_iter, alpha, min_lag, arg,
                                    call = sys.call(-1), default_lag = 5,
                                    what = paste0("`", arg, "`")) {
  if (is.null(max_lag)) max_lag <- max(min_lag, min(default_lag, n - 2))
  settings <- list(
    n = n,
    max_lag = check_count(max_lag, "max_lag", min_lag, call),
    n_surr = check_count(n_surr, "n_surr", call = call),
    max_iter = check_count(max_iter, "max_iter", call = call),
    alpha = check_alpha(alpha, call)
  )
  check_long_enough(n, settings$max_lag, what, call)
  settings
}
