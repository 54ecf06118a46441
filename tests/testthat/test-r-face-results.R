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
    acf_few = xi_acf(r[, "DAX"], max_lag = 4, n_surr = 5),
    ccf = xi_ccf(r[, "DAX"], r[, "FTSE"], max_lag = 3, n_surr = 19),
    ccf_one_way = xi_ccf(r[, "DAX"], r[, "FTSE"], max_lag = 0, n_surr = 5, bidirectional = FALSE),
    matrix = xi_matrix(r, max_lag = 2, n_surr = 19),
    matrix_few = xi_matrix(r[, 1:2], max_lag = 0, n_surr = 5)
  )
  rows <- c(acf = 4, acf_few = 4, ccf = 8, ccf_one_way = 1, matrix = 48, matrix_few = 4)
  png(file.path(tempdir(), "morva-plot-%02d.png"))
  on.exit(dev.off())
  for (name in names(results)) {
    res <- results[[name]]
    expect_output(expect_identical(print(res), res), "Null: ", label = name)
    expect_output(print(summary(res)), "smallest attainable p-value", label = name)
    df <- as.data.frame(res)
    expect_s3_class(df, "data.frame")
    expect_identical(nrow(df), as.integer(rows[[name]]), label = name)
    expect_false(anyNA(df$xi))
    expect_identical(plot(res), res)
  }
  expect_output(print(results$acf_few), "too few surrogates")
  expect_output(print(summary(results$ccf)), "Significant lags, r\\[, \"FTSE\"\\] -> r\\[, \"DAX\"\\]")
  expect_identical(names(as.data.frame(results$ccf)),
                   c("lead", "follow", "lag", "xi", "threshold", "p_value"))
  expect_error(plot(results$matrix, lags = 5), "`lags` not in the result: 5")
  expect_identical(plot(results$matrix, lags = 1), results$matrix)
})
