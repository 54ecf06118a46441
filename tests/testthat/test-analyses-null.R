# The nulls of the analyses, through the R face: with the registered routines' settings the R face
# returns what those routines return; the independence null and the residual null are the
# documented compositions, draw for draw.

routine <- function(name) function(...) .Call(paste0("_morva_", name), ..., PACKAGE = "morva")

registered_settings <- list(ties = "position", neighbours = 1, magnitudes = FALSE,
                            surrogate_scale = "data", end_match = FALSE, rank_tolerance = 0)

# The cap of 10 rounds stops most of these short tests' surrogates, and says so.
capped <- "stopped by the cap max_iter = (8|10) before its rule"

tied_pair <- function(n) {
  x <- round(as.numeric(stats::arima.sim(list(ar = 0.6), n)), 1)
  list(x = x, y = round(0.5 * x^2 + stats::rnorm(n), 1))
}

with_registered <- function(f, ...) do.call(f, c(list(...), registered_settings))

test_that("with the registered routines' settings the analyses return what the routines return", {
  set.seed(60)
  p <- tied_pair(70)
  X <- cbind(a = p$x, b = p$y, c = stats::rnorm(70))
  expect_warning(
    acf <- run_from_seed(61, with_registered(xi_acf, p$x, max_lag = 4, n_surr = 6, max_iter = 10)),
    capped
  )
  raw <- run_from_seed(61, routine("compute_xi_acf_maxstat_cpp")(p$x, 4L, 6L, 10L))
  expect_identical(acf$value$xi[, "values"], as.vector(raw$value$xi_empirical))
  expect_identical(acf$value$null$pointwise[, "values", ], raw$value$pointwise_dist)
  expect_identical(acf$value$null$max[, "values, M = 1"], as.vector(raw$value$max_statistic_dist))
  expect_identical(acf$seed, raw$seed)

  expect_warning(
    cc <- run_from_seed(62, with_registered(xi_ccf, p$x, p$y, max_lag = 3, n_surr = 5,
                                            max_iter = 10, null = "shared_phases")),
    capped
  )
  raw <- run_from_seed(62, routine("compute_xi_ccf_maxstat_cpp")(p$x, p$y, 3L, 5L, 10L, TRUE))
  expect_identical(unname(cc$value$xi[, , "values"]),
                   cbind(as.vector(raw$value$xi_emp_x_leads), as.vector(raw$value$xi_emp_y_leads)))
  expect_identical(cc$value$null$max[, "lag0", "values, M = 1"], as.vector(raw$value$max_dist_lag0))
  expect_identical(cc$value$null$max[, "lagged", "values, M = 1"],
                   as.vector(raw$value$max_dist_lagged))
  expect_identical(cc$seed, raw$seed)

  expect_warning(
    m <- run_from_seed(63, with_registered(xi_matrix, X, max_lag = 2, n_surr = 5, max_iter = 10,
                                           null = "shared_phases")),
    capped
  )
  raw <- run_from_seed(63, routine("compute_xi_matrix_maxstat_cpp")(X, 2L, 5L, 10L))
  expect_identical(unname(m$value$xi[, , , "values"]), raw$value$xi_emp)
  expect_identical(m$value$null$max[, "lag0", "values, M = 1"], as.vector(raw$value$max_dist_lag0))
  expect_identical(m$value$null$max[, "lagged", "values, M = 1"],
                   as.vector(raw$value$max_dist_lagged))
  expect_identical(m$seed, raw$seed)
})

# The oracle at one neighbour count, from `seed`: every count of an analysis reads one ordering of
# each pair, so each count's statistics are the oracle's at that count, draw for draw.
oracle_at <- function(seed, neighbours, ...) {
  run_from_seed(seed, lagged_analysis_oracle(..., neighbours = neighbours))
}

test_that("the independence null draws each surrogate's series in turn, then its statistics", {
  set.seed(64)
  p <- tied_pair(60)
  expect_warning(
    got <- run_from_seed(65, xi_ccf(p$x, p$y, max_lag = 2, n_surr = 4, max_iter = 8,
                                    neighbours = 3, end_match = FALSE, rank_tolerance = 0)),
    capped
  )
  X <- morva:::on_surrogate_scale(cbind(p$x, p$y), "normal_scores")
  items <- cbind(rep(1:2, 3), rep(2:1, 3), rep(0:2, each = 2))
  oracle <- function(m) {
    oracle_at(65, m, X = X, empirical = items, surrogate = items, n_surr = 4, max_iter = 8,
              ties = "chatterjee", magnitudes = TRUE, null = "independent")
  }
  boosted <- oracle(3)
  chatterjee <- oracle(1)
  expect_identical(as.vector(aperm(got$value$statistics[, , "3", ], c(2, 1, 3))),
                   boosted$value$empirical)
  expect_identical(as.vector(aperm(got$value$xi, c(2, 1, 3))), chatterjee$value$empirical)
  expect_identical(as.vector(aperm(got$value$null$pointwise, c(2, 1, 3, 4))),
                   chatterjee$value$every)
  expect_identical(got$seed, boosted$seed)
  expect_identical(got$seed, chatterjee$seed)
})

