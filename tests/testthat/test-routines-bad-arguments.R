# Every argument of every routine fed what a hurried user or an attacker might pass. Each call
# fails with its condition class and message or gives the result its routine specifies; none
# crashes or hangs.

series <- c(0.3, -1.2, 2.5, 0.8, -0.1, 1.7)
valid_args <- list(
  xi_coefficient_export = list(x = series, y = rev(series)),
  surrogate_iaaft_cpp = list(x = series, n_surr = 2L, max_iter = 5L),
  compute_xi_acf_maxstat_cpp = list(x = series, max_lag = 3L, n_surr = 2L, max_iter = 5L),
  compute_xi_ccf_maxstat_cpp = list(x = series, y = rev(series), max_lag = 2L, n_surr = 2L,
                                    max_iter = 5L, bidirectional = TRUE),
  compute_xi_matrix_maxstat_cpp = list(X = cbind(series, rev(series)), max_lag = 2L, n_surr = 2L,
                                       max_iter = 5L)
)

# Calls `routine` with its valid arguments changed by `overrides`, from a fixed seed. Returns the
# value or condition, the random stream left and the messages of the warnings raised.
call_with <- function(routine, overrides) {
  args <- valid_args[[routine]]
  args[names(overrides)] <- overrides
  warnings <- character()
  got <- withCallingHandlers(
    run_from_seed(9, routine_call(routine, args)),
    warning = function(w) {
      warnings <<- c(warnings, conditionMessage(w))
      invokeRestart("muffleWarning")
    }
  )
  c(got, list(warnings = warnings))
}

test_that("values of the wrong kind fail with Rcpp's conversion messages, before any draw", {
  one_binding <- new.env()
  assign("a", 1, envir = one_binding)
  wrong <- list(
    list(NULL, "NULL"), list("1", "character"), list(list(1), "list"),
    list(data.frame(a = 1), "list"), list(function(x) x, "closure"),
    list(one_binding, "environment"), list(new.env(), "environment")
  )
  target <- c(x = "double", y = "double", X = "double", max_lag = "integer",
              n_surr = "integer", max_iter = "integer", bidirectional = "logical")
  for (routine in names(valid_args)) {
    for (arg in names(valid_args[[routine]])) {
      for (w in wrong) {
        got <- call_with(routine, setNames(list(w[[1]]), arg))
        # a scalar's length is looked at before its type
        message <- if (target[[arg]] != "double" && length(w[[1]]) != 1) {
          sprintf("Expecting a single value: [extent=%d].", length(w[[1]]))
        } else {
          sprintf("Not compatible with requested type: [type=%s; target=%s].", w[[2]],
                  target[[arg]])
        }
        label <- sprintf("%s with %s = %s", routine, arg, w[[2]])
        expect_identical(class(got$value), c("Rcpp::not_compatible", "C++Error", "error",
                                             "condition"), label = label)
        expect_identical(conditionMessage(got$value), message, label = label)
        expect_identical(got$seed, seed_after(9, 0), label = label)
      }
    }
  }
})

fails <- function(class, message) list(class = c(class, "C++Error", "error", "condition"),
                                       message = message)
nan_failure <- fails("std::logic_error", "sort_index(): detected NaN")
negative_n_surr <- fails("Rcpp::exception", "C++ Error: 'n_surr' must not be negative.")
too_short <- fails("Rcpp::exception", "C++ Error: Time series length is too short.")
max_lag_outside <- function(lowest) {
  fails("Rcpp::exception",
        sprintf("C++ Error: 'max_lag' must be between %d and 2147483646.", lowest))
}
too_large <- fails("std::logic_error",
                   "Mat::init(): requested size is too large; suggest to enable ARMA_64BIT_WORD")

# Doubles that R coerces to an integer NA, with the warning it gives for each, and -1.
not_counts <- list(
  list(NA, FALSE), list(NaN, FALSE), list(-1, FALSE), list(Inf, TRUE), list(-Inf, TRUE),
  list(1e10, TRUE), list(-1e10, TRUE)
)
coercion_warning <- "NAs introduced by coercion to integer range"

