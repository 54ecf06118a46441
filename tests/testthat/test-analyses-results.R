# Reproducibility, surrogates as time series, and the methods of the result classes.

test_that("every analysis reproduces under set.seed and moves the random stream", {
  r <- diff(log(EuStockMarkets[1:200, 1:3]))
  calls <- list(
    function() xi_acf(r[, 1], max_lag = 3, n_surr = 9),
    function() xi_ccf(r[, 1], r[, 2], max_lag = 3, n_surr = 9),
    function() xi_matrix(r, max_lag = 2, n_surr = 9),
    function() iaaft(r[, 1], n_surr = 3)
  )
  for (f in calls) {
    set.seed(40)
    a <- f()
    set.seed(40)
    b <- f()
    expect_identical(a, b)
    expect_false(identical(f(), a))
  }
})

test_that("iaaft returns permutations of the series and keeps its time base", {
  x <- log(lynx)
  set.seed(41)
  s <- iaaft(x, n_surr = 3, max_iter = 20)
  expect_true(stats::is.ts(s))
  expect_identical(stats::tsp(s), stats::tsp(x))
  expect_identical(colnames(s), paste0("surrogate_", 1:3))
  for (j in 1:3) expect_identical(sort(as.numeric(s[, j])), sort(as.numeric(x)))
  set.seed(41)
  one <- iaaft(x, max_iter = 20)
  expect_identical(as.numeric(one), as.numeric(s[, 1]))
  set.seed(41)
  plain <- iaaft(as.integer(round(as.numeric(x) * 100)), n_surr = 2)
  expect_false(stats::is.ts(plain))
  expect_identical(dim(plain), c(114L, 2L))
  expect_identical(dim(iaaft(1:5, n_surr = 0)), c(5L, 0L))
})

test_that("print, summary, plot and as.data.frame work for every result", {
  r <- diff(log(EuStockMarkets[1:300, ]))
  set.seed(42)
  results <- list(
    acf = xi_acf(r[, "DAX"], max_lag = 4, n_surr = 19),
    acf_few = xi_acf(r[, "DAX"], max_lag = 4, n_surr = 5, magnitudes = FALSE),
    acf_one_lag = xi_acf(r[, "DAX"], max_lag = 1, n_surr = 0),
    acf_residuals = xi_acf(r[, "DAX"], max_lag = 2, n_surr = 9, null = "residuals"),
    ccf = xi_ccf(r[, "DAX"], r[, "FTSE"], max_lag = 3, n_surr = 19),
    ccf_one_way = xi_ccf(r[, "DAX"], r[, "FTSE"], max_lag = 0, n_surr = 5, bidirectional = FALSE),
    matrix = xi_matrix(r, max_lag = 2, n_surr = 19),
    matrix_few = xi_matrix(r[, 1:2], max_lag = 0, n_surr = 5)
  )
  rows <- c(acf = 8, acf_few = 4, acf_one_lag = 2, acf_residuals = 4, ccf = 16, ccf_one_way = 2,
            matrix = 96, matrix_few = 8)
  grDevices::png(file.path(tempdir(), "morva-plot-%02d.png"))
  on.exit(grDevices::dev.off())
  for (name in names(results)) {
    res <- results[[name]]
    expect_output(expect_identical(print(res), res), "Null: ", label = name)
    expect_output(print(summary(res)), "Global test over all lags and families: p = ",
                  label = name)
    expect_identical(summary(res)$p_global, res$p_global)
    df <- as.data.frame(res)
    expect_s3_class(df, "data.frame")
    expect_identical(nrow(df), as.integer(rows[[name]]), label = name)
    expect_false(anyNA(df$xi))
    expect_identical(plot(res), res)
    expect_identical(plot(res, col = "red", lwd = 3, main = "title", ylim = c(-0.1, 1), cex = 2),
                     res)
  }
  expect_output(print(summary(results$ccf)), "Significant, r\\[, \"FTSE\"\\] -> r\\[, \"DAX\"\\], values")
})

