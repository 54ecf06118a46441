# Series with missing values: na.action as acf() has it; with gaps, every statistic over the pairs
# present and surrogates that carry the data's gaps; refusals before any draw; series without
# missing values exactly as before.

# n values of a few levels (ties) with a share missing inside, never at the ends.
tied_with_gaps <- function(n, share) {
  v <- sample(c(-1, 0, 0.5, 2, 3), n, replace = TRUE)
  v[sample(2:(n - 1), round(share * n))] <- NA
  v
}

native_gapped <- function(X, filled, empirical, surrogate, ties, neighbours, n_surr,
                          windows = matrix(integer(), 0, 4), families = character(),
                          column_scores = NULL) {
  zero_based <- function(items) {
    m <- cbind(items[, 1:2, drop = FALSE] - 1L, items[, 3:4, drop = FALSE])
    storage.mode(m) <- "integer"
    m
  }
  items <- list(empirical = zero_based(empirical), surrogate = zero_based(surrogate),
                groups = 1L, keep_every = TRUE, windows = windows, window_families = families)
  settings <- list(ties = ties, scales = neighbours, families = c("values", "magnitudes"),
                   scores = numeric(), radius = 1, null_kind = "independent", max_iter = 6L,
                   rank_share = 0, gaps = TRUE, filled = filled, column_scores = column_scores)
  morva:::lagged_analysis_cpp(X, items, settings, n_surr, 1L, NULL)
}

test_that("with gaps, the data's and every surrogate's statistics are those of the pairs present", {
  set.seed(81)
  for (ties in c("chatterjee", "position")) {
    X <- cbind(tied_with_gaps(40, 0.2), tied_with_gaps(40, 0.1))
    filled <- X
    filled[is.na(X)] <- sample(c(-1, 0, 2), sum(is.na(X)), replace = TRUE)
    items <- cbind(c(1, 2, 1, 2), c(1, 1, 2, 2), c(1, 0, 3, 2), 0)
    got <- run_from_seed(82, native_gapped(X, filled, items, items, ties, c(1L, 3L), 3L))
    want <- run_from_seed(82, {
      data <- gapped_statistics_oracle(X, items, ties, c(1, 3), TRUE)
      every <- lapply(1:3, function(s) {
        S <- vapply(1:2, function(j) as.vector(iaaft(filled[, j], 1, 6, rank_tolerance = 0)), numeric(40))
        S[is.na(X)] <- NA
        gapped_statistics_oracle(S, items, ties, c(1, 3), TRUE)
      })
      list(empirical = data, every = unlist(every))
    })
    expect_identical(as.vector(got$value$empirical), want$value$empirical, label = ties)
    expect_identical(as.vector(got$value$every), want$value$every, label = ties)
    expect_identical(got$seed, want$seed, label = ties)
  }
})

test_that("xi_acf with na.pass reads xi over the pairs present, trimming missing ends", {
  set.seed(83)
  x <- c(NA, tied_with_gaps(60, 0.15), NA, NA)
  set.seed(84)
  a <- xi_acf(x, max_lag = 4, n_surr = 0, neighbours = 4, na.action = na.pass, end_match = FALSE,
              portmanteau = FALSE)
  seed <- .Random.seed
  expect_identical(a$settings$rows, 2:61)
  expect_identical(a$settings$missing$gaps[[1]], which(is.na(x))[-1][1:9])
  set.seed(84)
  want <- gapped_statistics_oracle(matrix(x[2:61]), cbind(1, 1, 1:4), "chatterjee", c(1, 4), TRUE)
  expect_identical(as.vector(a$statistics), want)
  expect_identical(.Random.seed, seed)
  # Without ties, xi_cor() of the complete pairs is the reported coefficient.
  z <- stats::rnorm(80)
  z[c(5, 6, 30, 31, 32, 70)] <- NA
  b <- xi_acf(z, max_lag = 3, n_surr = 0, na.action = na.pass, end_match = FALSE)
  for (lag in 1:3) {
    both <- !is.na(z[1:(80 - lag)]) & !is.na(z[(1 + lag):80])
    expect_equal(b$xi[[lag, "values"]], xi_cor(z[1:(80 - lag)][both], z[(1 + lag):80][both]),
                 tolerance = 1e-14)
  }
})

