# The thread count of the R face: read from getOption("morva.threads") (or the cores R may use),
# checked before anything is drawn, and never more than the surrogates or the cores.

test_that("the thread count follows the option, the cores and the surrogates", {
  # option, mc.cores, cores, n_surr -> threads, and whether capping the option warns
  cases <- list(
    list(NULL, NULL, 8, 199, 8L, FALSE),
    list(NULL, 3, 8, 199, 3L, FALSE),
    list(NULL, 3.7, 8, 199, 3L, FALSE),
    list(NULL, 16, 8, 199, 8L, FALSE),
    list(NULL, 0, 8, 199, 8L, FALSE), # not a count: ignored
    list(NULL, "2", 8, 199, 8L, FALSE),
    list(NULL, NULL, 8, 5, 5L, FALSE),
    list(NULL, NULL, 8, 0, 1L, FALSE),
    list(NULL, NULL, 1, 199, 1L, FALSE),
    list(2, NULL, 8, 199, 2L, FALSE),
    list(2L, 1, 8, 199, 2L, FALSE), # set explicitly, mc.cores does not cap it
    list(1, NULL, 8, 199, 1L, FALSE),
    list(4, NULL, 8, 3, 3L, FALSE),
    list(4, NULL, 8, 0, 1L, FALSE),
    list(12, NULL, 8, 199, 8L, TRUE),
    list(1e12, NULL, 2, 199, 2L, TRUE),
    list(12, NULL, 8, 3, 3L, TRUE)
  )
  for (case in cases) {
    label <- paste(deparse(case[1:4]), collapse = "")
    old <- options(morva.threads = case[[1]], mc.cores = case[[2]])
    if (case[[6]]) {
      expect_warning(
        got <- morva_threads(case[[4]], quote(xi_acf(x)), cores = case[[3]]),
        "option `morva.threads` = .* is more than the .* core\\(s\\)"
      )
    } else {
      expect_no_warning(got <- morva_threads(case[[4]], quote(xi_acf(x)), cores = case[[3]]))
    }
    options(old)
    expect_identical(got, case[[5]], label = label)
  }
})

test_that("a bad option is refused with the caller's call, before any draw", {
  bad <- list(0, -1, 2.5, NA, NA_integer_, Inf, NaN, c(2, 3), "2", TRUE, list(2), matrix(2))
  caller <- function(n_surr) morva_threads(n_surr, sys.call(), cores = 4)
  for (value in bad) {
    old <- options(morva.threads = value)
    set.seed(3)
    err <- tryCatch(caller(99), error = function(e) e)
    seed <- .Random.seed
    options(old)
    label <- deparse(value)
    expect_s3_class(err, "error")
    expect_match(conditionMessage(err), "option `morva.threads` must be a single whole number >= 1, not ",
                 fixed = TRUE, label = label)
    expect_match(conditionMessage(err), describe_value(value), fixed = TRUE, label = label)
    expect_identical(conditionCall(err), quote(caller(99)), label = label)
    expect_identical(seed, seed_after(3, 0), label = label)
  }
})

test_that("unset, it is the cores R may use", {
  old <- options(morva.threads = NULL, mc.cores = NULL)
  on.exit(options(old))
  cores <- parallel::detectCores()
  expect_identical(morva_threads(1e6), if (is.na(cores)) 1L else as.integer(cores))
  options(mc.cores = 1)
  expect_identical(morva_threads(1e6), 1L)
})
