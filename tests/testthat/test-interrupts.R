# Calls that would run for minutes, each stopped by R's elapsed time limit after one second.
slow_calls <- function() {
  set.seed(31)
  x <- rnorm(4096)
  heavy <- rexp(4096)^3 # refines slowly: every surrogate runs thousands of rounds
  list(
    batch = function() {
      .Call("_morva_surrogate_iaaft_cpp", heavy, 2000L, 100000L, PACKAGE = "morva")
    },
    acf = function() {
      .Call("_morva_compute_xi_acf_maxstat_cpp", x, 100L, 100000L, 100L, PACKAGE = "morva")
    },
    ccf = function() {
      .Call("_morva_compute_xi_ccf_maxstat_cpp", x, rev(x), 100L, 100000L, 100L, TRUE,
            PACKAGE = "morva")
    },
    matrix = function() {
      .Call("_morva_compute_xi_matrix_maxstat_cpp", matrix(x, 1024), 20L, 100000L, 100L,
            PACKAGE = "morva")
    }
  )
}

# Runs `call` from a fixed seed under an elapsed time limit of `limit` seconds and returns what
# ended it, how long it ran and the random stream it left. R reports the limit on the console as
# well, before the interrupt: that report is dropped.
under_time_limit <- function(call, limit = 1) {
  set.seed(5)
  console <- file(nullfile(), open = "wt")
  sink(console, type = "message")
  on.exit({
    setTimeLimit()
    sink(type = "message")
    close(console)
  })
  started <- proc.time()[["elapsed"]]
  setTimeLimit(elapsed = limit, transient = TRUE)
  value <- tryCatch(call(), interrupt = function(c) c, error = function(e) e)
  setTimeLimit()
  list(value = value, seconds = proc.time()[["elapsed"]] - started, seed = .Random.seed)
}

test_that("a long call ends soon after R's time limit, its draws stored back, R fit to go on", {
  small <- function() .Call("_morva_compute_xi_acf_maxstat_cpp", c(3, 1, 4, 1, 5, 9, 2, 6), 2L,
                            3L, 20L, PACKAGE = "morva")
  before <- run_from_seed(7, small())
  calls <- slow_calls()
  for (name in names(calls)) {
    got <- under_time_limit(calls[[name]])
    ended_by_limit <- inherits(got$value, "interrupt") ||
      (inherits(got$value, "error") && grepl("elapsed time limit", conditionMessage(got$value)))
    expect_true(ended_by_limit, label = name)
    expect_lt(got$seconds, 4, label = name)
    expect_false(identical(got$seed, seed_after(5, 0)), label = name)
    expect_identical(run_from_seed(7, small()), before, label = name)
  }
})
