surrogates <- function(x, n_surr, max_iter) {
  .Call("_morva_surrogate_iaaft_cpp", x, n_surr, max_iter, PACKAGE = "morva")
}

test_that("every surrogate is a permutation of the series, for any iteration cap", {
  set.seed(11)
  series <- list(continuous = rnorm(37), ties = round(rnorm(40)) - 0, short = c(2, -1, 2), one = 5)
  for (x in series) {
    for (max_iter in c(-2L, 0L, 1L, 3L, 100L)) {
      s <- surrogates(x, 4L, max_iter)
      expect_identical(dim(s), c(length(x), 4L))
      for (j in 1:4) expect_identical(sort(s[, j]), sort(x))
    }
  }
})

test_that("a surrogate draws one value per point, surrogate by surrogate", {
  x <- rnorm(25)
  got <- run_from_seed(4, surrogates(x, 3L, 20L))
  expect_identical(got$seed, seed_after(4, 3 * 25))
  first <- run_from_seed(4, surrogates(x, 1L, 20L))
  expect_identical(got$value[, 1], first$value[, 1])
  expect_identical(run_from_seed(4, surrogates(x, 3L, 20L)), got)
  expect_identical(run_from_seed(4, surrogates(as.integer(round(10 * x)), 2L, 5L)),
                   run_from_seed(4, surrogates(round(10 * x), 2L, 5L)))
})

test_that("empty batches, empty and one-point series", {
  cases <- list(
    list(x = rnorm(9), n_surr = 0L, max_iter = 10L, dim = c(9L, 0L), draws = 0),
    list(x = numeric(), n_surr = 3L, max_iter = 0L, dim = c(0L, 3L), draws = 0),
    list(x = 7, n_surr = 3L, max_iter = 10L, dim = c(1L, 3L), draws = 3)
  )
  for (case in cases) {
    got <- run_from_seed(8, surrogates(case$x, case$n_surr, case$max_iter))
    expect_identical(dim(got$value), case$dim)
    expect_true(all(got$value == case$x))
    expect_identical(got$seed, seed_after(8, case$draws))
  }
})

test_that("failures carry their class and message after exactly the draws made", {
  cases <- list(
    list(x = c(1, NA, 3, 4), n_surr = 2L, max_iter = 10L, class = "std::logic_error",
         message = "sort_index(): detected NaN", draws = 4),
    list(x = c(1, NaN), n_surr = 1L, max_iter = 0L, class = "std::logic_error",
         message = "sort_index(): detected NaN", draws = 2),
    list(x = c(1, Inf, 3), n_surr = 1L, max_iter = 5L, class = "std::logic_error",
         message = "sort_index(): detected NaN", draws = 3),
    list(x = numeric(), n_surr = 1L, max_iter = 1L, class = "std::logic_error",
         message = "max(): object has no elements", draws = 0),
    list(x = 1:3, n_surr = -1L, max_iter = 1L, class = "Rcpp::exception",
         message = "C++ Error: 'n_surr' must not be negative.", draws = 0),
    list(x = numeric(2^17), n_surr = 2^15, max_iter = 1L, class = "std::logic_error",
         message = "Mat::init(): requested size is too large; suggest to enable ARMA_64BIT_WORD",
         draws = 0)
  )
  for (case in cases) {
    got <- run_from_seed(2, surrogates(case$x, case$n_surr, case$max_iter))
    expect_identical(class(got$value), c(case$class, "C++Error", "error", "condition"))
    expect_identical(conditionMessage(got$value), case$message)
    expect_identical(got$seed, seed_after(2, case$draws))
  }
  expect_identical(nrow(surrogates(c(1, NA), 0L, 5L)), 2L)
})

test_that("surrogates of an AR(1) series keep its spectrum and its lag-1 correlation", {
  set.seed(99)
  n <- 512
  x <- as.numeric(stats::arima.sim(list(ar = 0.6), n))
  s <- surrogates(x, 20L, 100L)
  smoothed_periodogram <- function(v) {
    p <- Mod(stats::fft(v - mean(v)))^2
    stats::filter(p[2:(n / 2)], rep(1 / 15, 15), sides = 2)
  }
  reference <- smoothed_periodogram(x)
  for (j in seq_len(ncol(s))) {
    relative <- abs(smoothed_periodogram(s[, j]) - reference) / reference
    expect_lt(stats::median(relative, na.rm = TRUE), 0.05)
  }
  lag1 <- function(v) stats::cor(v[-1], v[-n])
  expect_lt(max(abs(apply(s, 2, lag1) - lag1(x))), 0.05)
})
