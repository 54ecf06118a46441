# Calls that would run for minutes. Each surrogate of one draws `unit` values (its phases) and
# nothing else draws, since the series hold no ties, so a call stopped after k surrogates leaves
# the stream as k * unit draws from its seed do.
slow_calls <- function() {
  set.seed(31)
  x <- rnorm(4096)
  heavy <- rexp(4096)^3 # refines slowly: every surrogate runs thousands of rounds
  list(
    batch = list(unit = 4096, n_surr = 2000, call = function() {
      .Call("_morva_surrogate_iaaft_cpp", heavy, 2000L, 100000L, PACKAGE = "morva")
    }),
    acf = list(unit = 4096, n_surr = 100000, call = function() {
      .Call("_morva_compute_xi_acf_maxstat_cpp", x, 100L, 100000L, 100L, PACKAGE = "morva")
    }),
    ccf = list(unit = 2047, n_surr = 100000, call = function() {
      .Call("_morva_compute_xi_ccf_maxstat_cpp", x, rev(x), 100L, 100000L, 100L, TRUE,
            PACKAGE = "morva")
    }),
    matrix = list(unit = 511, n_surr = 100000, call = function() {
      .Call("_morva_compute_xi_matrix_maxstat_cpp", matrix(x, 1024), 20L, 100000L, 100L,
            PACKAGE = "morva")
    }),
    # On two threads: the calling thread draws and looks for the limit, the other stops with it.
    analysis = list(unit = 4096, n_surr = 100000, call = function() {
      old <- options(morva.threads = 2)
      on.exit(options(old))
      xi_acf(x, max_lag = 20, n_surr = 100000, neighbours = 1, magnitudes = FALSE,
             end_match = FALSE)
    })
  )
}

# Runs `call` from seed 5 under an elapsed time limit of `limit` seconds; returns the condition
# that ended it (or its value) and the random stream it left.
under_time_limit <- function(call, limit = 0.5) {
  set.seed(5)
  on.exit(setTimeLimit())
  setTimeLimit(elapsed = limit, transient = TRUE)
  value <- tryCatch(call(), interrupt = function(c) c, error = function(e) e)
  setTimeLimit()
  list(value = value, seed = .Random.seed)
}

# How many batches of `unit` draws from `seed` leave the stream at `state`: NA if none up to
# `most` does.
batches_drawn <- function(state, seed, unit, most) {
  set.seed(seed)
  for (k in 0:most) {
    if (identical(.Random.seed, state)) return(k)
    runif(unit)
  }
  NA_integer_
}

small_call <- function() {
  .Call("_morva_compute_xi_acf_maxstat_cpp", c(3, 1, 4, 1, 5, 9, 2, 6), 2L, 3L, 20L,
        PACKAGE = "morva")
}

expect_time_limit_error <- function(value, label) {
  expect_s3_class(value, "error")
  expect_false(inherits(value, "interrupt"), label = label)
  expect_match(conditionMessage(value), "reached elapsed time limit", label = label)
}

test_that("a time limit ends a long call with R's catchable error, with its draws stored back", {
  before <- run_from_seed(7, small_call())
  calls <- slow_calls()
  for (name in names(calls)) {
    case <- calls[[name]]
    got <- under_time_limit(case$call)
    expect_time_limit_error(got$value, name)
    # Stopped part-way: some surrogates made, their draws in .Random.seed, and no others.
    made <- batches_drawn(got$seed, 5, case$unit, 20000)
    expect_true(!is.na(made) && made >= 1 && made < case$n_surr, label = name)
    expect_identical(run_from_seed(7, small_call()), before, label = name)
  }
  # try() catches it as it catches R code's error.
  set.seed(5)
  setTimeLimit(elapsed = 0.5, transient = TRUE)
  caught <- try(calls$batch$call(), silent = TRUE)
  setTimeLimit()
  expect_s3_class(caught, "try-error")
  expect_time_limit_error(attr(caught, "condition"), "try")
})

