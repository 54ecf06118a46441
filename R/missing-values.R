# Missing values in the lagged analyses, handled as stats::acf() handles them through `na.action`:
# na.fail (the default) refuses them, na.pass keeps them as gaps, and any other function (na.omit,
# na.contiguous, one of the user's) is applied to the series first and must leave none.
#
# Gaps: the rows before the series' common span (before the last of their first values, after the
# first of their last values) are dropped, as na.contiguous() drops missing ends; the missing
# values inside it stay where they are. Each lag's statistics then use the pairs whose members are
# both present, and every surrogate carries the data's gaps at the same places (it is made from a
# gap-free version of each series built for the surrogates alone: R/gap-fill.R), so that the data
# and the surrogates are compared on the same pairs.
#
# settings$missing is NULL when the series had no missing value; otherwise a list with
#   action   the na.action as the user named it ("na.pass", "na.omit", ...)
#   kept     TRUE under na.pass: the missing values inside the rows analysed are gaps
#   count    per series, the missing values of the series as given
#   length   the number of time points given
#   gaps     per series, the positions (among the time points given) of the gaps analysed
#   fill     per series with gaps, how its surrogates' series is filled: "markov" (fewer than 10
#            distinct values) or "gaussian" (R/gap-fill.R)

# What `na.action` asks for: kind "fail" (refuse missing values with the analyses' own message),
# "pass" (keep them as gaps) or "apply" (apply `fun` first), and its name for messages and prints.
check_na_action <- function(na.action, expr, call) {
  name <- if (is.character(na.action) && length(na.action) == 1) na.action else
    series_name(expr, "na.action")
  fun <- if (is.character(na.action) && length(na.action) == 1 && !is.na(na.action)) {
    tryCatch(match.fun(na.action), error = function(e) NULL)
  } else if (is.function(na.action)) {
    na.action
  }
  if (is.null(fun)) {
    fail(call, "`na.action` must be a function such as na.fail, na.pass or na.omit, not ",
         describe_value(na.action))
  }
  kind <- if (identical(fun, stats::na.fail)) "fail" else if (identical(fun, stats::na.pass))
    "pass" else "apply"
  list(kind = kind, fun = fun, name = name)
}

# The series after an na.action of kind "apply", which must leave no missing value.
apply_na_action <- function(values, na, arg, call) {
  out <- na$fun(values)
  left <- if (is.numeric(out)) sum(is.na(out)) else 0
  if (left > 0) {
    fail(call, "`na.action` (", na$name, ") left ", left, " missing value(s) in `", arg, "`; it ",
         "must return the series without them (as na.omit does), or be na.pass to keep them as ",
         "gaps")
  }
  out
}

# The columns of M after an na.action of kind "apply", which must leave their number and no
# missing value (na.omit drops the rows with one).
applied_to_columns <- function(M, na, arg, call) {
  out <- apply_na_action(M, na, arg, call)
  if (!is.numeric(out) || NCOL(out) != ncol(M)) {
    fail(call, "`na.action` (", na$name, ") must return the series' values as na.omit does, not ",
         describe_value(out))
  }
  matrix(as.double(out), ncol = ncol(M), dimnames = list(NULL, colnames(M)))
}

# The start of settings$missing for the series in the columns of M as given (before an na.action
# of kind "apply"): NULL when none is missing.
missing_record <- function(M, na) {
  count <- colSums(is.na(M))
  if (sum(count) == 0) return(NULL)
  list(action = na$name, kept = na$kind == "pass", count = count, length = nrow(M))
}

# The rows of M between the last of its columns' first present values and the first of their last
# ones: every row when nothing is missing. `what` names the series in messages.
present_span <- function(M, what, call) {
  if (!anyNA(M)) return(seq_len(nrow(M)))
  present <- !is.na(M)
  empty <- colSums(present) == 0
  if (any(empty)) {
    fail(call, what, " has only missing values", if (ncol(M) > 1)
      paste0(" in column(s) ", paste(colnames(M)[empty], collapse = ", ")))
  }
  first <- max(apply(present, 2, function(p) which(p)[1]))
  last <- min(apply(present, 2, function(p) max(which(p))))
  if (first > last) {
    fail(call, "the series of ", what, " have no time at which all of them are present")
  }
  seq.int(first, last)
}

# The fewest pairs with both members present that a lag item of the analysed rows X has: the
# series with itself at lags 1 to max_lag (serial), or each with another at lags 0 to max_lag.
fewest_pairs <- function(X, max_lag, serial) {
  if (!anyNA(X)) return(nrow(X) - max_lag)
  present <- !is.na(X)
  n <- nrow(X)
  counts <- lapply(if (serial) seq_len(max_lag) else 0:max_lag, function(lag) {
    both <- crossprod(present[seq_len(n - lag), , drop = FALSE],
                      present[seq.int(lag + 1, n), , drop = FALSE])
    if (serial) diag(both) else both[row(both) != col(both)]
  })
  as.integer(min(unlist(counts)))
}

# Refuses gaps (missing values inside the span M) under the nulls that cannot carry them, before
# anything is drawn.
check_gaps_null <- function(s, M, arg, call) {
  if (!anyNA(M)) return(invisible())
  advice <- c(
    residuals = paste0("an autoregressive fit leaves no residual beside a gap; use null = ",
                       "\"surrogates\", whose surrogates carry the same gaps"),
    shared_phases = paste0("surrogates that share their phases need a joint fill of the ",
                           "series; use null = \"independent\", whose surrogates carry the ",
                           "same gaps")
  )
  if (s$null %in% names(advice)) {
    fail(call, "null = \"", s$null, "\" cannot take the gaps that na.action = ", s$missing$action,
         " keeps inside ", paste0("`", arg, "`", collapse = " and "), ": ", advice[[s$null]],
         ", or fill the series first")
  }
}

# settings$missing completed with the gaps inside the rows analysed and how each gapped series is
# filled for its surrogates.
with_gaps <- function(s, M) {
  if (is.null(s$missing)) return(s)
  gaps <- if (s$missing$kept) {
    lapply(stats::setNames(seq_len(ncol(M)), colnames(M)), function(j) {
      s$rows[is.na(M[s$rows, j])]
    })
  }
  s$missing$gaps <- gaps
  gapped <- lengths(gaps) > 0
  s$missing$fill <- if (any(gapped)) {
    ifelse(coarse_series(M[s$rows, gapped, drop = FALSE]), "markov", "gaussian")
  }
  s
}

# The line a print opens with after the analysis line: how many values were missing and how the
# analysis treated them; nothing when none was.
missing_line <- function(settings) {
  m <- settings$missing
  if (is.null(m)) return(NULL)
  counted <- m$count[m$count > 0]
  share <- function(k) sprintf("%d of %d (%s %%)", k, m$length, format(round(100 * k / m$length)))
  what <- if (length(m$count) == 1) share(m$count[[1]]) else
    sprintf("%s (of %d each)", paste(names(counted), counted, collapse = ", "), m$length)
  if (!m$kept) {
    return(sprintf("Missing values: %s, removed by na.action = %s before the analysis", what,
                   m$action))
  }
  gaps <- sum(lengths(m$gaps))
  outside <- sum(m$count) - gaps
  sprintf(paste0("Missing values: %s; %d kept as gaps: each lag uses the pairs present, the ",
                 "surrogates carry the same gaps%s"),
          what, gaps,
          if (outside > 0) sprintf("; %d at the ends, outside the rows analysed", outside) else "")
}
