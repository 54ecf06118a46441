# p-values, thresholds and how the analyses wire their surrogate distributions to them.

test_that("p-values count the observed value as one more surrogate draw", {
  null <- c(0.1, 0.2, 0.2, 0.3)
  cases <- list(
    list(observed = 0.35, p = 1 / 5),
    list(observed = 0.3, p = 2 / 5),
    list(observed = 0.2, p = 4 / 5),
    list(observed = 0.15, p = 4 / 5),
    list(observed = 0.05, p = 5 / 5),
    list(observed = -1, p = 5 / 5)
  )
  for (case in cases) {
    expect_identical(morva:::mc_p_value(case$observed, null), case$p, label = case$observed)
  }
  expect_identical(morva:::mc_p_value(0.5, numeric(0)), 1)
})

test_that("thresholds pick the surrogate value above which p <= alpha", {
  cases <- list(
    list(null = (1:19) / 100, alpha = 0.05, threshold = 0.19),
    list(null = (1:19) / 100, alpha = 0.1, threshold = 0.18),
    list(null = (99:1) / 100, alpha = 0.29, threshold = 0.71), # 0.29 * 100 < 29 in floating point
    list(null = c(0.4, 0.4, 0.4, 0.1), alpha = 0.4, threshold = 0.4),
    list(null = (1:10) / 10, alpha = 0.05, threshold = NA_real_), # p >= 1/11 always
    list(null = numeric(0), alpha = 0.5, threshold = NA_real_)
  )
  for (case in cases) {
    expect_identical(morva:::mc_threshold(case$null, case$alpha), case$threshold,
                     label = paste(length(case$null), case$alpha))
  }
  set.seed(5)
  for (i in 1:300) {
    null <- sample(round(stats::runif(6), 1), sample(0:60, 1), replace = TRUE)
    alpha <- sample(c(0.01, 0.05, 0.07, 0.1, 0.29, 0.5), 1)
    observed <- sample(c(null, round(stats::runif(3), 1)), 1)
    threshold <- morva:::mc_threshold(null, alpha)
    above <- !is.na(threshold) && observed > threshold
    expect_identical(above, morva:::mc_p_value(observed, null) <= alpha)
  }
})

test_that("the global test rejects at most alpha of an exchangeable pool, ties included", {
  set.seed(6)
  for (trial in 1:40) {
    members <- sample(c(10, 20, 40), 1)
    families <- sample(1:4, 1)
    pool <- matrix(sample(c(round(stats::runif(5), 1), NA), members * families, TRUE), members)
    alpha <- sample(c(0.05, 0.1, 0.25), 1)
    rejections <- vapply(seq_len(members), function(i) {
      morva:::global_test(pool[i, ], pool[-i, , drop = FALSE], alpha)$p_global <= alpha
    }, logical(1))
    expect_lte(sum(rejections), floor(alpha * members + 1e-9), label = paste("trial", trial))
  }
})

test_that("a statistic is declared significant exactly when the global test rejects on it", {
  set.seed(7)
  for (trial in 1:60) {
    families <- sample(1:4, 1)
    n_surr <- sample(c(19, 39, 99), 1)
    statistics <- lapply(seq_len(families), function(f) {
      replace(stats::rnorm(sample(1:5, 1), sample(c(0, 1.5), 1)), sample(c(0, 1), 1), NA)
    })
    null <- lapply(seq_len(families), function(f) pmax(stats::rnorm(n_surr), stats::rnorm(n_surr)))
    tested <- morva:::test_families(statistics, null, 0.05)
    declared <- any(unlist(tested$significant))
    expect_identical(declared, tested$p_global <= 0.05, label = paste("trial", trial))
    expect_identical(tested$p_global, min(1, unlist(tested$p_adjusted), na.rm = TRUE))
    for (f in seq_len(families)) {
      above <- !is.na(statistics[[f]]) & statistics[[f]] > tested$threshold[f] + 1e-9
      expect_true(all(tested$significant[[f]][above]), label = paste("trial", trial, f))
    }
  }
})

test_that("a nonlinear map is found at lag 1 with the smallest attainable p-value", {
  x <- numeric(300)
  x[1] <- 0.3
  for (t in 2:300) x[t] <- 4 * x[t - 1] * (1 - x[t - 1])
  expect_lt(abs(stats::acf(x, 1, plot = FALSE)$acf[2]), 0.1)
  set.seed(8)
  a <- xi_acf(x, max_lag = 4, n_surr = 19)
  expect_identical(a$p_global, 1 / 20)
  expect_identical(min(a$tests$p_family[a$tests$family == "values"]), 1 / 20)
  expect_identical(a$p_pointwise[[1, "values"]], 1 / 20)
  expect_true(a$significant[[1, "values"]])
  expect_identical(summary(a)$significant$values[1], 1L)
})

test_that("each analysis tests its statistics against the right surrogate distributions", {
  set.seed(21)
  x <- as.numeric(log(lynx))
  a <- xi_acf(x, max_lag = 6, n_surr = 29, alpha = 0.1, neighbours = c(1, 4))
  for (f in c("values", "magnitudes")) {
    expect_identical(a$p_pointwise[, f],
                     vapply(1:6, function(k) morva:::mc_p_value(a$xi[k, f], a$null$pointwise[k, f, ]),
                            numeric(1)))
    expect_identical(a$null$max[, paste0(f, ", M = 1")], apply(a$null$pointwise[, f, ], 2, max))
    boosted <- paste0(f, ", M = 4")
    expect_identical(a$tests$p_family[a$tests$name == boosted],
                     min(morva:::mc_p_value(a$statistics[, "4", f], a$null$max[, boosted])))
  }
  expect_identical(a$null$joint, a$null$max[, "magnitudes summed over lags, M = 4"])
  set.seed(22)
  y <- c(0, x[-length(x)]^2) + stats::rnorm(length(x))
  cc <- xi_ccf(x, y, max_lag = 3, n_surr = 19, neighbours = c(1, 3))
  expect_identical(dim(cc$xi), c(4L, 2L, 2L))
  for (f in c("values", "magnitudes")) {
    one <- paste0(f, ", M = 1")
    expect_identical(cc$null$max[, "lag0", one], apply(cc$null$pointwise[1, , f, ], 2, max))
    expect_identical(cc$null$max[, "lagged", one],
                     apply(cc$null$pointwise[-1, , f, ], 3, max))
  }
  m <- xi_matrix(cbind(a = x, b = y, c = -y), max_lag = 2, n_surr = 19)
  expect_identical(dim(m$xi), c(3L, 3L, 3L, 2L))
  diagonal <- slice.index(m$xi, 1) == slice.index(m$xi, 2)
  expect_true(all(is.na(m$p_adjusted[diagonal])))
  expect_false(any(m$significant[diagonal]))
  expect_false(anyNA(m$xi))
})
