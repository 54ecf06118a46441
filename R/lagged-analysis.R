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

# The neighbour counts the analyses test by default, family by family, for series of n values:
# dependence through a function that turns over the range of the data shows at a few neighbours,
# smooth dependence and dependence in the magnitudes at many (see the section Defaults of ?xi_acf
# and bench/studies/neighbour-scales.R).
default_scales <- function(n) {
  many <- if (n < 100) max(1, floor(n / 5)) else min(50, max(20, round(n / 10)))
  few <- min(5, many)
  list(values = unique(c(few, many)), magnitudes = many)
}

# The opening every lagged analysis shares: its common arguments checked and gathered as settings,
# errors raised against the user's `call`, choices matched against the analyses' own.
analysis_settings <- function(call, n, min_lag, arg, max_lag, n_surr, max_iter, alpha, neighbours,
                              magnitudes, ties, surrogate_scale, end_match, backend) {
  s <- check_analysis_settings(n, max_lag, n_surr, max_iter, alpha, min_lag, arg, call)
  s <- with_statistic_settings(s, neighbours, magnitudes, call)
  c(s, ties = match_choice(ties, "ties", call, c("chatterjee", "position")),
    surrogate_scale = match_choice(surrogate_scale, "surrogate_scale", call, surrogate_scales),
    backend = match_choice(backend, "backend", call, c("threads", "future")),
    end_match = check_flag(end_match, "end_match", call))
}

# A result of one of the lagged analyses: its fields, and its class beside the class all of them
# share.
new_analysis <- function(fields, class) {
  structure(fields, class = c(class, "xi_analysis"))
}

# The settings of an analysis' statistics added to s: whether the magnitudes are tested, and the
# neighbour counts asked for (NULL for the defaults).
with_statistic_settings <- function(s, neighbours, magnitudes, call) {
  s$magnitudes <- check_flag(magnitudes, "magnitudes", call)
  if (!is.null(neighbours)) {
    ok <- is.numeric(neighbours) && is.null(dim(neighbours)) && length(neighbours) >= 1 &&
      !anyNA(neighbours) && all(is.finite(neighbours)) && all(neighbours == round(neighbours)) &&
      all(neighbours >= 1 & neighbours <= 1024) && !anyDuplicated(neighbours)
    if (!ok) {
      fail(call, "`neighbours` must be one or more different whole numbers from 1 to 1024, not ",
           describe_value(neighbours))
    }
  }
  s$requested_neighbours <- neighbours
  s
}

# The neighbour counts tested in each family, added to s once the number of pairs at the largest
# lag, `pairs`, is known: the counts asked for or the defaults, none above pairs - 2 (with pairs - 1
# neighbours every pair is compared with every other, and xi is 0 whatever the data). Every
# statistic is computed at `scales`: the counts of every family and 1, Chatterjee's xi, which the
# analyses report.
with_neighbour_counts <- function(s, pairs, call) {
  fams <- families[seq_len(if (s$magnitudes) 2 else 1)]
  counts <- s$requested_neighbours
  most <- max(1, pairs - 2)
  if (is.null(counts)) {
    tested <- lapply(default_scales(s$n)[fams], function(m) unique(pmin(m, most)))
  } else {
    if (max(counts) > most) {
      fail(call, sprintf(paste0("`neighbours` must be at most %d (two less than the %d pairs at ",
                                "the largest lag), not %d"), most, pairs, max(counts)))
    }
    tested <- stats::setNames(rep(list(sort(counts)), length(fams)), fams)
  }
  s$requested_neighbours <- NULL
  s$neighbours <- lapply(tested, as.integer)
  s$scales <- sort(unique(c(1L, unlist(s$neighbours, use.names = FALSE))))
  s
}

# The statistics of the native analysis as an array whose last two dimensions are the neighbour
# count (`scales`) and the family; `v` holds them with the statistic columns (family by family,
# counts within) in dimension `at` of shape `d`.
by_scale_and_family <- function(v, d, at, s) {
  fams <- families[seq_len(if (s$magnitudes) 2 else 1)]
  shape <- append(d[-at], c(length(s$scales), length(fams)), after = at - 1)
  array(v, shape)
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

# One row per family of the global test: its name, family and neighbour count, its largest
# statistic, the smallest p-value among its statistics against its own maxima (`p_family`) and in
# the global test (`p_adjusted`), and whether it declares any. `joint`, when given, is the last.
test_table <- function(tests, tested, result, joint) {
  smallest <- function(v) if (all(is.na(v))) NA_real_ else min(v, na.rm = TRUE)
  data.frame(
    name = c(tests$name, if (!is.null(joint)) joint_name(joint$neighbours)),
    family = c(tests$family, if (!is.null(joint)) "magnitudes"),
    neighbours = c(tests$neighbours, joint$neighbours),
    joint = c(rep(FALSE, nrow(tests)), if (!is.null(joint)) TRUE),
    largest = vapply(tested, function(v) if (all(is.na(v))) NA_real_ else max(v, na.rm = TRUE),
                     numeric(1)),
    p_family = vapply(result$p_family, smallest, numeric(1)),
    p_adjusted = vapply(result$p_adjusted, smallest, numeric(1)),
    declared = vapply(result$significant, function(v) any(v %in% TRUE), logical(1)),
    stringsAsFactors = FALSE
  )
}

joint_name <- function(neighbours) sprintf("magnitudes summed over lags, M = %d", neighbours)

# The surrogates' maxima of every family of the global test, a column each, named as the tests.
null_maxima <- function(nulls, tests, joint) {
  out <- matrix(unlist(nulls), ncol = length(nulls))
  colnames(out) <- c(tests$name, if (!is.null(joint)) joint_name(joint$neighbours))
  out
}

# Reduces per-test results to their families: `parts` is a list of arrays (one per tested
# statistic, each of the shape of the reported coefficients of one family); the result binds, for
# each family, the reduction `f` of its tests.
by_family <- function(parts, tests, f) {
  lapply(stats::setNames(unique(tests$family), unique(tests$family)), function(fam) {
    Reduce(f, parts[tests$family == fam])
  })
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
  n_families <- (if (s$magnitudes) 2L else 1L) * length(s$scales)
  threads <- morva_threads(s$n_surr, call)
  check_memory(
    memory_needed("analysis", nrow(X), ncol(X), s$n_surr,
                  kept = ((if (keep_every) nrow(surrogate) else 0) + groups) * n_families,
                  set_values = nrow(surrogate) * n_families, tested = nrow(empirical) * n_families,
                  threads = if (s$backend == "future") 1L else threads, null = s$null_kind),
    call, what = "the analysis", advice = "use fewer surrogates, lags or threads"
  )
  none <- lag_items(integer(), integer(), integer())
  settings <- s[c("ties", "scales", "magnitudes", "null_kind", "max_iter")]
  native <- function(count, empirical_items, progress, threads) {
    items <- list(empirical = empirical_items, surrogate = surrogate, groups = groups,
                  keep_every = keep_every)
    lagged_analysis_cpp(X, items, settings, count, threads, progress)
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
