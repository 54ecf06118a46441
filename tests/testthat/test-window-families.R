# The families over windows of lags: their statistics on the data and on every surrogate against
# a plain R reading, their place in the global test, and portmanteau = FALSE.

scores_oracle <- function(v) stats::qnorm(rank(v, ties.method = "average") / (length(v) + 1))

squares_oracle <- function(lead, follow, lags = 1:10) {
  a <- scores_oracle(lead)^2
  b <- scores_oracle(follow)^2
  a <- a - mean(a)
  b <- b - mean(b)
  n <- length(a)
  sum(vapply(lags, function(k) sum(a[1:(n - k)] * b[(k + 1):n]), 0)) / sqrt(sum(a^2) * sum(b^2))
}

bds_oracle <- function(v) {
  z <- scores_oracle(v)
  n <- length(z)
  close <- abs(outer(z, z, "-")) < 1
  share <- function(m) mean(m[upper.tri(m)])
  c1 <- share(close[2:n, 2:n])
  share(close[2:n, 2:n] & close[1:(n - 1), 1:(n - 1)]) - c1^2
}

reversal_oracle <- function(v) {
  z <- scores_oracle(v)
  n <- length(z)
  max(vapply(1:5, function(k) {
    d <- z[(k + 1):n] - z[1:(n - k)]
    d <- d - mean(d)
    abs(mean(d^3)) / mean(d^2)^1.5
  }, 0))
}

test_that("xi_acf's window statistics are those of the data and of each of its surrogates", {
  set.seed(31)
  series <- list(untied = as.numeric(stats::arima.sim(list(ar = 0.5), 150)),
                 tied = round(as.numeric(stats::arima.sim(list(ar = 0.5), 150)), 1))
  for (name in names(series)) {
    x <- series[[name]]
    set.seed(5)
    a <- xi_acf(x, n_surr = 9)
    v <- x[a$settings$rows]
    expect_equal(a$windows$statistic, c(squares_oracle(v, v), bds_oracle(v), reversal_oracle(v)),
                 tolerance = 1e-12, label = name)
    # Without ties nothing is drawn between the surrogates, which are then iaaft()'s of the rows
    # analysed, on normal scores, from the same seed.
    if (name == "tied") next
    set.seed(5)
    S <- iaaft(morva:::on_surrogate_scale(matrix(v), "normal_scores")[, 1], 9)
    on_surrogates <- cbind(apply(S, 2, function(s) squares_oracle(s, s)), apply(S, 2, bds_oracle),
                           apply(S, 2, reversal_oracle))
    expect_equal(unname(a$null$max[, a$tests$family %in% c("squares", "bds", "reversal")]),
                 unname(on_surrogates), tolerance = 1e-12, label = name)
  }
})

test_that("xi_ccf's squares are the cross-correlations of each direction summed over 10 lags", {
  set.seed(32)
  x <- stats::rnorm(120)
  y <- c(0, x[-120]^2) * stats::rnorm(120)
  cc <- xi_ccf(x, y, n_surr = 0)
  rows <- cc$settings$rows
  expect_identical(cc$windows$lead, c("x", "y"))
  expect_equal(cc$windows$statistic,
               c(squares_oracle(x[rows], y[rows]), squares_oracle(y[rows], x[rows])),
               tolerance = 1e-12)
  m <- xi_matrix(cbind(x = x, y = y, w = stats::rnorm(120)), n_surr = 0)
  expect_identical(paste(m$windows$lead, m$windows$follow),
                   c("x y", "x w", "y x", "y w", "w x", "w y"))
})

test_that("portmanteau = FALSE draws the same surrogates and tests the xi families alone", {
  set.seed(33)
  x <- as.numeric(stats::arima.sim(list(ar = 0.6), 200))
  with_windows <- run_from_seed(7, xi_acf(x, n_surr = 19))
  alone <- run_from_seed(7, xi_acf(x, n_surr = 19, portmanteau = FALSE))
  expect_identical(with_windows$seed, alone$seed)
  a <- with_windows$value
  b <- alone$value
  expect_null(b$windows)
  expect_false(any(c("squares", "bds", "reversal") %in% b$tests$family))
  expect_identical(a$statistics, b$statistics)
  kept <- a$tests$family %in% c("values", "magnitudes")
  expect_identical(morva:::test_families(as.list(a$tests$largest[kept]),
                                         lapply(which(kept), function(f) a$null$max[, f]),
                                         0.05)$p_global, b$p_global)
  expect_identical(a$p_global, min(a$tests$p_adjusted))
  # The residual null tests the xi families alone, whatever portmanteau says.
  residual <- xi_acf(x, n_surr = 19, null = "residuals")
  expect_null(residual$windows)
  expect_identical(residual$tests$family, c("values", "values", "magnitudes", "magnitudes"))
  set.seed(1)
  expect_error(xi_acf(x, portmanteau = NA), "`portmanteau`")
  expect_identical(.Random.seed, seed_after(1, 0))
})
