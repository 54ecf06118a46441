# Bad arguments are refused in R, with a message naming the argument, before any routine runs: the
# random stream must be exactly where it was.

test_that("bad arguments are refused with clear messages and cost no draw", {
  x <- c(5.1, 3.2, 8.8, 1.4, 9.9, 2.7, 6.0, 4.4, 7.3, 0.5)
  y <- rev(x)
  cases <- list(
    list(quote(xi_cor(c(1, NA, 3), 1:3)), "`x` has 1 missing value"),
    list(quote(xi_cor(letters[1:3], 1:3)), "`x` must be a numeric vector or time series, not character"),
    list(quote(xi_cor(factor(1:3), 1:3)), "not factor"),
    list(quote(xi_cor(1:3, 1:4)), "same length, not 3 and 4"),
    list(quote(xi_cor(1, 2)), "at least 2 values"),
    list(quote(xi_acf(x, max_lag = 9)), "^`x` has 10 time points, too few for max_lag = 9: it needs at least max_lag \\+ 2 = 11; give `max_lag` of at most 8$"),
    list(quote(xi_acf(x, max_lag = 2.5)), "`max_lag` must be a single whole number >= 1, not 2.5"),
    list(quote(xi_acf(x, max_lag = 0)), "`max_lag` must be a single whole number >= 1, not 0"),
    list(quote(xi_acf(x, n_surr = -1)), "`n_surr` must be a single whole number >= 0, not -1"),
    list(quote(xi_acf(x, n_surr = c(9, 19))), "`n_surr` must be .* not numeric of length 2"),
    list(quote(xi_acf(x, n_surr = "99")), "`n_surr` must be .* not \"99\""),
    list(quote(xi_acf(x, max_iter = NA)), "`max_iter` must be a single whole number >= 0, not NA"),
    list(quote(xi_acf(x, max_iter = Inf)), "`max_iter` must be a single whole number"),
    list(quote(xi_acf(x, alpha = 1.5)), "`alpha` must be a single number strictly between 0 and 1"),
    list(quote(xi_acf(x, alpha = 0)), "`alpha` must be a single number strictly between 0 and 1"),
    list(quote(xi_acf(c(x, NaN, NA))), "`x` has 2 missing value"),
    list(quote(xi_acf(x > 3)), "not logical"),
    list(quote(xi_acf(as.list(x))), "not list"),
    list(quote(xi_acf(matrix(x, ncol = 2))), "`x` must be a single series, but it has dimensions 5 x 2"),
    list(quote(xi_acf(c(x, Inf), surrogate_scale = "data")), "`x` has infinite values.*normal_scores"),
    list(quote(xi_acf(x, surrogate_scale = "ranks")), "`surrogate_scale` must be one of \"normal_scores\", \"data\"; not \"ranks\""),
    list(quote(xi_ccf(x, y[-1])), "`x` and `y` must have the same length, not 10 and 9"),
    list(quote(xi_ccf(x, as.character(y))), "`y` must be a numeric vector"),
    list(quote(xi_ccf(x, y, bidirectional = NA)), "`bidirectional` must be TRUE or FALSE, not NA"),
    list(quote(xi_ccf(x, y, max_lag = -1)), "`max_lag` must be a single whole number >= 0, not -1"),
    list(quote(xi_ccf(x, y, max_lag = 9)), "`x` has 10 time points, too few for max_lag = 9"),
    list(quote(xi_ccf(x, replace(y, 2, -Inf), surrogate_scale = "data")), "`y` has infinite values"),
    list(quote(xi_matrix(data.frame(a = x, b = letters[1:10], c = y))), "numeric columns only; not numeric: b"),
    list(quote(xi_matrix(cbind(a = x))), "at least two columns.*xi_acf"),
    list(quote(xi_matrix(x)), "must be a numeric matrix"),
    list(quote(xi_matrix(cbind(a = x, b = replace(y, 3, NA)))), "missing values .* in column\\(s\\) b"),
    list(quote(xi_matrix(cbind(x, y), max_lag = 9)), "`X` has 10 time points, too few for max_lag = 9"),
    list(quote(xi_matrix(cbind(x, y), n_surr = 1e10)), "`n_surr` must be a single whole number"),
    list(quote(iaaft(numeric(0))), "`x` has no values"),
    list(quote(iaaft(c(1, Inf, 2))), "`x` has infinite values"),
    list(quote(iaaft(x, n_surr = 1.5)), "`n_surr` must be a single whole number >= 0, not 1.5"),
    list(quote(xi_acf(x, neighbours = 0)),
         "`neighbours` must be one or more different whole numbers from 1 to 1024, not 0"),
    list(quote(xi_acf(x, neighbours = 2000)),
         "`neighbours` must be one or more different whole numbers from 1 to 1024, not 2000"),
    list(quote(xi_ccf(x, y, ties = "random")), "`ties` must be one of \"chatterjee\", \"position\""),
    list(quote(xi_matrix(cbind(x, y), magnitudes = NA)), "`magnitudes` must be TRUE or FALSE"),
    list(quote(xi_acf(x, end_match = "yes")), "`end_match` must be TRUE or FALSE"),
    list(quote(xi_acf(x, null = "ar")), "`null` must be one of \"surrogates\", \"latent\", \"residuals\""),
    list(quote(xi_acf(x, n_surr = 1e9)), "would need [0-9.]+ GiB of memory")
  )
  expect_refused_before_drawing(cases)
})

test_that("an error reports the exported function's call", {
  err <- tryCatch(xi_acf(1:10, n_surr = -3), error = function(e) e)
  expect_identical(conditionCall(err)[[1]], quote(xi_acf))
  err <- tryCatch(xi_matrix(cbind(1:5, c(1:4, NA))), error = function(e) e)
  expect_identical(conditionCall(err)[[1]], quote(xi_matrix))
})

