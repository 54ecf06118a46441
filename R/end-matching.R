# The stretch of a series whose ends match best.
#
# A Fourier surrogate treats its series as periodic, so a series whose last values do not continue
# into its first ones is seen with a jump that the data do not have; its surrogates then carry
# spurious high-frequency power, and on strongly periodic series (an AR(2) with complex roots) the
# test rejects too often. The usual remedy (as TISEAN's endtoend) is to analyse the stretch
# x[a..b] whose ends match best in value and in slope, cutting at most a small share of the series
# at either end.

# The mismatch of the stretch a..b of every column of X, each column measured in its own variance:
# (x_b - x_a)^2 plus ((x_b - x_{b-1}) - (x_{a+1} - x_a))^2; NA where one of those values is
# missing.
end_mismatch <- function(X, a, b) {
  total <- 0
  for (j in seq_len(ncol(X))) {
    x <- X[, j]
    scale <- stats::var(x, na.rm = TRUE)
    if (!is.finite(scale) || scale == 0) next
    jump <- (x[b] - x[a])^2
    slope <- ((x[b] - x[b - 1]) - (x[a + 1] - x[a]))^2
    total <- total + (jump + slope) / scale
  }
  total
}

# Whether each length is 7-smooth (a product of 2, 3, 5 and 7 only), the stretch lengths end
# matching chooses among: FFTW transforms them directly. (The padded lengths of the chirp-z
# transform are another matter: fast_length() in src/surrogates/spectral_plan.h.)
seven_smooth <- function(len) {
  for (p in c(2, 3, 5, 7)) {
    repeat {
      divisible <- len %% p == 0 & len > 1
      if (!any(divisible)) break
      len[divisible] <- len[divisible] / p
    }
  }
  len == 1
}

# The rows an analysis uses: the best-matching stretch when end_match is TRUE, else all of them;
# refused when they are too few for max_lag. `arg` names the series in the message.
analysed_rows <- function(X, end_match, max_lag, arg, call) {
  rows <- if (end_match) end_matched_rows(X) else seq_len(NROW(X))
  check_long_enough(length(rows), max_lag, paste0("the end-matched stretch of `", arg, "`"), call)
  rows
}

# The rows a..b to analyse: among the stretches of at least `keep` (a share) of the n rows whose
# length has only the prime factors 2, 3, 5 and 7 (so that the surrogates' transforms stay fast),
# cutting at most `tries` rows at either end, the one whose ends match best. All rows when the
# series is too short to cut.
end_matched_rows <- function(X, keep = 0.9, tries = 300) {
  X <- as.matrix(X)
  n <- nrow(X)
  cut <- min(floor((1 - keep) * n), tries)
  if (cut < 1 || n < 8) return(seq_len(n))
  # The candidates in the order of expand.grid(a, b) (a varying fastest), which decides among
  # equal mismatches; the lengths, a few hundred, are tested once each.
  a <- rep(seq_len(cut + 1), times = cut + 1)
  b <- rep(n - seq_len(cut + 1) + 1, each = cut + 1)
  lengths <- seq(n - 2 * cut, n)
  usable <- lengths[lengths >= ceiling(keep * n) & seven_smooth(lengths)]
  keep_pair <- (b - a + 1) %in% usable
  a <- a[keep_pair]
  b <- b[keep_pair]
  if (length(a) == 0) return(seq_len(n))
  mismatch <- end_mismatch(X, a, b)
  if (all(is.na(mismatch))) return(seq_len(n))
  best <- which.min(mismatch + 1e-12 * (a - 1 + n - b))
  seq(a[best], b[best])
}