test_that("a time limit ends xi of long series within its orders, with its draws stored back", {
  set.seed(2)
  n <- 1e7
  x <- rnorm(n)
  y <- rep(c(1, 2), n / 2) # two groups of ties: n - 2 draws in all
  # A limit well before the call could have drawn everything: at 0.5 s a quick machine had made
  # every draw before its next look for the limit.
  got <- under_time_limit(function() {
    .Call("_morva_xi_coefficient_export", x, y, PACKAGE = "morva")
  }, limit = 0.2)
  expect_time_limit_error(got$value, "xi")
  # Whatever it drew before the limit is in the stream, which is not where the whole call leaves it.
  expect_false(identical(got$seed, seed_after(5, n - 2)))
  expect_equal(.Call("_morva_xi_coefficient_export", c(1, 2, 3), c(1, 2, 3), PACKAGE = "morva"),
               0.25)
})

test_that("an interrupt ends a long call with R's interrupt, with its draws stored back", {
  skip_on_os("windows") # no fork, no signals
  calls <- slow_calls()
  before <- run_from_seed(7, small_call())
  parent <- Sys.getpid()
  set.seed(5)
  on.exit(setTimeLimit())
  job <- NULL
  got <- tryCatch(
    {
      # A forked helper interrupts this process half a second into the call, as Ctrl-C would; the
      # time limit only ends the test should the signal be lost.
      job <- parallel::mcparallel({
        Sys.sleep(0.5)
        tools::pskill(parent, tools::SIGINT)
      })
      setTimeLimit(elapsed = 60, transient = TRUE)
      calls$batch$call()
    },
    interrupt = function(c) c,
    error = function(e) e
  )
  setTimeLimit()
  seed <- .Random.seed
  parallel::mccollect(job)
  expect_s3_class(got, "interrupt")
  made <- batches_drawn(seed, 5, calls$batch$unit, 20000)
  expect_true(!is.na(made) && made >= 1 && made < calls$batch$n_surr)
  expect_identical(run_from_seed(7, small_call()), before)
})

test_that("a time limit ends the data's statistics within one long lag group", {
  set.seed(8)
  X <- matrix(rnorm(2e6), 2.5e4, 80)
  # One lag group of one family, seconds of work walked lead by lead: without a look between the
  # leads this call returns normally long after the limit.
  got <- under_time_limit(function() {
    xi_matrix(X, max_lag = 0, n_surr = 0, magnitudes = FALSE, end_match = FALSE, neighbours = 64,
              surrogate_scale = "data")
  })
  expect_time_limit_error(got$value, "matrix data")
})

test_that("an error while the progress reporter loads its package reaches the caller", {
  skip_if_not_installed("progressr")
  # A time limit that runs out while progressr loads is such an error; a fresh R process, whose
  # progressr is not loaded yet, stands in for it with a loader that fails.
  # The child loads this very build, wherever the library path given to the parent points.
  library_path <- dirname(find.package("morva"))
  script <- paste(
    sprintf("library(morva, lib.loc = '%s')", library_path),
    "fail <- quote(if (as.character(package)[1] == 'progressr') stop('loading was stopped'))",
    "invisible(trace('loadNamespace', fail, print = FALSE, where = baseenv()))",
    "got <- tryCatch(xi_acf(rnorm(30), max_lag = 2, n_surr = 5), error = conditionMessage)",
    "cat(if (is.character(got)) got else 'returned normally')",
    sep = "; "
  )
  out <- system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(script)), stdout = TRUE,
                 stderr = FALSE)
  expect_identical(out, "loading was stopped")
})

test_that("a time limit ends the latent null's set-up on a series of many distinct values", {
  set.seed(9)
  x <- sample(500, 20000, replace = TRUE) + 0
  # The set-up inverts the autocorrelation at 283 lags through a step function of 500 levels: 8 s
  # and more on one core before the first surrogate. How often it looks for an interrupt is held by
  # the core's tests (Interrupts.EveryLongLoopChecks); here the limit must reach the user as R's
  # catchable error.
  got <- under_time_limit(function() xi_acf(x, null = "latent", n_surr = 19))
  expect_time_limit_error(got$value, "latent set-up")
})
