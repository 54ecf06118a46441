# The families over a window of lags: statistics of a pair of series (a series and itself, or a
# lead and a follow) that see weak dependence spread over many lags at once, where xi, built to see
# any dependence at one lag, is slow (its detection boundary is n^(-1/4) where correlations reach
# n^(-1/2)). All are functions of the normal scores, so the analyses stay invariant under monotone
# transforms; each is one more family of the global test (bench/studies/volatility-families.R).
#
#   squares  the Pearson correlations of the squared normal scores of the lead at t and the follow
#            at t + lag, summed over lags 1 to `window_lags`: a one-sided McLeod-Li statistic on
#            normal scores (volatility clustering), and across series a portmanteau of volatility
#            that spills over from the lead to the follow. The window does not depend on max_lag.
#   bds      the BDS correlation integral difference C2 - C1^2 of the pairs (z[t], z[t + 1]) of the
#            normal scores z, close within `closeness_radius` (Brock, Dechert, Scheinkman and
#            LeBaron, 1996), one-sided: larger when close pairs follow close pairs.
#   reversal the largest absolute skewness of the changes z[t + k] - z[t] over k = 1 to
#            `reversal_lags`: a time-reversible series (every linear Gaussian one) has symmetric
#            changes, a cycle that rises faster than it falls does not (bench/studies/
#            time-reversal.R).

# The window families in the native order (window_family_names in
# src/analyses/window_statistics.h).
window_families <- c("squares", "bds", "reversal")

# The lags the squares family sums over: 1 to window_lags.
window_lags <- 10L

# The lags whose changes the reversal family looks at: 1 to reversal_lags.
reversal_lags <- 5L

# The last lag of each family's window (all start at lag 1; bds looks at lag 1 alone).
window_last_lags <- c(squares = window_lags, bds = 1L, reversal = reversal_lags)

# The bds family's closeness, on the scale of the normal scores (about one standard deviation).
closeness_radius <- 1

# The window families an analysis tests: all for one series, the squares across series. Under the
# residual null the caller asks for none: the normal scores of a strongly persistent series are a
# level-dependent transform of it, whose AR residuals these families take for nonlinearity (AR(1)
# 0.9 at n = 300, 500 replications: squares alone 0.12, BDS 0.11, reversal 0.13, where the xi
# families reject 0.05 of the time).
window_families_of <- function(portmanteau, serial) {
  if (!portmanteau) character() else if (serial) window_families else "squares"
}

# The native windows of an analysis: one row per family and pair of series (lead, follow, 1-based).
window_layout <- function(fams, lead, follow) {
  rows <- expand.grid(pair = seq_along(lead), family = fams, stringsAsFactors = FALSE)
  data.frame(family = rows$family, lead = lead[rows$pair], follow = follow[rows$pair],
             first = rep(1L, nrow(rows)),
             last = unname(window_last_lags[rows$family]),
             stringsAsFactors = FALSE)
}

# How each family is named where results speak of it: in `tests` and the surrogates' maxima
# (`test`), in the "Tested in" line (`tested`), on its printed line for one series (`printed`; the
# squares have lines of their own, per direction) and in the answer of the global test (`short`).
window_labels <- data.frame(
  row.names = window_families,
  test = c(sprintf("squared normal scores summed over lags 1 to %d", window_lags),
           sprintf("BDS correlation integral, m = 2, radius %s", format(closeness_radius)),
           sprintf("time reversal, largest skewness of changes over lags 1 to %d", reversal_lags)),
  tested = c(sprintf("squared normal scores over lags 1 to %d", window_lags),
             "BDS correlation integral", "time reversal"),
  printed = c(NA,
              sprintf("BDS correlation integral (m = 2, radius %s)", format(closeness_radius)),
              sprintf("Time reversal (largest |skewness| of the changes, lags 1 to %d)",
                      reversal_lags)),
  short = c("squared scores over lags", "BDS", "time reversal"),
  stringsAsFactors = FALSE
)

window_name <- function(family) window_labels[family, "test"]

# The normal score of every half rank of n values: qnorm(r / (n + 1)) at r = 1, 1.5, ..., n.
normal_score_table <- function(n) stats::qnorm(seq(2, 2 * n) / 2 / (n + 1))

# The windows as the native analysis reads them.
native_windows <- function(windows) {
  m <- cbind(windows$lead - 1L, windows$follow - 1L, windows$first, windows$last)
  storage.mode(m) <- "integer"
  m
}

# The window families as families of the global test: per family, the data's statistics and each
# surrogate's largest.
window_tests <- function(raw, windows) {
  fams <- unique(windows$family)
  rows <- lapply(fams, function(f) which(windows$family == f))
  list(
    family = fams,
    statistics = lapply(rows, function(r) raw$windows$empirical[r]),
    null = lapply(rows, function(r) {
      apply(raw$windows$every[r, , drop = FALSE], 2, function(v) {
        if (all(is.na(v))) NA_real_ else max(v, na.rm = TRUE)
      })
    })
  )
}

# The window statistics of a result: one row per window, with the names of its series, its
# statistic and its p-value in the global test (p_adjusted: one vector per family of `tests`).
window_table <- function(windows, tests, p_adjusted, labels, alpha) {
  if (length(tests$family) == 0) return(NULL)
  at <- match(windows$family, tests$family)
  within <- stats::ave(seq_along(at), at, FUN = seq_along)
  p <- mapply(function(f, i) p_adjusted[[f]][i], at, within)
  data.frame(family = windows$family, lead = labels[windows$lead],
             follow = labels[windows$follow], first = windows$first, last = windows$last,
             statistic = mapply(function(f, i) tests$statistics[[f]][i], at, within),
             p_adjusted = p, significant = !is.na(p) & p <= alpha,
             row.names = NULL, stringsAsFactors = FALSE)
}

# One line per window statistic of a result (only the declared ones when `declared_only`): the
# pair where there are two series, the statistic, its p-value in the global test and its mark.
window_lines <- function(x, declared_only = FALSE) {
  w <- x$windows
  if (declared_only && !is.null(w)) w <- w[w$significant, , drop = FALSE]
  if (is.null(w) || nrow(w) == 0) return(character())
  across <- w$lead != w$follow
  squares <- sprintf("%s over lags 1 to %d (sum of %s)",
                     ifelse(across, "squared normal scores", "Squared normal scores"), window_lags,
                     ifelse(across, "cross-correlations", "autocorrelations"))
  what <- ifelse(w$family == "squares", squares, window_labels[w$family, "printed"])
  sprintf("%s%s: %s, p = %s%s", ifelse(across, paste0(w$lead, " -> ", w$follow, ", "), ""),
          what, fmt(w$statistic), fmt(w$p_adjusted), ifelse(w$significant, " *", ""))
}

# The window families that declared dependence, as global_answer() names them.
declared_windows <- function(x) {
  w <- x$windows
  if (is.null(w) || !any(w$significant)) return(character())
  w <- w[w$significant, , drop = FALSE]
  short <- window_labels[w$family, "short"]
  unique(ifelse(w$lead == w$follow, short, paste0(w$lead, " -> ", w$follow, ", ", short)))
}
