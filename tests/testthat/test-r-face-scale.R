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

test_that("xi_acf gives the data's own xi values on both scales, with different nulls", {
  set.seed(30)
  x <- skewed_with_ties(150)
  expect_lt(length(unique(x)), length(x))
  n <- length(x)
  set.seed(31)
  direct <- vapply(1:5, function(k) xi_cor(x[1:(n - k)], x[(k + 1):n]), numeric(1))
  after_direct <- .Random.seed
  set.seed(31)
  on_scores <- xi_acf(x, max_lag = 5, n_surr = 0)
  expect_identical(.Random.seed, after_direct)
  set.seed(31)
  scores <- xi_acf(x, max_lag = 5, n_surr = 9)
  set.seed(31)
  data <- xi_acf(x, max_lag = 5, n_surr = 9, surrogate_scale = "data")
  expect_identical(on_scores$xi, direct)
  expect_identical(scores$xi, direct)
  expect_identical(data$xi, direct)
  expect_false(isTRUE(all.equal(scores$null$pointwise, data$null$pointwise)))
  expect_identical(c(scores$settings$surrogate_scale, data$settings$surrogate_scale),
                   c("normal_scores", "data"))
})

test_that("xi_ccf and xi_matrix give the data's own xi values on both scales", {
  set.seed(32)
  x <- skewed_with_ties(120)
  y <- round(x^2 + stats::rexp(120), 0)
  both <- function(f) {
    set.seed(33)
    a <- f("normal_scores")
    set.seed(33)
    b <- f("data")
    list(a, b)
  }
  cc <- both(function(s) xi_ccf(x, y, max_lag = 3, n_surr = 9, surrogate_scale = s))
  expect_identical(cc[[1]]$xi, cc[[2]]$xi)
  expect_false(isTRUE(all.equal(cc[[1]]$null, cc[[2]]$null)))
  set.seed(33)
  expect_identical(unname(cc[[1]]$xi[, 1]),
                   vapply(0:3, function(k) {
                     first <- xi_cor(x[1:(120 - k)], y[(k + 1):120])
                     xi_cor(y[1:(120 - k)], x[(k + 1):120])
                     first
                   }, numeric(1)))
  m <- both(function(s) xi_matrix(cbind(x, y, z = -x), max_lag = 2, n_surr = 9,
                                  surrogate_scale = s))
  expect_identical(m[[1]]$xi, m[[2]]$xi)
  expect_false(isTRUE(all.equal(m[[1]]$null, m[[2]]$null)))
})

test_that("infinite values can be analysed on normal scores", {
  set.seed(34)
  x <- c(stats::rnorm(40), Inf, -Inf)
  a <- xi_acf(x, max_lag = 3, n_surr = 9)
  expect_true(all(is.finite(a$null$pointwise)))
  n <- length(x)
  expect_identical(a$xi[2], xi_cor(x[1:(n - 2)], x[3:n]))
})
