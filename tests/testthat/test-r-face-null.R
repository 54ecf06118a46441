# The two nulls of xi_ccf and xi_matrix. Under the independence null each series gets its own batch
# of IAAFT surrogates and every surrogate set is analysed by the lagged matrix routine without
# surrogates of its own; the results, and the random stream they leave, must be those of a plain R
# composition of the routines in the documented draw order. The Monte Carlo checks hold the null's
# size to binomial noise around alpha and its power on real dependence.

routine <- function(name) function(...) .Call(paste0("_morva_", name), ..., PACKAGE = "morva")

ar1 <- function(n, phi) as.numeric(stats::arima.sim(list(ar = phi), n, sd = sqrt(1 - phi^2)))

# The surrogate maxima over the ordered pairs of columns in `pairs`, taken as the routines take
# running maxima: from -1, replaced only by a strictly greater value.
composed_null <- function(M, pairs, max_lag, n_surr, max_iter) {
  batches <- lapply(seq_len(ncol(M)), function(j) {
    routine("surrogate_iaaft_cpp")(M[, j], n_surr, max_iter)
  })
  lag0 <- numeric(n_surr)
  lagged <- numeric(n_surr)
  for (s in seq_len(n_surr)) {
    S <- sapply(batches, function(b) b[, s])
    cube <- routine("compute_xi_matrix_maxstat_cpp")(S, max_lag, 0L, max_iter)$xi_emp
    m0 <- -1
    mL <- -1
    for (p in seq_len(nrow(pairs))) {
      i <- pairs[p, 1]
      j <- pairs[p, 2]
      if (cube[i, j, 1] > m0) m0 <- cube[i, j, 1]
      for (l in seq_len(max_lag)) if (cube[i, j, l + 1] > mL) mL <- cube[i, j, l + 1]
    }
    lag0[s] <- m0
    lagged[s] <- mL
  }
  list(lag0 = lag0, lagged = lagged)
}

composed_ccf <- function(x, y, max_lag, n_surr, max_iter, bidirectional, scale) {
  v <- morva:::on_surrogate_scale(as.numeric(x), scale)
  w <- morva:::on_surrogate_scale(as.numeric(y), scale)
  emp <- routine("compute_xi_ccf_maxstat_cpp")(v, w, max_lag, 0L, max_iter, bidirectional)
  pairs <- if (bidirectional) rbind(c(1, 2), c(2, 1)) else rbind(c(1, 2))
  xi <- cbind(as.vector(emp$xi_emp_x_leads))
  if (bidirectional) xi <- cbind(xi, as.vector(emp$xi_emp_y_leads))
  list(xi = xi, null = composed_null(cbind(v, w), pairs, max_lag, n_surr, max_iter))
}

composed_matrix <- function(X, max_lag, n_surr, max_iter, scale) {
  M <- morva:::on_surrogate_scale(X, scale)
  emp <- routine("compute_xi_matrix_maxstat_cpp")(M, max_lag, 0L, max_iter)
  k <- ncol(X)
  pairs <- which(diag(k) == 0, arr.ind = TRUE)
  list(xi = emp$xi_emp, null = composed_null(M, pairs, max_lag, n_surr, max_iter))
}

# Series with many ties, so that the xi values of the data and of every surrogate draw from the
# random stream and a wrong draw order or count shows in the results.
tied_pair <- function(n) {
  x <- round(ar1(n, 0.6), 1)
  list(x = x, y = round(0.5 * x^2 + stats::rnorm(n), 1))
}

test_that("the independence null is the documented composition of the routines, draw for draw", {
  set.seed(60)
  p <- tied_pair(80)
  X3 <- cbind(a = p$x, b = p$y, c = round(stats::rnorm(80), 1))
  cases <- list(
    list(f = function() xi_ccf(p$x, p$y, max_lag = 3, n_surr = 7, max_iter = 10),
         g = function() composed_ccf(p$x, p$y, 3L, 7L, 10L, TRUE, "normal_scores")),
    list(f = function() xi_ccf(p$x, p$y, max_lag = 2, n_surr = 6, max_iter = 5,
                               bidirectional = FALSE, surrogate_scale = "data"),
         g = function() composed_ccf(p$x, p$y, 2L, 6L, 5L, FALSE, "data")),
    list(f = function() xi_ccf(p$x, p$y, max_lag = 0, n_surr = 5, max_iter = 5),
         g = function() composed_ccf(p$x, p$y, 0L, 5L, 5L, TRUE, "normal_scores")),
    list(f = function() xi_ccf(p$x, p$y, max_lag = 2, n_surr = 0),
         g = function() composed_ccf(p$x, p$y, 2L, 0L, 100L, TRUE, "normal_scores")),
    list(f = function() xi_matrix(X3, max_lag = 2, n_surr = 5, max_iter = 10),
         g = function() composed_matrix(X3, 2L, 5L, 10L, "normal_scores")),
    list(f = function() xi_matrix(X3[, 1:2], max_lag = 0, n_surr = 4, max_iter = 3,
                                  surrogate_scale = "data"),
         g = function() composed_matrix(X3[, 1:2], 0L, 4L, 3L, "data"))
  )
  for (i in seq_along(cases)) {
    got <- run_from_seed(61, cases[[i]]$f())
    want <- run_from_seed(61, cases[[i]]$g())
    expect_identical(got$value$settings$null, "independent", label = i)
    expect_identical(got$value$null, want$value$null, label = i)
    expect_identical(unname(got$value$xi), unname(want$value$xi), label = i)
    expect_identical(got$seed, want$seed, label = i)
    expect_identical(run_from_seed(61, cases[[i]]$f()), got, label = i)
  }
  expect_true(all(run_from_seed(61, cases[[3]]$f())$value$null$lagged == -1))
})

