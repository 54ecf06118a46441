# Checks the vectorised prototype (bench/studies/prototype.R) against a direct reading of boosted xi, pair
# by pair, and its M = 1 case against morva's xi_cor(), on series with and without ties.
#
#   R_LIBS=<library with morva> Rscript bench/studies/prototype-check.R
source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))),
                 "prototype.R"))

# Boosted xi of y on x, the ties in x broken by the given order key.
direct_xi <- function(x, y, m, tie_key) {
  n <- length(x)
  r <- vapply(y, function(v) sum(y <= v), numeric(1))
  l <- vapply(y, function(v) sum(y >= v), numeric(1))
  r <- r[order(x, tie_key)]
  s <- sum(vapply(seq_len(m), function(j) sum(abs(r[(j + 1):n] - r[1:(n - j)])), numeric(1)))
  1 - s / (2 * sum(l * (n - l)) / (n * (n - 1)) * sum(n - seq_len(m)))
}

check_series <- function(label, x, lags, max_m) {
  R <- cbind(rank(x), rank(x[sample.int(length(x))]))
  set.seed(7)
  o <- ordered_members(R)
  set.seed(7)
  key <- if (anyDuplicated(x)) 0.4 * matrix(stats::runif(length(R)), nrow(R)) else 0 * R
  fast <- lagged_xi(o, o, lags, max_m)
  worst <- 0
  for (member in 1:2) {
    v <- R[, member]
    for (li in seq_along(lags)) {
      k <- lags[li]
      t <- seq_len(length(v) - k)
      for (m in seq_len(max_m)) {
        d <- direct_xi(v[t], v[t + k], m, key[t, member])
        worst <- max(worst, abs(d - fast[li, m, member]))
      }
      if (!anyDuplicated(x)) {
        worst <- max(worst, abs(xi_cor(v[t], v[t + k]) - fast[li, 1, member]))
      }
    }
  }
  cat(sprintf("%-34s largest difference %.2e\n", label, worst))
  worst < 1e-12
}

set.seed(1)
e <- as.numeric(stats::arima.sim(list(ar = 0.6), 120))
ok <- c(
  check_series("continuous AR(1)", e, 1:6, 7),
  check_series("AR(1) cut into 3 levels", cut(e, quantile(e, 0:3 / 3), include.lowest = TRUE,
                                              labels = FALSE), c(1, 3, 9), 5),
  check_series("Poisson(2) counts", stats::rpois(90, 2), 1:4, 4)
)

# The magnitudes keep the values' ties and create none.
set.seed(2)
for (x in list(rnorm(101), rnorm(100), stats::rpois(80, 2))) {
  r <- rank(x)
  mag <- magnitude_ranks(cbind(r))[, 1]
  ok <- c(ok, length(unique(mag)) == length(unique(r)),
          all(mag == rank(abs(r - (length(r) + 1) / 2) + 0.25 * (r > (length(r) + 1) / 2))))
}

# The global p-value by its definition, member by member.
set.seed(3)
maxima <- matrix(round(runif(40), 1), 20)
direct_global <- function(maxima) {
  pool <- nrow(maxima)
  p <- sapply(seq_len(ncol(maxima)), function(f) {
    sapply(seq_len(pool), function(i) (1 + sum(maxima[-i, f] >= maxima[i, f])) / pool)
  })
  P <- apply(p, 1, min)
  sum(P <= P[1]) / pool
}
ok <- c(ok, global_p_value(maxima) == direct_global(maxima))
cat(if (all(ok)) "all checks passed\n" else "FAILED\n")
quit(status = if (all(ok)) 0 else 1)