test_that("xi_acf's surrogates are made from the filled series and carry its gaps", {
  set.seed(85)
  x <- as.numeric(stats::arima.sim(list(ar = 0.5), 50))
  x[c(7, 8, 20, 33)] <- NA
  set.seed(86)
  a <- xi_acf(x, max_lag = 3, n_surr = 4, neighbours = 3, na.action = na.pass, end_match = FALSE,
              portmanteau = FALSE)
  seed <- .Random.seed
  set.seed(86)
  v <- morva:::normal_scores(x)
  filled <- morva:::fill_gaps(matrix(v), "gaussian", FALSE)[, 1]
  expect_identical(filled[!is.na(x)], v[!is.na(x)])
  items <- cbind(1, 1, 1:3)
  every <- vapply(1:4, function(s) {
    S <- as.vector(iaaft(filled, 1, 100))
    S[is.na(x)] <- NA
    gapped_statistics_oracle(matrix(S), items, "chatterjee", c(1, 3), TRUE)[c(1:3, 7:9)]
  }, numeric(6))
  expect_equal(as.vector(a$null$pointwise), as.vector(every), tolerance = 1e-14)
  expect_identical(.Random.seed, seed)
})

test_that("the window families with gaps use each series' present values and pairs", {
  present_scores <- function(v) {
    v[!is.na(v)] <- stats::qnorm(rank(v[!is.na(v)]) / (sum(!is.na(v)) + 1))
    v
  }
  squares_gapped <- function(lead, follow) {
    centred <- function(v) {
      s <- present_scores(v)^2
      s <- s - mean(s, na.rm = TRUE)
      s[is.na(s)] <- 0
      s
    }
    a <- centred(lead)
    b <- centred(follow)
    n <- length(a)
    sum(vapply(1:10, function(k) sum(a[1:(n - k)] * b[(k + 1):n]), 0)) / sqrt(sum(a^2) * sum(b^2))
  }
  bds_gapped <- function(v) {
    z <- present_scores(v)
    n <- length(z)
    t <- which(!is.na(z[-n]) & !is.na(z[-1]))
    share <- function(m) mean(m[upper.tri(m)])
    close_lead <- abs(outer(z[t], z[t], "-")) < 1
    close_follow <- abs(outer(z[t + 1], z[t + 1], "-")) < 1
    share(close_lead & close_follow) - share(close_follow)^2
  }
  set.seed(87)
  v <- as.numeric(stats::arima.sim(list(ar = 0.4), 90))
  w <- stats::rnorm(90)
  v[c(4, 5, 6, 40, 71)] <- NA
  w[c(10, 40, 41)] <- NA
  X <- cbind(v, w)
  windows <- matrix(c(0L, 0L, 1L, 10L, 0L, 1L, 1L, 10L, 0L, 0L, 1L, 1L), ncol = 4, byrow = TRUE)
  out <- native_gapped(X, NULL, matrix(c(1, 2, 1, 0), 1), matrix(c(1, 2, 1, 0), 1), "chatterjee",
                       1L, 0L, windows, c("squares", "squares", "bds"),
                       lapply(colSums(!is.na(X)), morva:::normal_score_table))
  expect_equal(as.vector(out$window_empirical),
               c(squares_gapped(v, v), squares_gapped(v, w), bds_gapped(v)), tolerance = 1e-12)
})

test_that("a series without missing values gives the same result and draws whatever na.action", {
  set.seed(88)
  x <- as.numeric(stats::arima.sim(list(ar = 0.5), 80))
  y <- stats::rnorm(80)
  calls <- list(
    acf = function(na) xi_acf(x, max_lag = 3, n_surr = 9, na.action = na),
    ccf = function(na) xi_ccf(x, y, max_lag = 2, n_surr = 9, na.action = na),
    matrix = function(na) xi_matrix(cbind(x, y, x2 = x^2), max_lag = 1, n_surr = 5, na.action = na)
  )
  for (name in names(calls)) {
    default <- run_from_seed(89, calls[[name]](na.fail))
    for (na in list(na.pass, na.omit, "na.pass")) {
      expect_identical(run_from_seed(89, calls[[name]](na)), default, label = name)
    }
  }
})