test_that("both nulls give the data's own xi values, drawn first, and differ in their maxima", {
  set.seed(62)
  p <- tied_pair(100)
  X <- cbind(p$x, p$y, -p$x)
  calls <- list(
    ccf = function(null) xi_ccf(p$x, p$y, max_lag = 3, n_surr = 9, max_iter = 10, null = null),
    matrix = function(null) xi_matrix(X, max_lag = 2, n_surr = 9, max_iter = 10, null = null)
  )
  for (name in names(calls)) {
    independent <- run_from_seed(63, calls[[name]]("independent"))$value
    shared <- run_from_seed(63, calls[[name]]("shared_phases"))$value
    expect_identical(independent$xi, shared$xi, label = name)
    expect_false(isTRUE(all.equal(independent$null, shared$null)), label = name)
    expect_identical(c(independent$settings$null, shared$settings$null),
                     c("independent", "shared_phases"), label = name)
    expect_output(print(independent), "independent univariate IAAFT")
    expect_output(print(shared), "multivariate IAAFT \\(shared phases\\)")
  }
  expect_error(xi_ccf(p$x, p$y, null = "bootstrap"), "should be one of")
  expect_error(xi_matrix(X, null = "none"), "should be one of")
})

# Family-wise p-values of the lag-0 test and of the lagged test, one row per pair of series.
familywise_p <- function(pairs, null) {
  t(vapply(pairs, function(p) {
    cc <- xi_ccf(p$x, p$y, max_lag = 3, n_surr = 39, max_iter = 20, null = null)
    c(lag0 = min(cc$p_value[1, ]), lagged = min(cc$p_value[-1, ]), x_leads_1 = cc$p_value[[2, 1]])
  }, numeric(3)))
}

test_that("the independence null holds its size on independent AR(1) pairs", {
  set.seed(64)
  pairs <- replicate(60, list(x = ar1(150, 0.5), y = ar1(150, 0.5)), simplify = FALSE)
  p <- familywise_p(pairs, "independent")
  # With 39 surrogates both levels are attainable p-values, so under an exact null each test
  # rejects with probability alpha; the bounds leave out 0.1 % of the binomial on each side.
  for (test in c("lag0", "lagged")) {
    for (alpha in c(0.05, 0.2)) {
      bounds <- stats::qbinom(c(5e-4, 1 - 5e-4), nrow(p), alpha)
      rejections <- sum(p[, test] <= alpha)
      expect_gte(rejections, bounds[1], label = paste(test, alpha))
      expect_lte(rejections, bounds[2], label = paste(test, alpha))
    }
  }
})

test_that("the independence null finds nonlinear lagged and simultaneous dependence", {
  n <- 150
  set.seed(65)
  nonlinear <- replicate(20, {
    x <- ar1(n + 1, 0.5)
    list(x = x[-1], y = 0.5 * (x[-(n + 1)]^2 - 1) + 0.5 * stats::rnorm(n))
  }, simplify = FALSE)
  simultaneous <- replicate(20, {
    x <- ar1(n, 0.5)
    list(x = x, y = 0.8 * x + stats::rnorm(n))
  }, simplify = FALSE)
  at_least <- stats::qbinom(5e-4, 20, 0.9)
  p <- familywise_p(nonlinear, "independent")
  expect_gte(sum(p[, "x_leads_1"] <= 0.05), at_least)
  p <- familywise_p(simultaneous, "independent")
  expect_gte(sum(p[, "lag0"] <= 0.05), at_least)
  p <- familywise_p(simultaneous[1:5], "shared_phases")
  expect_true(all(p[, "lag0"] > 0.05))
})
