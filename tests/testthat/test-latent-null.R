# The latent-Gaussian null through the R face: when it is the default, what it draws, and that the
# thread count changes nothing.

coarse_and_smooth <- function(n) {
  z <- as.numeric(stats::arima.sim(list(ar = 0.6), n))
  list(binary = as.numeric(z > 0), counts = stats::qpois(stats::pnorm(z / stats::sd(z)), 2),
       smooth = z)
}

test_that("series with fewer than 10 distinct values get the latent null by default, without warning", {
  set.seed(70)
  s <- coarse_and_smooth(120)
  nine <- rep(1:9, length.out = 120)
  for (case in list(list(s$binary, "latent"), list(nine, "latent"), list(rep(1:10, 12), "surrogates"),
                    list(s$smooth, "surrogates"))) {
    expect_no_warning(a <- xi_acf(case[[1]], max_lag = 2, n_surr = 3))
    expect_identical(a$settings$null, case[[2]])
  }
  expect_no_warning(cc <- xi_ccf(s$binary, s$smooth, max_lag = 1, n_surr = 3))
  expect_identical(cc$settings$null_kind, c("latent", "independent"))
  m <- xi_matrix(cbind(a = s$smooth, b = s$binary, c = s$counts), max_lag = 1, n_surr = 3)
  expect_identical(m$settings$null_kind, c("independent", "latent", "latent"))
  # Explicit choices stand: IAAFT on the coarse series (with the warning), latent on the smooth one.
  expect_warning(xi_acf(s$binary, max_lag = 2, n_surr = 3, null = "surrogates"), "distinct values")
  expect_identical(xi_ccf(s$binary, s$smooth, max_lag = 1, n_surr = 3, null = "latent")$settings$null_kind,
                   c("latent", "latent"))
  expect_warning(m <- xi_matrix(cbind(s$binary, s$smooth), max_lag = 1, n_surr = 3,
                                null = "shared_phases"), "distinct values")
  expect_identical(m$settings$null_kind, "shared_phases")
  expect_error(xi_acf(stats::rnorm(600), null = "latent"), "at most 500 distinct values .*, not 600")
})

test_that("each latent surrogate draws n %/% 2 phases, and the same seed gives the same result", {
  set.seed(71)
  x <- stats::rnorm(81) # no ties: the statistics draw nothing, so only the surrogates do
  got <- run_from_seed(72, xi_acf(x, max_lag = 2, n_surr = 5, null = "latent", end_match = FALSE))
  expect_identical(got$seed, seed_after(72, 5 * 40))
  again <- run_from_seed(72, xi_acf(x, max_lag = 2, n_surr = 5, null = "latent", end_match = FALSE))
  expect_identical(again$value$null, got$value$null)
})

test_that("results and the random stream do not depend on the thread count", {
  set.seed(73)
  s <- coarse_and_smooth(100)
  X <- cbind(a = s$smooth, b = s$counts, c = stats::rnorm(100))
  for (run in list(
    function() xi_acf(s$smooth, max_lag = 3, n_surr = 12, null = "latent"),
    function() xi_acf(s$binary, max_lag = 3, n_surr = 12),
    function() xi_matrix(X, max_lag = 1, n_surr = 12, null = "latent")
  )) {
    old <- options(morva.threads = 1)
    one <- run_from_seed(74, run())
    options(morva.threads = 2)
    two <- run_from_seed(74, run())
    options(old)
    expect_identical(two$value$null, one$value$null)
    expect_identical(two$seed, one$seed)
  }
})
