# Pieces of text that the print and summary methods of all result classes share.

# Adding 0 turns the -0 that rounding leaves of tiny negative values into 0, which prints unsigned.
fmt <- function(v, digits = 3) {
  out <- formatC(round(v, digits) + 0, format = "f", digits = digits)
  out[is.na(v)] <- "NA"
  out
}

fmt_threshold <- function(threshold) {
  if (is.na(threshold)) "none (too few surrogates for alpha)" else fmt(threshold)
}

# One line on the statistic: the length analysed, the lags, the neighbours and the tie rule.
analysis_line <- function(settings, lags) {
  rows <- settings$rows
  stretch <- if (!is.null(rows) && length(rows) < settings$n) {
    sprintf(" (rows %d to %d analysed%s)", min(rows), max(rows),
            if (identical(settings$null, "residuals")) "" else ", ends matched")
  } else {
    ""
  }
  sprintf("n = %d%s, %s; boosted xi with %s, %s tie rule", settings$n, stretch, lags,
          if (settings$neighbours == 1) "1 neighbour (Chatterjee's xi)" else
            sprintf("%d neighbours", settings$neighbours),
          if (settings$ties == "chatterjee") "Chatterjee's" else "the position")
}

# One line on how the null distributions were drawn.
null_line <- function(settings) {
  families <- if (isTRUE(settings$magnitudes)) "values and magnitudes" else "values"
  kinds <- settings$null_kind
  several <- length(kinds) > 1 || !identical(settings$null, "surrogates") &&
    !identical(settings$null, "latent")
  each <- if (several) " of each series" else ""
  scale <- describe_scale(settings$surrogate_scale)
  iaaft <- sprintf("IAAFT surrogates%s on %s (max_iter = %d)", each, scale, settings$max_iter)
  kind <- if (all(kinds == "latent")) {
    sprintf("%d latent-Gaussian surrogates%s on %s", settings$n_surr, each, scale)
  } else if (any(kinds == "latent")) {
    sprintf("%d surrogates of each series: latent-Gaussian for %s (few distinct values), IAAFT on %s (max_iter = %d) for %s",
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
  sprintf("Null: %s; families tested: %s", kind, families)
}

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

# Prints a data frame of results with fixed decimals and without row names.
print_table <- function(df, indent = "  ") {
  shown <- df
  for (col in names(shown)) {
    if (is.double(shown[[col]])) shown[[col]] <- fmt(shown[[col]])
  }
  lines <- utils::capture.output(print(shown, row.names = FALSE, right = TRUE))
  cat(paste0(indent, lines), sep = "\n")
}

list_or_none <- function(v) {
  if (length(v) == 0) "none" else paste(v, collapse = ", ")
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
