# Progress of a native analysis through R's host: the progress function hears of every surrogate,
# a few times a second at most, on R's thread; whatever it draws changes no result, and an error
# in it ends the analysis as R code's error would.

# The lag-1 autocorrelation of x with n_surr independent surrogates on one thread, reporting to
# `progress`.
analysis_with_progress <- function(x, n_surr, progress) {
  items <- matrix(c(0L, 0L, 1L, 0L), 1)
  morva:::lagged_analysis_cpp(
    matrix(x), list(empirical = items, surrogate = items, groups = 1L, keep_every = TRUE,
                    windows = matrix(integer(), 0, 4), window_families = character()),
    list(ties = "chatterjee", scales = 1L, families = "values", scores = numeric(), radius = 1,
         null_kind = "independent", max_iter = 100L, rank_share = 0),
    n_surr, 1L, progress
  )
}

test_that("progress reports add up to the surrogates, throttled, without touching the results", {
  set.seed(1)
  x <- as.numeric(arima.sim(list(ar = 0.6), 3000))
  quiet <- run_from_seed(4, analysis_with_progress(x, 150L, NULL))

  amounts <- c()
  started <- proc.time()[["elapsed"]]
  # The progress function draws as well: the analysis must not notice.
  reported <- run_from_seed(4, analysis_with_progress(x, 150L, function(amount) {
    amounts <<- c(amounts, amount)
    runif(3)
  }))
  elapsed <- proc.time()[["elapsed"]] - started
  expect_identical(reported, quiet)
  expect_equal(sum(amounts), 150)
  expect_true(all(amounts >= 1))
  # At most one report a quarter of a second, and the last.
  expect_lte(length(amounts), elapsed / 0.25 + 2)
})

test_that("an error in the progress function ends the analysis with that error", {
  set.seed(2)
  x <- rnorm(3000)
  before <- run_from_seed(9, analysis_with_progress(x, 3L, NULL))
  calls <- 0
  got <- run_from_seed(9, analysis_with_progress(x, 100000L, function(amount) {
    calls <<- calls + 1
    stop("no more progress")
  }))
  expect_s3_class(got$value, "simpleError")
  expect_identical(conditionMessage(got$value), "no more progress")
  expect_equal(calls, 1)
  # The draws made until then are in the stream; the package goes on as before.
  expect_false(identical(got$seed, seed_after(9, 0)))
  expect_identical(run_from_seed(9, analysis_with_progress(x, 3L, NULL)), before)
})