test_that("ts, integer and one-column inputs are accepted as series", {
  set.seed(3)
  from_ts <- xi_acf(ts(1:30 %% 7, frequency = 4), max_lag = 3, n_surr = 0)
  set.seed(3)
  from_int <- xi_acf(as.integer(1:30 %% 7), max_lag = 3, n_surr = 0)
  set.seed(3)
  from_col <- xi_acf(matrix(as.double(1:30 %% 7)), max_lag = 3, n_surr = 0)
  expect_identical(from_ts$xi, from_int$xi)
  expect_identical(from_col$xi, from_int$xi)
  m <- xi_matrix(data.frame(a = 1:12, b = (1:12)^2 %% 5), max_lag = 1, n_surr = 0)
  expect_identical(dimnames(m$xi)$lead, c("a", "b"))
})

test_that("the default window is 5 lags, as far as the series allows", {
  x <- sin(1:40)
  expect_identical(max(xi_acf(x, n_surr = 0)$lag), 5L)
  expect_identical(max(xi_ccf(x, cos(1:40), n_surr = 0)$lag), 5L)
  expect_identical(max(xi_acf(c(3, 1, 2, 5), n_surr = 0, end_match = FALSE)$lag), 2L)
  m <- xi_matrix(cbind(x, cos(1:40)), n_surr = 0)
  expect_identical(dimnames(m$xi)$lag, as.character(0:5))
})

test_that("choices, missing series, odd shapes and memory are refused against the user's call", {
  x <- c(5.1, 3.2, 8.8, 1.4, 9.9, 2.7, 6.0, 4.4, 7.3, 0.5)
  y <- rev(x)
  with_max_memory <- function(value, expr) {
    old <- options(morva.max_memory = value)
    on.exit(options(old))
    expr
  }
  with_threads <- function(value, expr) {
    old <- options(morva.threads = value)
    on.exit(options(old))
    expr
  }
  cases <- list(
    list(quote(xi_acf(x, backend = "cluster")),
         "`backend` must be one of \"threads\", \"future\"; not \"cluster\""),
    list(quote(xi_matrix(cbind(x, y), null = 1)), "`null` must be one of .*; not 1"),
    list(quote(xi_cor(x, y, ties = c("position", "random"))),
         "`ties` must be one of \"chatterjee\", \"position\"; not character of length 2"),
    list(quote(xi_ccf(x)), "`y` is missing: xi_ccf\\(\\) compares two series; use xi_acf\\(\\)"),
    list(quote(xi_matrix(cbind(x, y) + 0i)), "`X` must be a numeric matrix.*not complex matrix"),
    list(quote(xi_acf(x + 0i)), "`x` must be a numeric vector or time series, not complex"),
    list(quote(xi_cor(array(1:24, c(4, 3, 2)))),
         "`x` must be a vector, matrix or data frame, not array of dimensions 4 x 3 x 2"),
    list(quote(xi_matrix(array(1:24, c(4, 3, 2)))), "not integer array of dimensions 4 x 3 x 2"),
    list(quote(xi_cor(1:50, 1:50, neighbours = 49)),
         "`neighbours` must be at most n - 2 = 48 for 50 pairs, not 49: .* xi is 0"),
    list(quote(xi_cor(cbind(a = x, b = y), neighbours = 9)),
         "`neighbours` must be at most n - 2 = 8 for 10 pairs, not 9"),
    list(quote(xi_acf(c(1, 2, Inf, 4:20), null = "residuals", surrogate_scale = "data")),
         "`x` has infinite values, to which no autoregressive model can be fitted"),
    list(quote(iaaft(x, n_surr = 1e9)),
         "the surrogates would need 208.6 GiB of memory \\(more than options\\(morva.max_memory\\) allows, 4 GiB\\)"),
    list(quote(with_max_memory(Inf, iaaft(x, n_surr = 5e8))), "more than one matrix holds"),
    list(quote(with_max_memory("abc", xi_acf(x))),
         "option `morva.max_memory` must be a single number of bytes > 0 \\(Inf for no limit\\), not \"abc\""),
    list(quote(with_max_memory(NA, xi_ccf(x, y))), "option `morva.max_memory` .* not NA"),
    list(quote(with_max_memory(-1, xi_matrix(cbind(x, y)))), "option `morva.max_memory` .* not -1"),
    list(quote(with_max_memory(1000, xi_acf(x, max_lag = 5, n_surr = 19))),
         "the analysis would need 32 MiB of memory \\(more than options\\(morva.max_memory\\) allows, 1000 B\\)"),
    list(quote(with_threads("2", iaaft(x))),
         "option `morva.threads` must be a single whole number >= 1, not \"2\""),
    list(quote(with_threads(1.5, iaaft(x, n_surr = 0))), "option `morva.threads` .* not 1.5")
  )
  expect_refused_before_drawing(cases)
  exported <- c("xi_acf", "xi_ccf", "xi_matrix", "xi_cor", "iaaft")
  for (case in cases) {
    err <- tryCatch(eval(case[[1]]), error = function(e) e)
    expect_true(deparse1(conditionCall(err)[[1]]) %in% exported, label = deparse1(case[[1]]))
  }
})

test_that("choices keep match.arg's default and partial matching", {
  set.seed(4)
  x <- rnorm(40)
  set.seed(4)
  full <- xi_acf(x, max_lag = 2, n_surr = 9, null = "residuals", surrogate_scale = "data")
  set.seed(4)
  partial <- xi_acf(x, max_lag = 2, n_surr = 9, null = "resid", surrogate_scale = "d")
  expect_identical(partial, full)
  expect_identical(full$settings$backend, "threads")
})