test_that("a constant series gives NA statistics, never significant, printed as NA", {
  set.seed(43)
  x <- stats::rnorm(80)
  cc <- suppressWarnings(xi_ccf(x, rep(1, 80), max_lag = 2, n_surr = 19))
  expect_true(all(is.na(cc$xi[, 1, ])))
  expect_false(any(cc$significant))
  expect_output(print(cc), "NA")
  m <- suppressWarnings(xi_matrix(cbind(a = x, b = 0, c = c(0, x[-80]^2)), max_lag = 1,
                                  n_surr = 19))
  expect_true(all(is.na(m$xi["a", "b", , ])))
  expect_false(any(m$significant[, "b", , ]))
  expect_true(any(m$significant["a", "c", "1", ]))
})

test_that("heavily tied series warn that the IAAFT null is approximate", {
  set.seed(44)
  coarse <- as.numeric(stats::arima.sim(list(ar = 0.6), 120) > 0)
  expect_warning(xi_acf(coarse, n_surr = 9, null = "surrogates"), "fewer than 5 distinct values")
  expect_warning(xi_ccf(coarse, stats::rnorm(120), n_surr = 9, null = "independent"),
                 "fewer than 5 distinct values")
  expect_no_warning(xi_acf(coarse, n_surr = 0))
  expect_no_warning(xi_acf(round(stats::rnorm(120) * 3), n_surr = 9))
})

test_that("the analyses give the same results and draws on any number of threads", {
  set.seed(45)
  x <- stats::rnorm(90)
  y <- c(0, x[-90]^2) + stats::rnorm(90)
  calls <- list(
    function() xi_acf(x, n_surr = 20),
    function() xi_acf(x, n_surr = 20, null = "residuals"),
    function() xi_ccf(x, y, n_surr = 20),
    function() xi_matrix(cbind(x, y, x + y), max_lag = 2, n_surr = 20, null = "shared_phases")
  )
  for (f in calls) {
    runs <- lapply(1:2, function(threads) {
      old <- options(morva.threads = threads)
      on.exit(options(old))
      run_from_seed(46, f())
    })
    expect_identical(runs[[2]], runs[[1]])
  }
})

test_that("end matching keeps the stretch whose ends continue into each other", {
  x <- c(5, 4, sin(seq(0, 4 * pi, length.out = 97)), -3)
  rows <- morva:::end_matched_rows(x)
  expect_gte(length(rows), ceiling(0.9 * length(x)))
  expect_lt(abs(x[max(rows)] - x[min(rows)]), 0.2)
  expect_identical(morva:::end_matched_rows(1:5), 1:5)
  a <- xi_acf(x, n_surr = 0)
  expect_identical(a$settings$rows, rows)
  expect_output(print(a), sprintf("rows %d to %d analysed, ends matched", min(rows), max(rows)))
})

test_that("a series is named by its expression, or by its argument when that is long", {
  set.seed(44)
  z <- rnorm(60)
  w <- rnorm(60)
  cases <- list(
    list(quote(xi_acf(z, max_lag = 2, n_surr = 0)), "z"),
    list(quote(xi_acf(log(abs(z)), max_lag = 2, n_surr = 0)), "log(abs(z))"),
    list(quote(do.call(xi_acf, list(x = z, max_lag = 2, n_surr = 0))), "x"),
    list(quote(do.call(xi_ccf, list(x = z, y = w, max_lag = 2, n_surr = 0))), c(x = "x", y = "y")),
    list(quote(do.call(xi_ccf, list(x = quote(z), y = w, max_lag = 2, n_surr = 0))),
         c(x = "z", y = "y"))
  )
  for (case in cases) {
    expect_identical(eval(case[[1]])$series, case[[2]], label = deparse1(case[[1]]))
  }
  d <- as.data.frame(do.call(xi_ccf, list(x = z, y = w, max_lag = 1, n_surr = 0)))
  expect_identical(unique(d$lead), c("x", "y"))
})
