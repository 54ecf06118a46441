# Pieces of text that the print and summary methods of all result classes share.

# Adding 0 turns the -0 that rounding leaves of tiny negative values into 0, which prints unsigned.
fmt <- function(v, digits = 3) {
  out <- formatC(round(v, digits) + 0, format = "f", digits = digits)
  out[is.na(v)] <- "NA"
  out
}

# Labels told apart: a label that repeats an earlier one gets the first free number, "x (2)".
distinct_labels <- function(labels) {
  for (i in seq_along(labels)) {
    base <- labels[[i]]
    k <- 2
    while (labels[[i]] %in% labels[seq_len(i - 1)]) {
      labels[[i]] <- sprintf("%s (%d)", base, k)
      k <- k + 1
    }
  }
  labels
}

# The names of the columns of X that are constant (their present values, whose first is X's first
# row): they have no xi, and every statistic that ranks them is NA.
constant_series <- function(X, names = colnames(X)) {
  X <- as.matrix(X)
  names[apply(X, 2, function(v) all(v == v[1], na.rm = TRUE))]
}

# A line naming the series that are constant over the rows analysed, or nothing when none is. In
# a cross analysis a constant series still has xi where it leads (its order is drawn at random).
constant_line <- function(constant, cross = FALSE) {
  if (length(constant) == 0) {
    return(character())
  }
  several <- length(constant) > 1
  statistics <- if (!cross) "its statistics are" else if (several) {
    "the statistics where they follow are"
  } else {
    "the statistics where it follows are"
  }
  sprintf("%s %s constant: %s no xi, so %s NA\n", paste(constant, collapse = " and "),
          if (several) "are" else "is", if (several) "they have" else "it has", statistics)
}

# One line on the statistic: the length analysed, the lags, the neighbours and the tie rule.
analysis_line <- function(settings, lags) {
  rows <- settings$rows
  span <- if (is.null(settings$span)) settings$n else length(settings$span)
  why <- c(if (span < settings$n) "missing ends dropped",
           if (length(rows) < span && !identical(settings$null, "residuals")) "ends matched")
  stretch <- if (!is.null(rows) && length(rows) < settings$n) {
    sprintf(" (rows %d to %d analysed%s)", min(rows), max(rows),
            paste(c("", why), collapse = ", "))
  } else {
    ""
  }
  sprintf("n = %d%s, %s; Chatterjee's xi, %s tie rule", settings$n, stretch, lags,
          if (settings$ties == "chatterjee") "Chatterjee's" else "the position")
}

# One line on the statistics the global test combines: the neighbour counts of each family.
tested_line <- function(settings) {
  parts <- vapply(names(settings$neighbours), function(f) {
    sprintf("%s at M = %s", f, paste(settings$neighbours[[f]], collapse = " and "))
  }, "")
  windows <- window_labels[settings$portmanteau_families, "tested"]
  sprintf("Tested in one global test: boosted xi with M nearest neighbours, %s",
          paste(c(parts, windows), collapse = "; "))
}

# The lines that open every printed result and summary: the statistic, the tested neighbour
# counts, the null, (in summaries) how the surrogates' refinements went and the smallest attainable
# p-value, and the global test's answer with the families that declare it.
header_lines <- function(settings, lags, p_global, tests, summary = FALSE, cross = FALSE,
                         refinement = NULL) {
  c(analysis_line(settings, lags), missing_line(settings), tested_line(settings),
    null_line(settings),
    if (summary) c(refinement_line(refinement, settings), p_floor_line(settings), ""),
    global_line(p_global, settings),
    declared_line(tests), sub("\n$", "", constant_line(settings$constant, cross)))
}

# The families of the global test that declare something, or NULL when none does.
declared_line <- function(tests) {
  found <- tests$name[tests$declared]
  if (length(found) == 0) return(NULL)
  paste0("Declared by: ", paste(found, collapse = "; "))
}

