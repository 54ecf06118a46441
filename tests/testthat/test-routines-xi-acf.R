acf_routine <- function(x, max_lag, n_surr, max_iter) {
  .Call("_morva_compute_xi_acf_maxstat_cpp", x, max_lag, n_surr, max_iter, PACKAGE = "morva")
}

# The analysis spelled out with the two building blocks R can reach: xi of every lag pair, and one
# batch of a single surrogate per surrogate. Both draw what the analysis draws, in the same order.
# Each maximum is that of its surrogate's column of pointwise values and -1.
acf_composition <- function(x, max_lag, n_surr, max_iter) {
  n <- length(x)
  lagged_xi <- function(v) {
    vapply(seq_len(max_lag), function(k) xi_routine(v[1:(n - k)], v[(1 + k):n]), 0)
  }
  empirical <- lagged_xi(x)
  pointwise <- matrix(0, max_lag, n_surr)
  for (s in seq_len(n_surr)) {
    surrogate <- .Call("_morva_surrogate_iaaft_cpp", x, 1L, max_iter, PACKAGE = "morva")
    pointwise[, s] <- lagged_xi(surrogate[, 1])
  }
  list(
    xi_empirical = matrix(empirical, ncol = 1),
    max_statistic_dist = matrix(vapply(seq_len(n_surr), function(s) max(-1, pointwise[, s]), 0)),
    pointwise_dist = pointwise
  )
}

test_that("the acf equals its plain composition on tie-heavy series: values, maxima, draws", {
  set.seed(20261217)
  for (i in 1:40) {
    n <- sample(c(3:12, 40), 1)
    x <- tie_heavy(n)
    x[!is.finite(x)] <- 2
    max_lag <- sample(0:min(n - 2, 5), 1)
    n_surr <- sample(0:3, 1)
    max_iter <- sample(c(-1L, 0L, 1L, 5L, 50L), 1)
    seed <- sample.int(1e6, 1)
    got <- run_from_seed(seed, acf_routine(x, max_lag, n_surr, max_iter))
    want <- run_from_seed(seed, acf_composition(x, max_lag, n_surr, max_iter))
    expect_identical(got, want)
  }
})

test_that("x = (1, 2, 3) at max_lag 1 gives zeros everywhere", {
  got <- run_from_seed(4, acf_routine(c(1, 2, 3), 1L, 4L, 20L))
  expect_identical(got$value, list(
    xi_empirical = matrix(0, 1, 1),
    max_statistic_dist = matrix(0, 4, 1),
    pointwise_dist = matrix(0, 1, 4)
  ))
  expect_identical(got$seed, seed_after(4, 3 * 4))
})

test_that("shapes and draws at the edges of max_lag and n_surr", {
  x <- c(0.3, -1.2, 2.5, 0.8, -0.1, 1.7)
  cases <- list(
    list(max_lag = 4L, n_surr = 3L), # n = max_lag + 2: the last lag compares two values
    list(max_lag = 0L, n_surr = 3L),
    list(max_lag = 2L, n_surr = 0L)
  )
  for (case in cases) {
    got <- run_from_seed(8, acf_routine(x, case$max_lag, case$n_surr, 10L))
    out <- got$value
    expect_named(out, c("xi_empirical", "max_statistic_dist", "pointwise_dist"))
    expect_identical(dim(out$xi_empirical), c(case$max_lag, 1L))
    expect_identical(dim(out$max_statistic_dist), c(case$n_surr, 1L))
    expect_identical(dim(out$pointwise_dist), c(case$max_lag, case$n_surr))
    expect_identical(got$seed, seed_after(8, length(x) * case$n_surr))
    if (case$max_lag == 0) expect_true(all(out$max_statistic_dist == -1))
    if (case$max_lag == length(x) - 2) {
      expect_identical(out$xi_empirical[case$max_lag], 0)
      expect_true(all(out$pointwise_dist[case$max_lag, ] == 0))
    }
  }
})

test_that("the same seed and values give the same lists, whatever numeric type carries them", {
  x <- c(3L, 1L, 4L, 1L, 5L, 9L, 2L, 6L, 5L, 3L)
  first <- run_from_seed(11, acf_routine(x, 3L, 4L, 30L))
  expect_identical(run_from_seed(11, acf_routine(as.double(x), 3, 4, 30)), first)
  expect_false(identical(run_from_seed(12, acf_routine(x, 3L, 4L, 30L))$value, first$value))
})

test_that("acf failures carry their class and message and keep the draws made before them", {
  big <- .Machine$integer.max
  too_short <- "C++ Error: Time series length 'n' must be strictly greater than 'max_lag + 1'."
  cases <- list(
    list(args = list(1:4, 3L, 2L, 5L), class = "Rcpp::exception", draws = 0, message = too_short),
    list(args = list(1:4, -1L, 2L, 5L), class = "Rcpp::exception", draws = 0,
         message = "C++ Error: 'max_lag' must be between 0 and 2147483646."),
    list(args = list(1:4, NA_integer_, 2L, 5L), class = "Rcpp::exception", draws = 0,
         message = "C++ Error: 'max_lag' must be between 0 and 2147483646."),
    list(args = list(1:4, big, 2L, 5L), class = "Rcpp::exception", draws = 0,
         message = "C++ Error: 'max_lag' must be between 0 and 2147483646."),
    list(args = list(1:4, 1L, -1L, 5L), class = "Rcpp::exception", draws = 0,
         message = "C++ Error: 'n_surr' must not be negative."),
    list(args = list(1:4, c(1L, 2L), 2L, 5L), class = "Rcpp::not_compatible", draws = 0,
         message = "Expecting a single value: [extent=2]."),
    # lag 1 ranks (1, 1, 2), one draw, before its lead segment's NaN is ordered
    list(args = list(c(NaN, 1, 1, 2), 1L, 2L, 5L), class = "std::logic_error", draws = 1,
         message = "sort_index(): detected NaN"),
    # no lag: the NaN surfaces in the first surrogate's remap, after its n draws
    list(args = list(c(1, NaN, 3), 0L, 2L, 5L), class = "std::logic_error", draws = 3,
         message = "sort_index(): detected NaN"),
    # 3 x (2^31 - 1) pointwise values, refused after the empirical stage's 2 + 1 + 0 tie draws
    list(args = list(c(1, 1, 1, 1, 2), 3L, big, 5L), class = "std::logic_error", draws = 3,
         message = "Mat::init(): requested size is too large; suggest to enable ARMA_64BIT_WORD")
  )
  expect_failures(acf_routine, cases, seed = 6)
})
