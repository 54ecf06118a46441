# What the print and summary methods show, pinned as snapshots. Every argument that shapes the
# output is given explicitly, so that a change of a default moves none of them; a change of the
# statistics, of the global test or of the draws shows up here as a changed number.
testthat::local_edition(3)

test_that("xi_acf prints its surrogate and residual tests", {
  set.seed(11)
  surrogates <- xi_acf(log(lynx), max_lag = 5, n_surr = 19, max_iter = 100, null = "surrogates",
                       neighbours = 5, ties = "chatterjee", magnitudes = TRUE)
  set.seed(11)
  residuals <- xi_acf(log(lynx), max_lag = 5, n_surr = 19, null = "residuals", neighbours = 5,
                      ties = "chatterjee", magnitudes = TRUE)
  expect_snapshot({
    surrogates
    summary(surrogates)
    residuals
    summary(residuals)
  })
})

test_that("xi_ccf prints two time series over their common window", {
  men <- window(mdeaths, 1974, c(1978, 12))
  women <- window(fdeaths, 1975, c(1979, 12))
  set.seed(12)
  cc <- xi_ccf(men, women, max_lag = 3, n_surr = 19, max_iter = 100, neighbours = 5,
               ties = "chatterjee", magnitudes = TRUE)
  expect_snapshot({
    cc
    summary(cc)
  })
})

test_that("xi_matrix prints the declared cross pairs and its summary", {
  returns <- diff(log(EuStockMarkets[1:200, ]))
  set.seed(13)
  m <- xi_matrix(returns, max_lag = 2, n_surr = 19, max_iter = 100, neighbours = 5,
                 ties = "chatterjee", magnitudes = TRUE)
  expect_snapshot({
    m
    summary(m)
  })
})

test_that("a constant y and a heavily tied series are reported in words", {
  set.seed(14)
  tied <- as.numeric(arima.sim(list(ar = 0.5), 40) > 0)
  expect_snapshot({
    xi_cor(1:10, rep(2, 10))
    xi_cor(cbind(rising = 1:10, constant = 2))
    invisible(xi_acf(tied, max_lag = 2, n_surr = 19, neighbours = 5, magnitudes = TRUE,
                     null = "surrogates"))
  })
})

test_that("the latent-Gaussian null is named in print, alone and beside IAAFT", {
  set.seed(15)
  z <- as.numeric(arima.sim(list(ar = 0.7), 60))
  binary <- as.numeric(z > 0)
  expect_snapshot({
    xi_acf(binary, max_lag = 3, n_surr = 19, neighbours = 5)
    xi_ccf(binary, z, max_lag = 1, n_surr = 19, neighbours = 5)
  })
})

test_that("results of constant series print their NA statistics and say which series is constant", {
  flat <- rep(1, 50)
  set.seed(15)
  other <- rnorm(50)
  suppressWarnings({
    acf_flat <- xi_acf(flat, max_lag = 2, n_surr = 19, neighbours = 5, magnitudes = TRUE)
    residuals_flat <- xi_acf(flat, max_lag = 2, n_surr = 19, null = "residuals", neighbours = 5,
                             magnitudes = TRUE)
    ccf_flat <- xi_ccf(flat, rep(2, 50), max_lag = 1, n_surr = 19, neighbours = 5,
                       magnitudes = TRUE)
    matrix_flat <- xi_matrix(cbind(flat, other), max_lag = 1, n_surr = 19, neighbours = 5,
                             magnitudes = TRUE)
  })
  expect_snapshot({
    acf_flat
    summary(acf_flat)
    summary(residuals_flat)
    ccf_flat
    summary(ccf_flat)
    summary(matrix_flat)
  })
})