# One line on how the null distributions were drawn.
null_line <- function(settings) {
  families <- paste(settings$families, collapse = " and ")
  kinds <- settings$null_kind
  several <- length(kinds) > 1 || !identical(settings$null, "surrogates") &&
    !identical(settings$null, "latent")
  each <- if (several) " of each series" else ""
  scale <- describe_scale(settings$surrogate_scale)
  iaaft <- sprintf("IAAFT surrogates%s on %s (max_iter = %d)", each, scale, settings$max_iter)
  kind <- if (all(kinds == "latent")) {
    sprintf("%d latent-Gaussian surrogates%s on %s", settings$n_surr, each, scale)
  } else if (any(kinds == "latent")) {
    sprintf(paste0("%d surrogates of each series: latent-Gaussian for %s (few distinct values), ",
                   "IAAFT on %s (max_iter = %d) for %s"),
            settings$n_surr, paste(settings$series_labels[kinds == "latent"], collapse = ", "),
            scale, settings$max_iter,
            paste(settings$series_labels[kinds != "latent"], collapse = ", "))
  } else switch(kinds[[1]],
    permutation = sprintf("%d permutations of the residuals of an AR(%d) fit on %s",
                          settings$n_surr, settings$ar_order, scale),
    independent = sprintf("%d %s", settings$n_surr, iaaft),
    shared_phases = sprintf("%d multivariate IAAFT surrogates (shared phases) on %s (max_iter = %d)",
                            settings$n_surr, scale, settings$max_iter)
  )
  sprintf("Null: %s; families: %s", kind, families)
}

# How the surrogates' refinements went, in one line (NULL when no surrogate was refined): their
# rounds, the rule and the cap, and the largest spectral discrepancy.
refinement_line <- function(refinement, settings) {
  rounds <- refinement$rounds[!is.na(refinement$rounds)]
  if (length(rounds) == 0) return(NULL)
  rule <- if (settings$rank_tolerance > 0) {
    sprintf("rank_tolerance = %s", format(settings$rank_tolerance))
  } else {
    "the registered rule"
  }
  sprintf(paste0("IAAFT refinement: median %s rounds, at most %d (%s, max_iter = %d, cap reached ",
                 "by %d); largest spectral discrepancy %s"),
          format(stats::median(rounds)), max(rounds), rule, settings$max_iter,
          sum(rounds >= settings$max_iter),
          fmt_discrepancy(max(refinement$discrepancy, na.rm = TRUE)))
}

# A spectral discrepancy to two significant digits, in scientific notation below 1e-3.
fmt_discrepancy <- function(d) format(signif(d, 2), scientific = d < 1e-3)

global_line <- function(p_global, settings) {
  sprintf("Global test over all lags and families: p = %s (%s at alpha = %s)", fmt(p_global),
          if (p_global <= settings$alpha) "dependence found" else "no dependence found",
          format(settings$alpha))
}

# "*": declared significant by the global test; ".": significant pointwise only.
significance_marks <- function(significant, p_pointwise, alpha) {
  ifelse(significant %in% TRUE, "*", ifelse(!is.na(p_pointwise) & p_pointwise <= alpha, ".", ""))
}

marks_legend <- function(alpha, pointwise = TRUE) {
  c(sprintf("\n  * significant: declared by the global test at alpha = %s\n", format(alpha)),
    if (pointwise) sprintf("  . significant pointwise only (p_pointwise <= %s)\n", format(alpha)))
}

# Lags as "lag 3", with the lag in the time units of a time series: "lag 3 (0.250)". The times have
# fixed decimals, so that a lag reads the same in a table and in a list.
lag_labels <- function(lag, tsp) {
  if (is.null(tsp) || tsp[3] == 1) return(as.character(lag))
  sprintf("%d (%s)", lag, fmt(lag_time_units(lag, tsp[3])$time))
}

lag_list <- function(lags, tsp) {
  if (length(lags) == 0) return("none")
  paste(if (length(lags) == 1) "lag" else "lags", paste(lag_labels(lags, tsp), collapse = ", "))
}

lag_axis_label <- function(tsp) {
  if (is.null(tsp) || tsp[3] == 1) "Lag" else
    sprintf("Lag (steps; time units = steps / %s)", format(tsp[3]))
}

# Per family, the largest statistic and its lag.
largest_statistics <- function(xi, lag) {
  lapply(stats::setNames(colnames(xi), colnames(xi)), function(f) {
    if (all(is.na(xi[, f]))) return(list(xi = NA_real_, lag = integer()))
    top <- which.max(xi[, f])
    list(xi = xi[top, f], lag = lag[top])
  })
}

# The smallest p-value that n_surr surrogates can give, and the alpha it was compared with.
p_floor_line <- function(settings) {
  sprintf("alpha = %s; the smallest attainable p-value is 1/(n_surr + 1) = %s",
          format(settings$alpha), fmt(1 / (settings$n_surr + 1), 4))
}

