# The surrogate scale changes the null distributions only: xi is rank based and normal scores keep
# the order and the ties of the values, so the empirical statistics must be bit-identical, draws
# for ties included, to those of the data itself.

skewed_with_ties <- function(n) {
  e <- stats::arima.sim(list(ar = 0.6), n)
  round(exp(2 * as.numeric(e)), 1)
}

test_that("normal scores keep order and ties", {
  x <- c(3, -0, 0, 10, 3, -Inf, 2.5, Inf)
  z <- morva:::normal_scores(x)
  expect_identical(rank(z), rank(x))
  expect_true(all(is.finite(z)))
  expect_identical(z[2], z[3])
})

test_that("the native ranks and distinct counts are R's rank() and unique() on tie-heavy series", {
  set.seed(33)
  for (case in 1:40) {
    n <- sample(c(0:3, 10, 100, 5000), 1)
    x <- round(stats::runif(n, -3, 3), sample(0:2, 1)) * sample(c(-1, 1), n, replace = TRUE)
    x[stats::runif(n) < 0.05] <- sample(c(-Inf, Inf, 0, -0), 1)
    expect_identical(morva:::average_ranks_cpp(x), rank(x, ties.method = "average"))
    expect_identical(morva:::distinct_count_cpp(x), as.double(length(unique(x))))
  }
  expect_identical(morva:::average_ranks_cpp(c(2L, 1L, 2L)), c(2.5, 1, 2.5))
  expect_identical(morva:::normal_scores(c(a = 2, b = 1, c = NA)),
                   c(a = stats::qnorm(2 / 3), b = stats::qnorm(1 / 3), c = NA))
})

test_that("the analyses give the data's own statistics on both scales, with different nulls", {
  set.seed(30)
  x <- skewed_with_ties(150)
  expect_lt(length(unique(x)), length(x))
  y <- round(x^2 + stats::rexp(150), 0)
  items <- cbind(1, 1, 1:5)
  set.seed(31)
  direct <- lagged_statistics_oracle(matrix(x), items, "chatterjee", 5, TRUE)
  after_direct <- .Random.seed
  both <- function(f) {
    lapply(c("normal_scores", "data"), function(scale) run_from_seed(31, f(scale)))
  }
  acf <- both(function(scale) {
    xi_acf(x, max_lag = 5, n_surr = 9, surrogate_scale = scale, end_match = FALSE, neighbours = 5)
  })
  expect_identical(as.vector(acf[[1]]$value$statistics[, "5", ]), direct)
  expect_identical(acf[[2]]$value$xi, acf[[1]]$value$xi)
  expect_identical(run_from_seed(31, xi_acf(x, max_lag = 5, n_surr = 0, end_match = FALSE,
                                            neighbours = 5))$seed, after_direct)
  expect_false(isTRUE(all.equal(acf[[1]]$value$null, acf[[2]]$value$null)))
  cc <- both(function(scale) xi_ccf(x, y, max_lag = 3, n_surr = 9, surrogate_scale = scale))
  expect_identical(cc[[1]]$value$xi, cc[[2]]$value$xi)
  expect_false(isTRUE(all.equal(cc[[1]]$value$null$max, cc[[2]]$value$null$max)))
  m <- both(function(scale) {
    xi_matrix(cbind(x, y, z = -x), max_lag = 2, n_surr = 9, surrogate_scale = scale)
  })
  expect_identical(m[[1]]$value$xi, m[[2]]$value$xi)
  expect_false(isTRUE(all.equal(m[[1]]$value$null$max, m[[2]]$value$null$max)))
})

test_that("infinite values can be analysed on normal scores", {
  set.seed(34)
  x <- c(stats::rnorm(40), Inf, -Inf)
  a <- xi_acf(x, max_lag = 3, n_surr = 9, end_match = FALSE, neighbours = 5)
  expect_true(all(is.finite(a$null$pointwise)))
  n <- length(x)
  expect_identical(a$statistics[[2, "5", "values"]],
                   morva:::xi_statistic_cpp(x[1:(n - 2)], x[3:n], "chatterjee", 5L))
  expect_identical(a$xi[[2, "values"]],
                   morva:::xi_statistic_cpp(x[1:(n - 2)], x[3:n], "chatterjee", 1L))
})
