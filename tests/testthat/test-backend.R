# The surrogate runner: where batches run, how they are split, and the progress they report. The
# batches here draw with runif(), standing in for the native routines.

draw_batch <- function(count, progress) {
  out <- matrix(runif(3 * count), 3)
  if (!is.null(progress)) progress(count)
  out
}
join_columns <- function(results) do.call(cbind, results)

# Runs `expr` and returns its value with the total amount of progress it reported.
with_progress_count <- function(expr) {
  total <- 0
  value <- withCallingHandlers(expr, progression = function(p) {
    if (identical(p$type, "update")) total <<- total + p$amount
  })
  list(value = value, total = total)
}

test_that("the threads backend runs one batch on R's own random stream", {
  counts <- integer()
  set.seed(4)
  got <- run_surrogate_batches(60, "threads", function(count, progress) {
    counts <<- c(counts, count)
    draw_batch(count, progress)
  }, join_columns)
  after <- .Random.seed
  set.seed(4)
  expect_identical(got, matrix(runif(180), 3))
  expect_identical(after, .Random.seed)
  expect_identical(counts, 60L)
})

test_that("chunks depend on the number of surrogates alone and cover them in order", {
  cases <- list(list(1, 1), list(25, 25), list(26, c(25, 1)), list(99, c(25, 25, 25, 24)))
  for (case in cases) {
    expect_identical(surrogate_chunks(case[[1]]), as.integer(case[[2]]), label = case[[1]])
  }
})

test_that("the future backend gives the same result under every plan and worker count", {
  skip_if_not_installed("future")
  skip_if_not_installed("future.apply")
  previous <- future::plan()
  on.exit(future::plan(previous), add = TRUE)
  # Each column holds its chunk's size and the thread option it ran under, then two draws.
  batch <- function(count, progress) {
    rbind(count, getOption("morva.threads", NA), matrix(runif(2 * count), 2))
  }
  run_under <- function(...) {
    future::plan(...)
    set.seed(9)
    run_surrogate_batches(57, "future", batch, join_columns)
  }
  sequential <- run_under(future::sequential)
  expect_identical(dim(sequential), c(4L, 57L))
  expect_identical(unname(sequential[1, ]), rep(c(25, 25, 7), c(25, 25, 7)))
  expect_true(all(sequential[2, ] == 1))
  expect_null(getOption("morva.threads"))
  # Progress from the workers reaches this session too.
  enabled <- options(progressr.enable = TRUE)
  on.exit(options(enabled), add = TRUE)
  parallel <- with_progress_count(run_under(future::multisession, workers = 2))
  expect_identical(parallel$value, sequential)
  if (requireNamespace("progressr", quietly = TRUE)) expect_identical(parallel$total, 57)
  future::plan(future::sequential)
  set.seed(10)
  expect_false(identical(run_surrogate_batches(57, "future", batch, join_columns), sequential))
})

test_that("progress counts every surrogate once, in either backend", {
  skip_if_not_installed("progressr")
  # progressr reports only in interactive sessions unless told otherwise.
  enabled <- options(progressr.enable = TRUE)
  on.exit(options(enabled), add = TRUE)
  threads <- with_progress_count(run_surrogate_batches(60, "threads", draw_batch, join_columns))
  expect_identical(threads$total, 60)
  skip_if_not_installed("future.apply")
  previous <- future::plan(future::sequential)
  on.exit(future::plan(previous), add = TRUE)
  chunks <- with_progress_count(run_surrogate_batches(60, "future", draw_batch, join_columns))
  expect_identical(chunks$total, 60)
  expect_identical(dim(chunks$value), c(3L, 60L))
  handled <- 0
  counter <- progressr::make_progression_handler("counter", reporter = list(
    update = function(config, state, progression, ...) handled <<- state$step
  ))
  progressr::with_progress(run_surrogate_batches(60, "future", draw_batch, join_columns),
                           handlers = counter)
  expect_identical(handled, 60)
})

test_that("no surrogates is one empty batch, without progress", {
  enabled <- options(progressr.enable = TRUE)
  on.exit(options(enabled), add = TRUE)
  for (backend in c("threads", if (requireNamespace("future.apply", quietly = TRUE)) "future")) {
    counted <- with_progress_count(
      run_surrogate_batches(0, backend, function(count, progress) {
        expect_null(progress)
        draw_batch(count, progress)
      }, join_columns)
    )
    expect_identical(dim(counted$value), c(3L, 0L), label = backend)
    expect_identical(counted$total, 0, label = backend)
  }
})

test_that("an analysis under the future backend gives the same result with one or two workers", {
  skip_if_not_installed("future")
  skip_if_not_installed("future.apply")
  previous <- future::plan()
  on.exit(future::plan(previous), add = TRUE)
  set.seed(21)
  x <- as.numeric(stats::arima.sim(list(ar = 0.5), 120))^2
  # 30 surrogates are two chunks, so the two workers each compute one.
  run_under <- function(...) {
    future::plan(...)
    run_from_seed(22, xi_acf(x, max_lag = 3, n_surr = 30, neighbours = 5, backend = "future"))
  }
  sequential <- run_under(future::sequential)
  parallel <- run_under(future::multisession, workers = 2)
  expect_identical(dim(sequential$value$null$pointwise), c(3L, 2L, 30L))
  expect_identical(parallel$value, sequential$value)
  expect_identical(parallel$seed, sequential$seed)
})
