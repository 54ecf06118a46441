# The analyses report Chatterjee's xi, the number xi_cor() gives for the same stretches, and test
# the boosted statistics of several neighbour counts in one global test.

test_that("the reported xi is xi_cor() of the lag's stretches, ties in the follower included", {
  set.seed(90)
  x <- as.numeric(stats::arima.sim(list(ar = 0.5), 120))
  y <- round(x^2 + stats::rnorm(120), 0)
  a <- xi_acf(x, max_lag = 4, n_surr = 0, end_match = FALSE)
  n <- length(x)
  for (k in 1:4) {
    expect_identical(a$xi[[k, "values"]], xi_cor(x[1:(n - k)], x[(1 + k):n]), label = k)
  }
  cc <- xi_ccf(x, y, max_lag = 3, n_surr = 0, bidirectional = FALSE, end_match = FALSE)
  for (k in 0:3) {
    expect_identical(cc$xi[[k + 1, 1, "values"]], xi_cor(x[1:(n - k)], y[(1 + k):n]), label = k)
  }
  m <- xi_matrix(cbind(a = x, b = -x^3), max_lag = 2, n_surr = 0, end_match = FALSE)
  expect_identical(m$xi[["a", "b", "2", "values"]], xi_cor(x[1:(n - 2)], -x[3:n]^3))
})

test_that("a series that is a function of its past reads about 1 at every length", {
  cases <- list(alternating = rep(0:1, 150), three_cycle = rep(c(2, 0, 1), 20),
                sine = sin(20 * seq(0, 1, length.out = 300)))
  for (name in names(cases)) {
    a <- xi_acf(cases[[name]], max_lag = 2, n_surr = 0, end_match = FALSE)
    expect_gt(a$xi[[1, "values"]], 0.9)
  }
  expect_gt(xi_acf(rep(0:1, 150), max_lag = 2, n_surr = 0)$xi[[1, "values"]], 0.98)
})

test_that("every tested count is a family of the global test, the reported xi is not", {
  set.seed(91)
  a <- xi_acf(stats::rnorm(200), max_lag = 3, n_surr = 19)
  expect_identical(a$settings$neighbours, list(values = c(5L, 20L), magnitudes = 20L))
  windows <- c("squared normal scores summed over lags 1 to 10",
               "BDS correlation integral, m = 2, radius 1",
               "time reversal, largest skewness of changes over lags 1 to 5")
  expect_identical(a$tests$name, c("values, M = 5", "values, M = 20", "magnitudes, M = 20",
                                   "magnitudes summed over lags, M = 20", windows))
  expect_identical(colnames(a$null$max), a$tests$name)
  expect_identical(dimnames(a$statistics)$neighbours, c("1", "5", "20"))
  expect_identical(a$statistics[, "1", ], a$xi, ignore_attr = TRUE)
  expect_identical(a$p_global, min(a$tests$p_adjusted))
  one <- xi_acf(stats::rnorm(200), max_lag = 3, n_surr = 19, neighbours = 7, magnitudes = FALSE,
                portmanteau = FALSE)
  expect_identical(one$settings$neighbours, list(values = 7L))
  expect_identical(one$tests$name, "values, M = 7")
})

test_that("neighbour counts are capped at the stretch by default and refused beyond it", {
  short <- xi_acf(stats::rnorm(20), max_lag = 18, n_surr = 0, end_match = FALSE)
  expect_identical(short$settings$neighbours, list(values = 1L, magnitudes = 1L))
  expect_false(anyNA(short$xi[1:17, "values"]))
  refused <- list(
    list(quote(xi_acf(stats::rnorm(50), neighbours = 44, end_match = FALSE)),
         "at most 43 \\(two less than the 45 pairs"),
    list(quote(xi_ccf(stats::rnorm(30), stats::rnorm(30), neighbours = 30)), "`neighbours`"),
    list(quote(xi_acf(stats::rnorm(50), neighbours = c(3, 3))), "different whole numbers"),
    list(quote(xi_matrix(matrix(stats::rnorm(60), 30), neighbours = 0)), "from 1 to 1024")
  )
  for (case in refused) {
    expect_error(eval(case[[1]]), case[[2]])
  }
})
