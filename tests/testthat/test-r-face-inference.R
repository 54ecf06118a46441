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

test_that("a nonlinear map is found at lag 1 with the smallest attainable p-value", {
  x <- numeric(300)
  x[1] <- 0.3
  for (t in 2:300) x[t] <- 4 * x[t - 1] * (1 - x[t - 1])
  expect_lt(abs(stats::acf(x, 1, plot = FALSE)$acf[2]), 0.1)
  set.seed(8)
  a <- xi_acf(x, max_lag = 4, n_surr = 19, alpha = 0.05)
  expect_identical(a$p_familywise[1], 1 / 20)
  expect_identical(a$p_pointwise[1], 1 / 20)
  expect_gt(a$xi[1], a$threshold_familywise)
  expect_identical(summary(a)$lags_familywise[1], 1L)
})

test_that("xi_acf tests each lag against that lag's surrogates and against the maxima", {
  x <- as.numeric(log(lynx))
  set.seed(21)
  a <- xi_acf(x, max_lag = 6, n_surr = 29, alpha = 0.1)
  set.seed(21)
  raw <- .Call("_morva_compute_xi_acf_maxstat_cpp", morva:::normal_scores(x), 6L, 29L, 100L,
               PACKAGE = "morva")
  expect_identical(a$xi, as.vector(raw$xi_empirical))
  for (k in 1:6) {
    surr <- raw$pointwise_dist[k, ]
    expect_identical(a$p_pointwise[k], (1 + sum(surr >= a$xi[k])) / 30)
    expect_identical(a$threshold_pointwise[k], sort(surr)[27])
    expect_identical(a$p_familywise[k], (1 + sum(raw$max_statistic_dist >= a$xi[k])) / 30)
  }
  expect_identical(a$threshold_familywise, sort(raw$max_statistic_dist)[27])
})

test_that("xi_ccf tests lag 0 against the lag-0 maxima and other lags against the lagged ones", {
  r <- diff(log(EuStockMarkets[1:400, ]))
  set.seed(22)
  cc <- xi_ccf(r[, 1], r[, 4], max_lag = 3, n_surr = 19, null = "shared_phases")
  set.seed(22)
  raw <- .Call("_morva_compute_xi_ccf_maxstat_cpp", morva:::normal_scores(r[, 1]),
               morva:::normal_scores(r[, 4]), 3L, 19L, 100L, TRUE, PACKAGE = "morva")
  expect_identical(unname(cc$xi),
                   cbind(as.vector(raw$xi_emp_x_leads), as.vector(raw$xi_emp_y_leads)))
  p <- function(v, null) (1 + sum(null >= v)) / 20
  for (d in 1:2) {
    expect_identical(cc$p_value[[1, d]], p(cc$xi[[1, d]], raw$max_dist_lag0))
    for (l in 2:4) expect_identical(cc$p_value[[l, d]], p(cc$xi[[l, d]], raw$max_dist_lagged))
  }
  expect_identical(cc$threshold, c(lag0 = max(raw$max_dist_lag0),
                                   lagged = max(raw$max_dist_lagged)))
  one_way <- xi_ccf(r[, 1], r[, 4], max_lag = 0, n_surr = 19, bidirectional = FALSE)
  expect_identical(dim(one_way$xi), c(1L, 1L))
  expect_identical(one_way$threshold[["lagged"]], NA_real_)
})

test_that("xi_matrix names its cube, leaves the diagonal untested and lists what exceeds", {
  set.seed(23)
  n <- 120
  a <- stats::rnorm(n)
  b <- c(0, a[-n]^2) + 0.1 * stats::rnorm(n) # b follows a's square one step later
  cc <- stats::rnorm(n)
  m <- xi_matrix(cbind(a = a, b = b, c = cc), max_lag = 2, n_surr = 19)
  expect_identical(dimnames(m$xi), list(lead = c("a", "b", "c"), follow = c("a", "b", "c"),
                                        lag = c("0", "1", "2")))
  set.seed(1)
  expect_identical(m$xi["a", "b", "1"], xi_cor(a[1:(n - 1)], b[2:n]))
  expect_identical(m$xi["b", "a", "2"], xi_cor(b[1:(n - 2)], a[3:n]))
  expect_true(all(is.na(m$p_value[cbind(1:3, 1:3, 1)])))
  expect_true(all(is.na(m$p_value[cbind(1:3, 1:3, 3)])))
  expect_false(anyNA(m$p_value["a", "c", ]))
  top <- m$significant[1, ]
  expect_identical(c(top$lead, top$follow, as.character(top$lag)), c("a", "b", "1"))
  expect_identical(top$p_value, 1 / 20)
  cells <- as.data.frame(m)
  expect_identical(nrow(cells), 27L)
  hits <- cells[!is.na(cells$p_value) & cells$p_value <= 0.05, ]
  expect_setequal(paste(hits$lead, hits$follow, hits$lag),
                  paste(m$significant$lead, m$significant$follow, m$significant$lag))
  expect_true(all(m$significant$xi > m$significant$threshold))
})
