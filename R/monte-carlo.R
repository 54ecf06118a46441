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

# `total` is the number of surrogates when `null` leaves out those without a defined value. With
# `among = TRUE` the observed values are members of `null` (a pool of exchangeable members, each
# tested against the others), so each does not count itself.
mc_p_value <- function(observed, null, total = length(null), among = FALSE) {
  sorted <- sort(null)
  at_least <- length(sorted) - findInterval(observed, sorted, left.open = TRUE) - among
  (1 + at_least) / (total + 1)
}

mc_threshold <- function(null, alpha) {
  n <- length(null)
  k <- sum(seq_len(n) / (n + 1) <= alpha)
  if (k == 0) {
    return(NA_real_)
  }
  sort(null, decreasing = TRUE)[k]
}