# Runs every case of `routine`: list(overrides, expected), where expected is a failure from
# fails() or the value the call must return; warned cases expect R's coercion warning.
expect_cases <- function(routine, cases) {
  for (case in cases) {
    got <- call_with(routine, case[[1]])
    label <- paste(routine, deparse1(case[[1]]))
    warned <- length(case) > 2 && case[[3]]
    expect_identical(got$warnings, if (warned) coercion_warning else character(), label = label)
    expected <- case[[2]]
    if (is.list(expected) && identical(names(expected), c("class", "message"))) {
      expect_identical(class(got$value), expected$class, label = label)
      expect_identical(conditionMessage(got$value), expected$message, label = label)
    } else {
      expect_identical(got$value, expected, label = label)
    }
  }
}

# The result of `routine` with `overrides`, from the seed that call_with() uses.
result_with <- function(routine, overrides = list()) call_with(routine, overrides)$value

test_that("the counts: NA, NaN, infinite, huge and negative values", {
  for (routine in setdiff(names(valid_args), "xi_coefficient_export")) {
    no_refinement <- result_with(routine, list(max_iter = 0L))
    big <- .Machine$integer.max
    cases <- list(list(list(max_iter = big), result_with(routine, list(max_iter = 100000L))))
    for (v in not_counts) {
      # any count below 1 is no refinement at all
      cases <- c(cases, list(list(list(max_iter = v[[1]]), no_refinement, v[[2]]),
                             list(list(n_surr = v[[1]]), negative_n_surr, v[[2]])))
    }
    if ("max_lag" %in% names(valid_args[[routine]])) {
      lowest <- if (routine == "compute_xi_acf_maxstat_cpp") 0L else -1L
      cases <- c(cases, list(list(list(max_lag = big), max_lag_outside(lowest))))
      for (v in not_counts) {
        if (!identical(v[[1]], -1) || lowest == 0) {
          cases <- c(cases, list(list(list(max_lag = v[[1]]), max_lag_outside(lowest), v[[2]])))
        }
      }
    }
    expect_cases(routine, cases)
  }
  # n surrogates of n = 6 points, and 3 lags of them: beyond 32-bit element counts
  expect_cases("surrogate_iaaft_cpp", list(list(list(n_surr = .Machine$integer.max), too_large)))
  expect_cases("compute_xi_acf_maxstat_cpp",
               list(list(list(n_surr = .Machine$integer.max), too_large)))
})

test_that("bidirectional: any non-zero number asks for both directions, zero for one", {
  both <- result_with("compute_xi_ccf_maxstat_cpp", list(bidirectional = TRUE))
  one <- result_with("compute_xi_ccf_maxstat_cpp", list(bidirectional = FALSE))
  expect_cases("compute_xi_ccf_maxstat_cpp", list(
    list(list(bidirectional = NA), both), list(list(bidirectional = NaN), both),
    list(list(bidirectional = -Inf), both), list(list(bidirectional = 2L), both),
    list(list(bidirectional = 0), one), list(list(bidirectional = as.raw(0)), one)
  ))
})