test_that("other na.actions are applied first, and must leave no missing value", {
  x <- as.numeric(1:40 %% 7)
  x[c(10, 20)] <- NA
  set.seed(90)
  omitted <- xi_acf(x, max_lag = 2, n_surr = 0, na.action = na.omit, end_match = FALSE)
  expect_identical(omitted$settings$n, 38L)
  expect_identical(omitted$settings$missing[c("action", "kept", "count")],
                   list(action = "na.omit", kept = FALSE, count = 2))
  # The longest stretch without missing values: 21 to 40.
  contiguous <- xi_acf(ts(x), max_lag = 2, n_surr = 0, na.action = na.contiguous)
  expect_identical(contiguous$settings$n, 20L)
  expect_identical(contiguous$settings$tsp, c(21, 40, 1))
})

test_that("refusals of missing values name the argument and come before any draw", {
  x <- as.numeric(stats::arima.sim(list(ar = 0.5), 60))
  x[c(10, 11, 30)] <- NA
  y <- stats::rnorm(60)
  cases <- list(
    list(quote(xi_acf(x)), "`x` has 3 missing value(s) (NA or NaN); remove or fill them"),
    list(quote(xi_acf(x, na.action = na.pass, null = "residuals")),
         "null = \"residuals\" cannot take the gaps that na.action = na.pass keeps inside `x`"),
    list(quote(xi_ccf(x, y, na.action = na.pass, null = "shared_phases")),
         "null = \"shared_phases\" cannot take the gaps"),
    list(quote(xi_acf(x, na.action = "no_such_action")), "`na.action` must be a function"),
    list(quote(xi_acf(x, na.action = 3)), "`na.action` must be a function"),
    list(quote(xi_acf(x, na.action = function(v) v)), "left 3 missing value(s) in `x`"),
    list(quote(xi_acf(c(NA, NA, NA, 1), na.action = na.pass, max_lag = 1)),
         "the stretch of `x` without missing ends has 1 time points"),
    list(quote(xi_acf(rep(NA_real_, 9), na.action = na.pass)), "`x` has only missing values"),
    list(quote(xi_matrix(cbind(a = c(1:5, NA, NA), b = c(NA, NA, NA, NA, NA, 1, 2)),
                         na.action = na.pass)), "have no time at which all of them are present")
  )
  for (case in cases) {
    set.seed(91)
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE)
    expect_identical(.Random.seed, { set.seed(91); .Random.seed }, label = deparse(case[[1]]))
  }
})

test_that("the gaussian fill draws from the conditional distribution of the missing values", {
  set.seed(92)
  phi <- c(1.2, -0.5, 0.1)
  y <- as.numeric(stats::arima.sim(list(ar = phi), 40, sd = sqrt(0.7)))
  missing <- c(1, 2, 7:10, 20, 22, 39, 40)
  # The dense reading: the AR(3) process' covariance, conditioned on the present values; the draw
  # is its mean plus the noise through the Cholesky factor of the conditional precision.
  rho <- stats::ARMAacf(ar = phi, lag.max = 39)
  cov <- stats::toeplitz(0.7 / (1 - sum(phi * rho[2:4])) * rho)
  present <- setdiff(1:40, missing)
  mean <- cov[missing, present] %*% solve(cov[present, present], y[present])
  spread <- cov[missing, missing] -
    cov[missing, present] %*% solve(cov[present, present], cov[present, missing])
  set.seed(93)
  drawn <- morva:::conditional_draws(y, missing, phi, 0.7)
  expect_identical(.Random.seed, { set.seed(93); stats::rnorm(10); .Random.seed })
  set.seed(93)
  e <- stats::rnorm(length(missing))
  expect_equal(drawn, as.vector(mean + backsolve(chol(solve(spread)), e)), tolerance = 1e-10)
})

test_that("the markov fill keeps a coarse series' values, one draw per missing value", {
  set.seed(94)
  v <- as.numeric(stats::arima.sim(list(ar = 0.7), 120) > 0.3)
  v[c(5, 6, 7, 50, 119)] <- NA
  set.seed(95)
  filled <- morva:::markov_fill(v)
  expect_identical(.Random.seed, seed_after(95, 5))
  expect_identical(filled[!is.na(v)], v[!is.na(v)])
  expect_true(all(filled %in% c(0, 1)))
})

test_that("airquality's ozone runs with its gaps and says how it treated them", {
  set.seed(96)
  a <- xi_acf(airquality$Ozone, max_lag = 3, n_surr = 19, neighbours = 5, na.action = na.pass)
  set.seed(97)
  cc <- xi_ccf(airquality$Ozone, airquality$Solar.R, max_lag = 2, n_surr = 19, neighbours = 5,
               na.action = na.pass)
  expect_snapshot({
    a
    summary(cc)
  })
})