test_that("the residual null permutes the residuals of the AR fit", {
  set.seed(66)
  x <- as.numeric(stats::arima.sim(list(ar = 0.7), 80, rand.gen = function(n) stats::rt(n, 5)))
  got <- run_from_seed(67, xi_acf(x, max_lag = 3, n_surr = 5, null = "residuals", neighbours = 5))
  fit <- stats::ar(morva:::normal_scores(x), aic = TRUE)
  r <- as.vector(stats::na.omit(fit$resid))
  oracle <- function(m) {
    oracle_at(67, m, X = matrix(r), empirical = cbind(1, 1, 1:3), surrogate = cbind(1, 1, 1:3),
              n_surr = 5, max_iter = 100, ties = "chatterjee", magnitudes = TRUE,
              null = "permutation")
  }
  boosted <- oracle(5)
  chatterjee <- oracle(1)
  expect_identical(as.vector(got$value$statistics[, "5", ]), boosted$value$empirical)
  expect_identical(as.vector(got$value$xi), chatterjee$value$empirical)
  expect_identical(as.vector(got$value$null$pointwise), chatterjee$value$every)
  expect_identical(got$seed, boosted$seed)
  expect_identical(got$value$settings$ar_order, fit$order)
  expect_output(print(got$value), sprintf("permutations of the residuals of an AR\\(%d\\)", fit$order))
})

test_that("under the residual null the default lags fit the residuals, which are fewer", {
  for (seed in c(3, 7)) {
    set.seed(seed)
    x <- rnorm(6) # ar() fits order 1 (seed 3) or 2 (seed 7): 5 or 4 residuals
    got <- xi_acf(x, null = "residuals", n_surr = 9)
    residuals <- 6 - got$settings$ar_order
    expect_gt(got$settings$ar_order, 0)
    expect_identical(got$lag, seq_len(residuals - 2), label = paste("seed", seed))
    # Lags asked for are kept, and refused in plain words when the residuals are too few.
    expect_error(xi_acf(x, null = "residuals", max_lag = 4),
                 sprintf(paste0("^the residuals of `x` has %d time points, too few for max_lag = 4",
                                ": .*; give `max_lag` of at most %d$"), residuals, residuals - 2))
  }
})

test_that("both cross nulls give the data's own statistics and differ in their maxima", {
  set.seed(68)
  p <- tied_pair(100)
  X <- cbind(p$x, p$y, -p$x)
  calls <- list(
    ccf = function(null) xi_ccf(p$x, p$y, max_lag = 3, n_surr = 9, null = null),
    matrix = function(null) xi_matrix(X, max_lag = 2, n_surr = 9, null = null)
  )
  for (name in names(calls)) {
    independent <- run_from_seed(69, calls[[name]]("independent"))$value
    shared <- run_from_seed(69, calls[[name]]("shared_phases"))$value
    expect_identical(independent$xi, shared$xi, label = name)
    expect_false(isTRUE(all.equal(independent$null$max, shared$null$max)), label = name)
    expect_output(print(independent), "IAAFT surrogates of each series")
    expect_output(print(shared), "multivariate IAAFT surrogates \\(shared phases\\)")
  }
})

test_that("the residual null takes series that ar() cannot fit as the surrogate null does", {
  set.seed(68)
  v <- rnorm(40)
  cases <- list(
    # A constant series is its own residual: NA statistics, as under the surrogate null.
    list(data = rep(3, 30), like = rep(3, 30), scale = "normal_scores"),
    # Values whose squares overflow: the same residuals up to a power of two, so the same ranks.
    list(data = v * 2^1000, like = v, scale = "data"),
    list(data = v * 2^-1000, like = v, scale = "data"),
    # Near the largest double, where the nearest power of two (2^1024) is not finite.
    list(data = v / max(abs(v)) * 1.5 * 2^1023, like = v / max(abs(v)) * 1.5, scale = "data"),
    list(data = -v / max(abs(v)) * 1.5 * 2^1023, like = -v / max(abs(v)) * 1.5, scale = "data")
  )
  for (case in cases) {
    label <- format(case$data[1])
    got <- run_from_seed(69, suppressWarnings(
      xi_acf(case$data, max_lag = 3, n_surr = 9, null = "residuals", surrogate_scale = case$scale)
    ))
    want <- run_from_seed(69, suppressWarnings(
      xi_acf(case$like, max_lag = 3, n_surr = 9, null = "residuals", surrogate_scale = case$scale)
    ))
    expect_s3_class(got$value, "xi_acf")
    expect_identical(got$value$xi, want$value$xi, label = label)
    expect_identical(got$value$null, want$value$null, label = label)
    expect_identical(got$seed, want$seed, label = label)
  }
  flat <- run_from_seed(69, suppressWarnings(xi_acf(rep(3, 30), max_lag = 3, n_surr = 9)))
  constant <- run_from_seed(69, suppressWarnings(
    xi_acf(rep(3, 30), max_lag = 3, n_surr = 9, null = "residuals")
  ))
  expect_true(all(is.na(constant$value$xi)))
  expect_identical(constant$value$xi, flat$value$xi)
  expect_identical(constant$value$p_global, flat$value$p_global)
})