# The table of a lagged result: lag by lag and for each family, xi, its p-value in the global test
# and its mark. at(field, family) takes a family's column of one of x's arrays (of one direction).
print_lag_table <- function(x, at) {
  s <- x$settings
  table <- data.frame(lag = lag_labels(x$lag, s$tsp))
  for (f in dimnames(x$xi)$family) {
    table[[f]] <- at(x$xi, f)
    table[[paste0("p_", f)]] <- at(x$p_adjusted, f)
    table[[paste0("sig_", f)]] <- significance_marks(at(x$significant, f), at(x$p_pointwise, f),
                                                     s$alpha)
  }
  names(table)[startsWith(names(table), "sig_")] <- ""
  print_table(table)
}

# Prints a data frame of results with fixed decimals and without row names.
print_table <- function(df, indent = "  ") {
  shown <- df
  for (col in names(shown)) {
    if (is.double(shown[[col]])) shown[[col]] <- fmt(shown[[col]])
  }
  lines <- utils::capture.output(print(shown, row.names = FALSE, right = TRUE))
  cat(paste0(indent, lines), sep = "\n")
}

# The columns that the data frames of all results share, appended to `out`, one row per statistic
# in the order of the statistics' arrays: the lag in the time units of a time series, the family,
# and the arrays of `x` named in `fields`.
statistic_columns <- function(out, x, family, fields) {
  if (!is.null(x$settings$tsp)) out$lag_time <- out$lag / x$settings$tsp[3]
  out$family <- family
  for (field in fields) out[[field]] <- as.vector(x[[field]])
  out
}

# The answer of the global test in one short line, the one every figure carries: the p-value, the
# decision at alpha and what declared it (the lags or cells of each family, and the magnitudes over
# all lags jointly, which have no bar of their own).
global_answer <- function(x) {
  alpha <- x$settings$alpha
  if (is.na(x$p_global) || all(is.na(x$xi))) {
    return("Global test: no p-value, no xi is defined (a series is constant)")
  }
  found <- x$p_global <= alpha
  answer <- sprintf("Global test: p = %s, %s at alpha = %s", fmt(x$p_global),
                    if (found) "dependence found" else "no dependence found", format(alpha))
  if (!found) return(answer)
  declared <- c(declared_statistics(x), if (isTRUE(x$joint$significant)) "magnitudes jointly",
                declared_windows(x))
  paste0(answer, "; declared by ", paste(declared, collapse = "; "))
}

# What the global test declared: per direction, the families with their lags (families with the
# same lags together), or for a lagged matrix the number of cross pairs per family and their lags.
declared_statistics <- function(x) {
  if (inherits(x, "xi_matrix")) return(declared_cells(x))
  sig <- x$significant
  if (length(dim(sig)) == 2) {
    sig <- array(sig, c(nrow(sig), 1, ncol(sig)), list(NULL, "", colnames(sig)))
  }
  directions <- dimnames(sig)[[2]]
  fams <- dimnames(sig)[[3]]
  out <- character()
  for (d in seq_along(directions)) {
    lags <- lapply(seq_along(fams), function(f) x$lag[sig[, d, f] %in% TRUE])
    key <- vapply(lags, paste, "", collapse = ",")
    for (k in unique(key[lengths(lags) > 0])) {
      out <- c(out, sprintf("%s%s at %s", if (nzchar(directions[d])) paste0(directions[d], ", ")
                            else "", paste(fams[key == k], collapse = " and "),
                            short_lag_list(lags[[match(k, key)]])))
    }
  }
  out
}

declared_cells <- function(x) {
  d <- dimnames(x$significant)
  lags <- as.integer(d$lag)
  out <- character()
  for (f in seq_along(d$family)) {
    at <- which(x$significant[, , , f] %in% TRUE)
    if (length(at) == 0) next
    lag_of <- arrayInd(at, dim(x$significant)[1:3])[, 3]
    out <- c(out, sprintf("%s, %d cross pair%s at %s", d$family[f], length(at),
                          if (length(at) == 1) "" else "s",
                          short_lag_list(lags[sort(unique(lag_of))])))
  }
  out
}

# A lag list that stays short on a figure: the first few lags (in steps) and how many more.
short_lag_list <- function(lags, shown = 6) {
  if (length(lags) <= shown) return(lag_list(lags, NULL))
  sprintf("%s and %d more", lag_list(lags[seq_len(shown)], NULL), length(lags) - shown)
}
