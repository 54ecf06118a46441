# The two nulls of the cross analyses.
#
# The routines' own surrogates (multivariate IAAFT) start every series of a surrogate from the same
# random phases. That keeps the cross spectrum at lag 0, so every surrogate pair is strongly
# coupled at lag 0 and has lost the pair's own lead-lag structure: in a Monte Carlo (family-wise
# tests at 5 %, n = 300, 5 lags, 99 surrogates, 100 pairs per row) their lag-0 test never fired,
# not even on y = 0.8 x + noise, while their lagged test fired on every lagged linear coupling.
# The independence null gives each series univariate IAAFT surrogates with phases of its own and
# analyses each surrogate set exactly like the data, which tests what users ask: whether the series
# depend on each other at all beyond what their own serial dependence produces.

null_kind <- function(null) {
  switch(null,
    independent = "independent univariate IAAFT",
    shared_phases = "multivariate IAAFT (shared phases)"
  )
}

# Surrogate maxima under the independence null for the series in the columns of M (already on the
# surrogate scale). `pairs` holds one ordered pair of distinct columns per row, leading column
# first; a surrogate's lag-0 statistic is its largest lag-0 xi over these pairs and its lagged
# statistic the largest over these pairs and lags 1..max_lag, both -1 over an empty set and blind
# to NaN, as the routines take their maxima.
#
# The order of the draws is part of the result: first every surrogate of column 1 (one batch), then
# every surrogate of column 2, and so on; then, surrogate by surrogate, the draws (for ties only)
# of the lagged matrix routine run without surrogates of its own on the matrix of the s-th
# surrogates. That routine computes the whole cube, the diagonal included, so the statistics are
# bit for bit those of the data's analysis; the diagonal costs little next to the surrogates.
independence_null <- function(M, pairs, max_lag, n_surr, max_iter) {
  k <- ncol(M)
  surrogates <- lapply(seq_len(k), function(j) surrogate_iaaft_cpp(M[, j], n_surr, max_iter))
  lag0_cells <- cbind(pairs, 1L)
  lagged_cells <- cbind(pairs[rep(seq_len(nrow(pairs)), max_lag), , drop = FALSE],
                        rep(seq_len(max_lag) + 1L, each = nrow(pairs)))
  lag0 <- numeric(n_surr)
  lagged <- numeric(n_surr)
  for (s in seq_len(n_surr)) {
    S <- vapply(surrogates, function(batch) batch[, s], numeric(nrow(M)))
    cube <- compute_xi_matrix_maxstat_cpp(S, max_lag, 0L, max_iter)$xi_emp
    lag0[s] <- max(-1, cube[lag0_cells], na.rm = TRUE)
    lagged[s] <- max(-1, cube[lagged_cells], na.rm = TRUE)
  }
  list(lag0 = lag0, lagged = lagged)
}

# Every ordered pair of distinct columns out of k, as rows (leading column, following column).
distinct_pairs <- function(k) {
  grid <- as.matrix(expand.grid(follow = seq_len(k), lead = seq_len(k)))[, 2:1, drop = FALSE]
  grid[grid[, 1] != grid[, 2], , drop = FALSE]
}