test_that("the series: empty, one value, NA, NaN and infinite values", {
  with_na <- replace(series, 4, NA)
  with_nan <- replace(series, 2, NaN)
  with_inf <- replace(series, 5, Inf)
  with_minus_inf <- replace(series, 1, -Inf)
  xi <- function(x, y) result_with("xi_coefficient_export", list(x = x, y = y))
  expect_cases("xi_coefficient_export", list(
    list(list(x = numeric()), NA_real_), list(list(x = 5), NA_real_), list(list(x = NA), NA_real_),
    list(list(x = NaN, y = 1), NA_real_),
    list(list(x = with_na), nan_failure), list(list(y = with_nan), nan_failure),
    list(list(y = numeric()),
         fails("Rcpp::exception", "C++ Error: 'x' and 'y' must have the same length (6 and 0).")),
    list(list(y = NA),
         fails("Rcpp::exception", "C++ Error: 'x' and 'y' must have the same length (6 and 1).")),
    # infinite values are ordered like any other: the largest and the smallest
    list(list(x = with_inf), xi(replace(series, 5, 1e300), rev(series))),
    list(list(y = with_minus_inf), xi(series, replace(series, 1, -1e300)))
  ))

  # an infinite value gives NaN spectra: the first remap of the first surrogate fails
  expect_cases("surrogate_iaaft_cpp", list(
    list(list(x = numeric()), fails("std::logic_error", "max(): object has no elements")),
    list(list(x = numeric(), max_iter = 0L), matrix(0, 0, 2)),
    list(list(x = 5), matrix(5, 1, 2)), list(list(x = NA), nan_failure),
    list(list(x = with_nan), nan_failure), list(list(x = with_inf), nan_failure),
    list(list(x = with_minus_inf), nan_failure)
  ))

  acf_too_short <- fails(
    "Rcpp::exception",
    "C++ Error: Time series length 'n' must be strictly greater than 'max_lag + 1'."
  )
  expect_cases("compute_xi_acf_maxstat_cpp", list(
    list(list(x = numeric()), acf_too_short), list(list(x = 5), acf_too_short),
    list(list(x = NA), acf_too_short), list(list(x = with_na), nan_failure),
    list(list(x = with_inf), nan_failure)
  ))

  out_of_bounds <- fails("std::out_of_range",
                         "Col::subvec(): indices out of bounds or incorrectly used")
  one_point <- list(xi_emp_x_leads = matrix(0, 0, 1), xi_emp_y_leads = matrix(0, 0, 1),
                    max_dist_lag0 = matrix(NA_real_, 2, 1), max_dist_lagged = matrix(-1, 2, 1))
  expect_cases("compute_xi_ccf_maxstat_cpp", list(
    list(list(x = numeric()), too_short), list(list(x = 5), too_short),
    list(list(x = NA), too_short),
    list(list(y = numeric()), out_of_bounds), list(list(y = NA), out_of_bounds),
    list(list(x = 5, y = 5, max_lag = -1L), one_point),
    list(list(x = with_nan), nan_failure), list(list(y = with_na), nan_failure),
    list(list(y = with_inf), nan_failure)
  ))

  expect_cases("compute_xi_matrix_maxstat_cpp", list(
    list(list(X = matrix(numeric(), 0, 2)), too_short), list(list(X = matrix(5, 1, 2)), too_short),
    list(list(X = matrix(numeric(), 6, 0)),
         fails("std::logic_error", "max(): object has no elements")),
    list(list(X = matrix(numeric(), 6, 0), n_surr = 0L),
         list(xi_emp = array(0, c(0, 0, 3)), max_dist_lag0 = matrix(0, 0, 1),
              max_dist_lagged = matrix(0, 0, 1))),
    list(list(X = NA), fails("Rcpp::not_a_matrix", "Not a matrix.")),
    list(list(X = cbind(series, with_nan)), nan_failure),
    list(list(X = cbind(with_inf, series)), nan_failure)
  ))
})

test_that("an R error while a count is converted keeps no series alive and draws nothing", {
  triggers <- list(
    # R refuses to take the length of a long vector as an int
    long = list(1:3e9, "^long vectors not supported yet"),
    # under warn = 2 the coercion's warning is an error
    warning = list(1e10, "^\\(converted from warning\\) NAs introduced by coercion")
  )
  old <- options(warn = 2)
  on.exit(options(old))
  held_before <- gc()[2, 2]
  for (routine in setdiff(names(valid_args), "xi_coefficient_export")) {
    counts <- setdiff(names(valid_args[[routine]]), c("x", "y", "X"))
    for (arg in counts) {
      for (trigger in names(triggers)) {
        if (trigger == "warning" && arg != "n_surr") next # the same path for every count
        label <- paste(routine, arg, trigger)
        args <- valid_args[[routine]]
        big <- as.double(seq_len(1e6)) # 7.6 MB, dropped after the call
        args[intersect(names(args), c("x", "y"))] <- list(big)
        if ("X" %in% names(args)) args$X <- matrix(big, ncol = 2)
        args[[arg]] <- triggers[[trigger]][[1]]
        got <- run_from_seed(9, routine_call(routine, args))
        expect_s3_class(got$value, "error")
        expect_match(conditionMessage(got$value), triggers[[trigger]][[2]], label = label)
        expect_identical(got$seed, seed_after(9, 0), label = label)
      }
    }
  }
  rm(big, args)
  expect_lt(gc()[2, 2] - held_before, 4)
})
