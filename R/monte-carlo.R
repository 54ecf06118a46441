# Monte Carlo tests against surrogate distributions.
#
# The observed statistic counts as one more draw from the null: p = (1 + #{null >= observed}) /
# (n_surr + 1). So p is never 0, and rejecting when p <= alpha has size at most alpha.
#
# The threshold is the value that makes "statistic above threshold" and "p <= alpha" the same
# decision: the k-th largest surrogate value, k being the number of attainable p-values j / (n_surr
# + 1) that are <= alpha. The attainable p-values are computed exactly as mc_p_value() computes p,
# so the two decisions agree even where alpha * (n_surr + 1) is not a whole number in floating
# point. With too few surrogates for alpha (k = 0) no statistic can be significant and the
# threshold is NA.

# `null` is one null distribution for every observed value, or a matrix with one row of surrogate
# values (NA where undefined) per observed value. `total` is the number of surrogates when `null`
# leaves out those without a defined value. With `among = TRUE` the observed values are members of
# `null` (a pool of exchangeable members, each tested against the others), so each does not count
# itself.
mc_p_value <- function(observed, null, total = if (is.matrix(null)) ncol(null) else length(null),
                       among = FALSE) {
  at_least <- if (is.matrix(null)) {
    ifelse(is.na(observed), NA, rowSums(null >= observed, na.rm = TRUE))
  } else {
    sorted <- sort(null)
    length(sorted) - findInterval(observed, sorted, left.open = TRUE) - among
  }
  (1 + at_least) / (total + 1)
}

# `null` as in mc_p_value(): one distribution, or a matrix of one row per statistic (a threshold
# each).
mc_threshold <- function(null, alpha) {
  n <- if (is.matrix(null)) ncol(null) else length(null)
  k <- sum(seq_len(n) / (n + 1) <= alpha)
  if (is.matrix(null)) {
    if (k == 0) return(rep(NA_real_, nrow(null)))
    return(apply(null, 1, function(row) sort(row, decreasing = TRUE)[k]))
  }
  if (k == 0) {
    return(NA_real_)
  }
  sort(null, decreasing = TRUE)[k]
}
