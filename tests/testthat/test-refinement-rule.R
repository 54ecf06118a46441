# The refinement's stopping rule through the R face (rank_tolerance): the registered rule gives the
# registered routines' surrogates and draws; the rank rule stops earlier on long series, draws the
# same, and each result records its rounds and spectral discrepancy.

persistent_series <- function(n, seed) {
  set.seed(seed)
  as.numeric(stats::arima.sim(list(ar = 0.9), n))
}

test_that("rank_tolerance = 0 gives the registered routines' surrogates and draws", {
  x <- persistent_series(3000, 80)
  for (max_iter in c(0L, 7L, 100L)) {
    got <- run_from_seed(81, iaaft(x, n_surr = 3, max_iter = max_iter, rank_tolerance = 0))
    frozen <- run_from_seed(81, routine_call("surrogate_iaaft_cpp", list(x, 3L, max_iter)))
    expect_identical(unname(unclass(got$value)[, ]), frozen$value)
    expect_identical(got$seed, frozen$seed)
    expect_identical(attr(got$value, "rounds") <= max_iter, rep(TRUE, 3))
  }
  settings <- list(max_lag = 2, n_surr = 4, ties = "position", neighbours = 1, magnitudes = FALSE,
                   surrogate_scale = "data", end_match = FALSE, rank_tolerance = 0)
  acf <- run_from_seed(82, do.call(xi_acf, c(list(x), settings)))
  raw <- run_from_seed(82, routine_call("compute_xi_acf_maxstat_cpp", list(x, 2L, 4L, 100L)))
  expect_identical(acf$value$null$pointwise[, "values", ], raw$value$pointwise_dist)
  expect_identical(acf$seed, raw$seed)
})

test_that("the rank rule stops at the first round that moves too few values, drawing the same", {
  x <- persistent_series(10000, 83)
  ranks <- run_from_seed(84, iaaft(x, n_surr = 2))
  registered <- run_from_seed(84, iaaft(x, n_surr = 2, rank_tolerance = 0))
  rounds <- attr(ranks$value, "rounds")
  expect_true(all(rounds < attr(registered$value, "rounds")))
  expect_identical(ranks$seed, registered$seed)
  # Stopped at round r, a surrogate is the remap of the iterate that r - 1 registered rounds leave.
  for (j in 1:2) {
    set.seed(84)
    if (j == 2) invisible(stats::runif(length(x)))
    fixed <- iaaft(x, max_iter = rounds[j] - 1, rank_tolerance = 0)
    expect_identical(as.vector(fixed), as.vector(ranks$value[, j]))
  }
  expect_true(all(attr(ranks$value, "discrepancy") > 0 & attr(ranks$value, "discrepancy") < 0.01))
  expect_identical(sort(ranks$value[, 2]), sort(x))
})

test_that("every analysis records each surrogate's rounds and discrepancy per series", {
  set.seed(85)
  X <- cbind(a = stats::arima.sim(list(ar = 0.5), 400), b = stats::rnorm(400),
             c = sample(0:2, 400, replace = TRUE))
  cases <- list(
    list(quote(xi_acf(X[, "a"], n_surr = 5)), c(TRUE)),
    list(quote(xi_acf(X[, "a"], n_surr = 5, null = "residuals")), c(FALSE)),
    list(quote(xi_ccf(X[, "a"], X[, "b"], n_surr = 5, null = "shared_phases")), c(TRUE, TRUE)),
    list(quote(xi_matrix(X, max_lag = 1, n_surr = 5)), c(TRUE, TRUE, FALSE)),
    list(quote(xi_acf(X[, "a"], n_surr = 0)), c(TRUE))
  )
  for (case in cases) {
    label <- deparse1(case[[1]])
    result <- eval(case[[1]])
    rounds <- result$refinement$rounds
    expect_identical(dim(rounds), c(result$settings$n_surr, length(case[[2]])), label = label)
    expect_identical(colnames(rounds), result$settings$series_labels, label = label)
    refined <- rep(case[[2]], each = nrow(rounds))
    expect_true(all(rounds[refined] >= 1 & rounds[refined] <= 100), label = label)
    expect_true(all(is.na(rounds[!refined])), label = label)
    expect_identical(is.na(result$refinement$discrepancy), is.na(rounds), label = label)
  }
})

test_that("summaries show the refinement, and a cap that stops many surrogates warns", {
  x <- persistent_series(300, 86)
  set.seed(87)
  a <- xi_acf(x, n_surr = 9)
  line <- grep("^IAAFT refinement", capture.output(summary(a)), value = TRUE)
  rounds <- a$refinement$rounds
  expect_match(line, sprintf(paste0(
    "^IAAFT refinement: median %s rounds, at most %d \\(rank_tolerance = 0.001, max_iter = 100, ",
    "cap reached by 0\\); largest spectral discrepancy 0\\.0[0-9]+$"),
    format(stats::median(rounds)), max(rounds)))
  expect_false(any(grepl("^IAAFT refinement", capture.output(print(a)))))
  set.seed(87)
  expect_warning(xi_acf(x, n_surr = 9, max_iter = 3),
                 "the refinement of 9 of 9 IAAFT surrogates was stopped by the cap max_iter = 3")
  set.seed(87)
  expect_no_warning(xi_acf(x, n_surr = 9, max_iter = 0))
  residuals <- xi_acf(x, n_surr = 9, null = "residuals")
  expect_false(any(grepl("^IAAFT refinement", capture.output(summary(residuals)))))
})

test_that("rank_tolerance is refused before any draw unless a number from 0 to below 1", {
  x <- persistent_series(50, 88)
  message <- "`rank_tolerance` must be a single number >= 0 and < 1 \\(0 for the registered rule\\)"
  cases <- list(
    list(quote(iaaft(x, rank_tolerance = -0.001)), paste0(message, ", not -0.001")),
    list(quote(iaaft(x, rank_tolerance = 1)), paste0(message, ", not 1")),
    list(quote(xi_acf(x, rank_tolerance = NA)), paste0(message, ", not NA")),
    list(quote(xi_acf(x, rank_tolerance = "1e-3")), paste0(message, ", not \"1e-3\"")),
    list(quote(xi_ccf(x, rev(x), rank_tolerance = c(0, 1e-3))), "not numeric of length 2"),
    list(quote(xi_matrix(cbind(x, rev(x)), rank_tolerance = NULL)), paste0(message, ", not NULL"))
  )
  expect_refused_before_drawing(cases)
})
