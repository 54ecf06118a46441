# The result of a lagged analysis, built the same way for xi_acf(), xi_ccf() and xi_matrix() from
# the native analysis' arrays (R/lagged-analysis.R) and the analysis' layout.
#
# A layout says where the native items stand in the result:
#   cells       the keys of the result's cell array: list(lag = 1:5) for xi_acf(), list(lag,
#               direction) for xi_ccf(), list(lead, follow, lag) for xi_matrix()
#   dimnames    the cell array's dimnames, where they are not the keys (xi_acf's lags are unnamed)
#   empirical   the data's items in native order (data frame: lead, follow, lag, group, cell),
#               `cell` being the item's place in the cell array
#   surrogate   the same for the items computed on every surrogate set: the tested statistics
#   groups      the names of the item groups, whose statistics are tested against their own maxima
#   joint       TRUE where the magnitudes summed over the tested items are one more family of the
#               global test
#   windows     the statistics over windows of lags (window_layout(), R/window-families.R)
#
# The families of the global test are the tested statistics (a family of statistic at one
# neighbour count, tested_statistics()) within each group, the joint magnitudes and the window
# families.

# The groups of the cross analyses' items: lag 0 (simultaneous dependence) and lags 1 and more
# (lead-lag dependence), whose null distributions differ, so that pooling them would let the
# usually larger lag-0 values mask the others.
lag_groups <- c("lag0", "lagged")

# The result of class `class` from the native arrays `raw`, the layout and the settings; `series`
# names the series.
new_xi_analysis <- function(raw, layout, s, series, class) {
  fams <- s$families
  dims <- unname(lengths(layout$cells))
  cells <- if (is.null(layout$dimnames)) layout$cells else layout$dimnames
  in_cells <- function(values, items) {
    out <- matrix(NA_real_, prod(dims), prod(dim(values)[-1]))
    out[items$cell, ] <- values
    out
  }
  statistics <- array(in_cells(raw$empirical, layout$empirical), c(dims, dim(raw$empirical)[-1]),
                      c(cells, dimnames(raw$empirical)[-1]))
  chatterjee <- matrix(statistics, prod(dims))[, (seq_along(fams) - 1) * length(s$scales) + 1]
  xi <- array(chatterjee, c(dims, length(fams)), c(cells, list(family = fams)))
  pointwise <- in_cells(raw$every[, 1, , , drop = FALSE], layout$surrogate)
  pointwise <- array(pointwise, c(dims, length(fams), s$n_surr),
                     c(cells, list(family = fams, NULL)))
  # Cells without surrogate statistics (the matrix' diagonal) have no pointwise test.
  untested <- !rep(seq_len(prod(dims)) %in% layout$surrogate$cell, length(fams))
  rows <- matrix(pointwise, length(xi))
  per_cell <- function(values) {
    values[untested] <- NA
    array(values, dim(xi), dimnames(xi))
  }
  global <- global_test_of(statistics, raw, layout, s)
  structure(list(
    lag = layout$cells$lag,
    xi = xi,
    p_pointwise = per_cell(mc_p_value(as.vector(xi), rows)),
    p_adjusted = global$p_adjusted,
    significant = !is.na(global$p_adjusted) & global$p_adjusted <= s$alpha,
    threshold_pointwise = per_cell(mc_threshold(rows, s$alpha)),
    statistics = statistics,
    tests = global$tests,
    joint = global$joint,
    windows = global$windows,
    p_global = global$p_global,
    null = c(list(pointwise = pointwise, max = global$null_max),
             if (!is.null(global$joint)) list(joint = global$joint_null)),
    refinement = raw$refinement,
    series = series,
    settings = s
  ), class = c(class, "xi_analysis"))
}

