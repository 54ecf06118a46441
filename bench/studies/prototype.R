# An R reading of the tests the studies measure, kept apart from the package so the studies can run
# before (and be checked against) the native routines:
#
# - boosted xi with M right nearest neighbours (Lin and Han 2023): order the pairs by x (ties in x
#   broken at random), let r_k be the number of y values <= the y paired with the k-th smallest x;
#   S_M = sum over m = 1..M of sum over k of |r_{k+m} - r_k|, xi_M = 1 - S_M / E0[S_M] with
#   E0[S_M] = 2 sum_i l_i (N - l_i) / (N (N - 1)) * sum_m (N - m), l_i = #{j: y_j >= y_i}, which
#   is (N + 1) / 3 * sum_m (N - m) without ties; M = 1 is Chatterjee's xi;
# - two families on the same surrogates: the values and the magnitudes (the distance of the rank
#   from the middle rank, ties between equal distances broken in favour of the upper rank);
# - one global test: the smaller of the two families' Monte Carlo p-values, calibrated against the
#   same minimum computed for every surrogate in the pool of data and surrogates;
# - end matching: analyse the stretch of at least a given share of the series whose two ends match
#   best in value and slope, as TISEAN's endtoend does;
# - a residual null: the residuals of an AR fit (Yule-Walker, order by AIC) against random
#   permutations of themselves.
#
# Every statistic depends on a series only through its ranks, so the members of a test (the data
# in column 1, then the surrogates) are handed around as rank matrices; the surrogates are
# permutations of the data's normal scores, so every column holds the same multiset of ranks.

suppressPackageStartupMessages(library(morva))

normal_scores <- function(x) stats::qnorm(rank(x, ties.method = "average") / (length(x) + 1))

# Ranks (average ranks under ties) of the data and of its IAAFT surrogates, built on the normal
# scores as morva does by default.
surrogate_ranks <- function(x, n_surr, max_iter = 100) {
  z <- normal_scores(x)
  s <- iaaft(z, n_surr = n_surr, max_iter = max_iter)
  cbind(rank(z), apply(s, 2, rank))
}

# Ranks of the data and of random permutations of it (the residual null).
permutation_ranks <- function(x, n_perm) {
  r <- rank(x)
  cbind(r, vapply(seq_len(n_perm), function(i) r[sample.int(length(r))], numeric(length(r))))
}

# Ranks of the magnitudes: distance from the middle rank, the upper of two equally distant ranks
# ranking higher so that no ties arise that the values do not have (average ranks are multiples of
# one half, so a quarter separates them without reaching the next distance).
magnitude_ranks <- function(R) {
  middle <- (nrow(R) + 1) / 2
  key <- abs(R - middle) + 0.25 * (R > middle)
  out <- apply(key, 2, rank)
  dim(out) <- dim(R)
  out
}

# The ordering of every column with ties broken by a random key, and the tie groups of the sorted
# values (the same for every column, as every column holds the same multiset).
ordered_members <- function(R) {
  n <- nrow(R)
  sorted <- sort(R[, 1])
  tied <- anyDuplicated(sorted) > 0
  key <- if (tied) R + 0.4 * matrix(stats::runif(length(R)), n) else R
  order_pos <- apply(key, 2, order)
  group <- cumsum(c(TRUE, diff(sorted) != 0))
  list(order = order_pos, first = match(group, group),
       last = length(group) + 1 - match(group, rev(group)), n = n)
}

# xi_M of the pairs (x[t], y[t + k]) for every lag k in `lags`, every M in 1..max_m and every
# member: an array [lag, M, member]. `ox` and `oy` come from ordered_members() of the leading and
# the lagged series (the same object for autocorrelation).
lagged_xi <- function(ox, oy, lags, max_m) {
  n <- ox$n
  n_members <- ncol(ox$order)
  column <- rep(seq_len(n_members), each = n)
  out <- array(NA_real_, c(length(lags), max_m, n_members))
  for (li in seq_along(lags)) {
    k <- lags[li]
    pairs <- n - k
    # Rank counts of the lagged values y[t + k], t = 1..pairs, among themselves, walked in each
    # column's sorted order: r = #{y <= y_i} at the end of a tie group, #{y < y_i} before its start.
    in_y <- oy$order > k
    counted <- cumsum(as.vector(in_y))
    counted <- counted - rep(c(0, counted[n * seq_len(n_members - 1)]), each = n)
    counted <- matrix(counted, n)
    at_most <- counted[cbind(oy$last, column)]
    below <- counted[cbind(pmax(oy$first - 1, 1), column)] * (oy$first > 1)
    l <- pairs - below
    tie_spread <- colSums(matrix(ifelse(in_y, l * (pairs - l), 0), n))
    rank_at_time <- matrix(0, n, n_members)
    rank_at_time[cbind(as.vector(oy$order), column)] <- at_most
    x_sequence <- matrix(ox$order[ox$order <= pairs], pairs)
    r <- matrix(rank_at_time[cbind(as.vector(x_sequence) + k, rep(seq_len(n_members),
                                                                  each = pairs))], pairs)
    s <- vapply(seq_len(max_m), function(m) {
      colSums(abs(r[(m + 1):pairs, , drop = FALSE] - r[1:(pairs - m), , drop = FALSE]))
    }, numeric(n_members))
    s <- matrix(s, n_members)
    expected <- outer(2 * tie_spread / (pairs * (pairs - 1)), cumsum(pairs - seq_len(max_m)))
    out[li, , ] <- t(1 - t(apply(s, 1, cumsum)) / expected)
  }
  out
}