# The global test over every family: its p-value, each cell's smallest adjusted p-value per family
# of statistic, the table of the families, the joint magnitudes and the surrogates' maxima of every
# family (surrogate x group x family, without the group when there is only one).
global_test_of <- function(statistics, raw, layout, s) {
  tests <- tested_statistics(s)
  fams <- s$families
  flat <- matrix(statistics, nrow = prod(lengths(layout$cells)))
  column <- (match(tests$family, fams) - 1L) * length(s$scales) + tests$scale
  present <- sort(unique(layout$surrogate$group))
  keys <- expand.grid(group = present, test = seq_len(nrow(tests)))
  members <- lapply(keys$group, function(g) layout$surrogate$cell[layout$surrogate$group == g])
  tested <- Map(function(m, t) flat[m, column[t]], members, keys$test)
  nulls <- Map(function(g, t) raw$maxima[g + 1, tests$scale[t], tests$family[t], ], keys$group,
               keys$test)
  joint <- if (isTRUE(layout$joint)) joint_magnitudes(flat, raw, layout, s)
  if (!is.null(joint)) {
    tested <- c(tested, list(joint$statistic))
    nulls <- c(nulls, list(joint$null))
  }
  windowed <- window_tests(raw, layout$windows)
  first_window <- length(tested) + 1
  tested <- c(tested, windowed$statistics)
  nulls <- c(nulls, windowed$null)
  result <- test_families(tested, nulls, s$alpha)
  in_windows <- seq_along(windowed$family) + first_window - 1
  p_adjusted <- matrix(NA_real_, nrow(flat), length(fams))
  seen <- matrix(FALSE, nrow(flat), length(fams))
  for (k in seq_len(nrow(keys))) {
    f <- match(tests$family[keys$test[k]], fams)
    m <- members[[k]]
    p_adjusted[m, f] <- ifelse(seen[m, f], pmin(p_adjusted[m, f], result$p_adjusted[[k]]),
                               result$p_adjusted[[k]])
    seen[m, f] <- TRUE
  }
  last <- nrow(keys) + 1
  list(
    p_global = result$p_global,
    windows = window_table(layout$windows, windowed, result$p_adjusted[in_windows],
                           s$series_labels, s$alpha),
    p_adjusted = array(p_adjusted, c(unname(lengths(layout$cells)), length(fams)),
                       dimnames(statistics)[names(dimnames(statistics)) != "neighbours"]),
    tests = test_table(tests, keys, tested, result, joint, windowed$family),
    joint = if (!is.null(joint)) {
      list(xi = joint$statistic, neighbours = joint$neighbours,
           p_adjusted = result$p_adjusted[[last]], significant = result$significant[[last]])
    },
    joint_null = joint$null,
    null_max = family_maxima(raw$maxima, tests, joint, layout$groups, windowed)
  )
}

# The magnitudes' xi at their largest tested count, summed over the tested items: the statistic of
# the data and of every surrogate.
joint_magnitudes <- function(flat, raw, layout, s) {
  largest <- max(s$neighbours$magnitudes)
  at <- match(largest, s$scales)
  every <- raw$every[, at, "magnitudes", , drop = FALSE]
  column <- (match("magnitudes", s$families) - 1L) * length(s$scales) + at
  list(statistic = sum(flat[layout$surrogate$cell, column]),
       null = colSums(matrix(every, nrow = dim(every)[1])), neighbours = largest)
}

joint_name <- function(neighbours) sprintf("magnitudes summed over lags, M = %d", neighbours)

# The surrogates' maxima of every family: surrogate x group x family (the joint magnitudes and the
# window families in the last group), or surrogate x family where there is one group.
family_maxima <- function(maxima, tests, joint, groups, windowed) {
  names <- c(tests$name, if (!is.null(joint)) joint_name(joint$neighbours),
             window_name(windowed$family))
  n_surr <- unname(dim(maxima)[4])
  out <- array(NA_real_, c(n_surr, length(groups), length(names)), list(NULL, groups, names))
  for (t in seq_len(nrow(tests))) {
    out[, , t] <- t(matrix(maxima[, tests$scale[t], tests$family[t], ], length(groups)))
  }
  if (!is.null(joint)) out[, length(groups), nrow(tests) + 1] <- joint$null
  for (w in seq_along(windowed$family)) {
    out[, length(groups), length(names) - length(windowed$family) + w] <- windowed$null[[w]]
  }
  if (length(groups) == 1) out <- matrix(out, n_surr, length(names), dimnames = list(NULL, names))
  out
}

# One row per family of statistic of the global test (its groups together), then the joint
# magnitudes and the window families: its name, family and neighbour count, its largest statistic,
# the smallest p-value among its statistics against its own maxima (`p_family`) and in the global
# test (`p_adjusted`), and whether it declares any. `tested` holds the statistics of every key of
# `keys` (a group and a test), then the joint magnitudes' and those of the window families
# `window_fams`.
test_table <- function(tests, keys, tested, result, joint, window_fams) {
  extra <- as.list(nrow(keys) + seq_len((!is.null(joint)) + length(window_fams)))
  parts <- c(split(seq_len(nrow(keys)), keys$test), extra)
  gather <- function(v, k, f) {
    all <- unlist(v[k], use.names = FALSE)
    if (all(is.na(all))) NA_real_ else f(all, na.rm = TRUE)
  }
  data.frame(
    name = unname(c(tests$name, if (!is.null(joint)) joint_name(joint$neighbours),
                    window_name(window_fams))),
    family = c(tests$family, if (!is.null(joint)) "magnitudes", window_fams),
    neighbours = c(tests$neighbours, joint$neighbours, rep(NA_integer_, length(window_fams))),
    joint = c(rep(FALSE, nrow(tests)), if (!is.null(joint)) TRUE, rep(FALSE, length(window_fams))),
    largest = vapply(parts, function(k) gather(tested, k, max), numeric(1)),
    p_family = vapply(parts, function(k) gather(result$p_family, k, min), numeric(1)),
    p_adjusted = vapply(parts, function(k) gather(result$p_adjusted, k, min), numeric(1)),
    declared = vapply(parts, function(k) any(unlist(result$significant[k]) %in% TRUE), logical(1)),
    row.names = NULL, stringsAsFactors = FALSE
  )
}