# Family-wise Monte Carlo p-values of every member against all others, from its maximum over lags.
member_p_values <- function(maxima) {
  pool <- length(maxima)
  (pool - rank(maxima, ties.method = "min") + 1) / pool
}

# Global p-value from the per-family maxima (a members x families matrix, data in row 1).
global_p_value <- function(maxima) {
  p <- apply(maxima, 2, member_p_values)
  smallest <- apply(p, 1, min)
  mean(smallest <= smallest[1])
}

# Every test of one analysis: for each M in `ms`, each window in `windows` (largest lags) and each
# way of summarising a family over its lags in `statistics` ("max", the largest xi; "sum", the sum
# of the xi values; "max+sum", the values' largest xi and the magnitudes' sum), the family-wise
# p-value of the values, of the magnitudes, and the global p-value. `lags` are the lags whose xi is computed (1..max for autocorrelation, 0..max for
# cross-correlation); a window keeps the lags <= its size.
tests_from_ranks <- function(values, magnitudes, lags, ms, windows, statistics = "max") {
  max_m <- max(ms)
  xi_values <- values(max_m)
  xi_magnitudes <- magnitudes(max_m)
  rows <- list()
  for (statistic in statistics) {
    per_family <- switch(statistic, max = c(max, max), sum = c(sum, sum), "max+sum" = c(max, sum))
    for (m in ms) {
      for (w in windows) {
        keep <- lags <= w
        maxima <- cbind(apply(xi_values[keep, m, , drop = FALSE], 3, per_family[[1]]),
                        apply(xi_magnitudes[keep, m, , drop = FALSE], 3, per_family[[2]]))
        rows[[length(rows) + 1]] <- data.frame(
          statistic = statistic, M = m, window = w, p_values = member_p_values(maxima[, 1])[1],
          p_magnitudes = member_p_values(maxima[, 2])[1], p_global = global_p_value(maxima))
      }
    }
  }
  do.call(rbind, rows)
}

auto_tests <- function(R, ms, windows, statistics = "max") {
  lags <- seq_len(max(windows))
  ov <- ordered_members(R)
  om <- ordered_members(magnitude_ranks(R))
  tests_from_ranks(function(max_m) lagged_xi(ov, ov, lags, max_m),
                   function(max_m) lagged_xi(om, om, lags, max_m), lags, ms, windows, statistics)
}

# Cross analysis in both lead directions, lags 0..max(windows): (x[t], y[t + k]) and
# (y[t], x[t + k]) in one family per scale.
cross_tests <- function(Rx, Ry, ms, windows) {
  lags <- 0:max(windows)
  both <- function(ox, oy) {
    function(max_m) {
      a <- lagged_xi(ox, oy, lags, max_m)
      b <- lagged_xi(oy, ox, lags, max_m)
      out <- array(NA_real_, c(2 * length(lags), dim(a)[2:3]))
      out[seq_along(lags), , ] <- a
      out[length(lags) + seq_along(lags), , ] <- b
      out
    }
  }
  vx <- ordered_members(Rx)
  vy <- ordered_members(Ry)
  mx <- ordered_members(magnitude_ranks(Rx))
  my <- ordered_members(magnitude_ranks(Ry))
  tests_from_ranks(both(vx, vy), both(mx, my), c(lags, lags), ms, windows)
}

# The stretch x[a..b] of at least `share` of the series whose ends mismatch least in value and in
# slope (TISEAN's endtoend criterion; on normal scores, whose variance is the same for every
# series, so no scaling is needed). With several series in columns, their mismatches add up.
end_matched_range <- function(x, share) {
  x <- as.matrix(x)
  n <- nrow(x)
  len <- ceiling(share * n)
  best <- c(1, n)
  best_cost <- Inf
  for (a in seq_len(n - len + 1)) {
    b <- (a + len - 1):n
    cost <- 0
    for (j in seq_len(ncol(x))) {
      v <- x[, j]
      cost <- cost + (v[a] - v[b])^2 + (v[a + 1] - v[a] - (v[b] - v[b - 1]))^2
    }
    i <- which.min(cost)
    if (cost[i] < best_cost) {
      best_cost <- cost[i]
      best <- c(a, b[i])
    }
  }
  best
}

end_matched <- function(x, share) {
  if (is.null(share) || share >= 1) return(x)
  r <- end_matched_range(normal_scores(x), share)
  x[r[1]:r[2]]
}

# The common stretch of two series whose summed end mismatches are least.
end_matched_pair <- function(x, y, share) {
  if (is.null(share) || share >= 1) return(list(x = x, y = y))
  r <- end_matched_range(cbind(normal_scores(x), normal_scores(y)), share)
  list(x = x[r[1]:r[2]], y = y[r[1]:r[2]])
}

# The surrogate test of serial dependence: IAAFT surrogates of the (end-matched) series.
prototype_acf <- function(x, ms, windows, n_surr = 99, end_share = NULL, statistics = "max") {
  auto_tests(surrogate_ranks(end_matched(x, end_share), n_surr), ms, windows, statistics)
}

# The residual null: AR residuals against their own permutations.
ar_residuals <- function(x) {
  fit <- stats::ar(x, aic = TRUE)
  r <- as.numeric(fit$resid)
  r[!is.na(r)]
}

prototype_residual_acf <- function(x, ms, windows, n_perm = 99, statistics = "max") {
  auto_tests(permutation_ranks(ar_residuals(x), n_perm), ms, windows, statistics)
}

# Cross test against surrogates drawn independently for each series.
prototype_ccf <- function(x, y, ms, windows, n_surr = 99, end_share = NULL) {
  s <- end_matched_pair(x, y, end_share)
  cross_tests(surrogate_ranks(s$x, n_surr), surrogate_ranks(s$y, n_surr), ms, windows)
}
