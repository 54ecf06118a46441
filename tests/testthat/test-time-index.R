# Series indexed by time as zoo and xts hold them are compared over the times they share: the inner
# merge of zoo::merge.zoo() is the oracle. Lagged analyses refuse an index without a common step.

skip_if_not_installed("zoo")

# The first n weekdays from `from` on which the market is not `closed`.
business_days <- function(from, n, closed = character()) {
  days <- seq(as.Date(from), by = "day", length.out = ceiling(n * 7 / 5) + 10)
  open <- days[as.POSIXlt(days)$wday %in% 1:5 & !days %in% as.Date(closed)]
  open[seq_len(n)]
}

# xi of the values zoo's own merge keeps, from the same seed: the value, the stream after it.
xi_of_merge <- function(x, y, seed) {
  merged <- zoo::merge.zoo(zoo::as.zoo(x), zoo::as.zoo(y), all = FALSE)
  set.seed(seed)
  xi <- xi_cor(as.vector(merged[, 1]), as.vector(merged[, 2]))
  list(xi = xi, seed = .Random.seed)
}

test_that("zoo and xts series are compared over the times both have, as zoo's merge keeps them", {
  set.seed(21)
  values <- round(rnorm(160), 1) # ties, so that the tie draws must match as well
  dates <- as.Date("2020-01-01") + 0:99
  cases <- list(
    zoo_different_dates = list(
      x = zoo::zoo(values[1:80], dates[1:80]),
      y = zoo::zoo(values[81:140], dates[c(21:70, 86:95)]),
      label = "common times 2020-01-21 to 2020-03-10, 50 of 80 and 60 values"),
    zoo_and_monthly_ts = list(
      x = zoo::zoo(values[1:40], zoo::as.yearmon(2001 + (0:39) / 12)),
      y = ts(values[41:76], start = c(2002, 1), frequency = 12),
      label = "common times Jan 2002 to Apr 2004, 28 of 40 and 36 values"),
    irregular_times = list(
      x = zoo::zoo(values[1:30], cumsum(c(0.3, 0.7, 1.1, 2.9, rep(c(0.2, 1.3), 13)))),
      y = zoo::zoo(values[31:60], cumsum(c(0.3, 0.7, 1.1, 2.9, rep(c(0.2, 1.3), 13)))),
      label = "times 0.3 to 24.5, 30 values")
  )
  if (requireNamespace("xts", quietly = TRUE)) {
    cases$xts_two_calendars <- list(
      x = xts::xts(values[1:60], business_days("2021-03-29", 60, "2021-04-02")),
      y = xts::xts(values[61:118], business_days("2021-03-29", 58, c("2021-04-05", "2021-05-31"))),
      label = "common times 2021-03-29 to 2021-06-18, 57 of 60 and 58 values")
  }
  for (name in names(cases)) {
    case <- cases[[name]]
    expected <- xi_of_merge(case$x, case$y, seed = 5)
    set.seed(5)
    got <- xi_cor(case$x, case$y)
    expect_identical(as.vector(got), expected$xi, label = name)
    expect_identical(.Random.seed, expected$seed, label = name)
    expect_identical(attr(got, "window"), case$label, label = name)
  }
})

test_that("a zoo series and a plain vector pair by position, and only at the same length", {
  z <- zoo::zoo(sin(1:30), as.Date("2020-01-01") + 3 * (1:30))
  got <- xi_cor(z, cos(1:30))
  expect_identical(got, xi_cor(sin(1:30), cos(1:30)))
  expect_null(attr(got, "window"))
  expect_error(xi_cor(z, cos(1:29)), "`x` and `y` must have the same length, not 30 and 29")
})

test_that("the common times are described as a ts window is, with their spacing", {
  monthly <- zoo::zoo(1:24, zoo::as.yearmon(2010 + (0:23) / 12))
  w <- align_series(monthly, monthly[7:24])$window
  expect_identical(w[c("n", "trimmed", "spacing")],
                   list(n = 18L, trimmed = TRUE, spacing = "equal"))
  expect_identical(w$lengths, c(x = 24, y = 18))
  expect_equal(window_tsp(w), c(2010.5, 2011 + 11 / 12, 12))
  days <- zoo::zoo(1:40, business_days("2021-01-04", 40))
  w <- align_series(days, days)$window
  expect_identical(w$spacing, "grid")
  expect_null(window_tsp(w))
})

test_that("refusals name the argument and come before any draw", {
  irregular <- zoo::zoo(cos(1:30), cumsum(c(0.3, 0.7, 1.1, 2.9, rep(c(0.2, 1.3), 13))))
  regular <- zoo::zoo(sin(1:30), 1:30)
  halves <- zoo::zoo(sin(1:21), seq(0, 10, by = 0.5))
  quarters <- zoo::zoo(cos(1:6), c(0, 0.25, 1, 2.5, 2.75, 4))
  dated <- zoo::zoo(sin(1:12), as.Date("2020-01-01") + 0:11)
  monthly <- zoo::zoo(cos(1:12), zoo::as.yearmon(2020 + (0:11) / 12))
  repeated <- suppressWarnings(zoo::zoo(1:4, c(1, 2, 2, 3)))
  lags <- "lags need equally spaced times"
  cases <- list(
    list(quote(xi_acf(irregular, n_surr = 19)), paste("the index of `x` is irregular, and", lags)),
    list(quote(xi_ccf(irregular, regular, n_surr = 19)),
         paste("the index of `x` is irregular.*", lags)),
    list(quote(xi_ccf(regular, irregular, n_surr = 19)),
         paste("the index of `y` is irregular.*", lags)),
    list(quote(xi_ccf(halves, quarters, n_surr = 19)),
         paste("the times `x` and `y` share are irregular, and", lags)),
    list(quote(xi_matrix(cbind(a = irregular, b = irregular), n_surr = 19)),
         paste("the index of `X` is irregular.*", lags)),
    list(quote(xi_matrix(list(a = regular, b = irregular), n_surr = 19)),
         paste0("the index of `X\\[\\[\"b\"\\]\\]` is irregular.*", lags)),
    list(quote(xi_matrix(list(a = regular, b = sin(1:30)), n_surr = 19)),
         "`X\\[\\[\"b\"\\]\\]` is a numeric without times"),
    list(quote(xi_matrix(list(regular), n_surr = 19)), "`X` must hold at least two series, not 1"),
    list(quote(xi_cor(repeated, regular)), "`x` has 1 repeated time\\(s\\) in its index"),
    list(quote(xi_cor(dated, monthly)),
         "`x` and `y` have time indexes of different kinds, Date and yearmon"),
    list(quote(xi_cor(regular, zoo::zoo(1:5, 41:45))),
         "`x` \\(1 to 30\\) and `y` \\(41 to 45\\) have no time in common"),
    list(quote(xi_cor(replace(regular, 3, NA), regular)), "`x` has 1 missing value"),
    list(quote(xi_ccf(regular, cbind(regular, regular), n_surr = 19)),
         "`y` must be a single series")
  )
  expect_refused_before_drawing(cases)
  expect_identical(as.vector(xi_cor(replace(regular, 3, NA), regular[4:30])),
                   xi_cor(sin(4:30), sin(4:30)))
  expect_identical(as.vector(xi_cor(irregular, irregular)), xi_cor(cos(1:30), cos(1:30)))
})

test_that("a regular zoo series gives what the same data as ts give, draws included", {
  set.seed(22)
  values <- round(rnorm(90), 1)
  men <- ts(values[1:60], start = c(1975, 1), frequency = 12)
  women <- ts(values[31:90], start = c(1976, 1), frequency = 12)
  runs <- list(
    acf = function(a, b) xi_acf(a, max_lag = 3, n_surr = 19, neighbours = 5),
    ccf = function(a, b) xi_ccf(a, b, max_lag = 3, n_surr = 19, neighbours = 5),
    matrix = function(a, b) xi_matrix(if (stats::is.ts(a)) stats::ts.intersect(a = a, b = b) else
      list(a = a, b = b), max_lag = 2, n_surr = 19, neighbours = 5)
  )
  for (name in names(runs)) {
    set.seed(6)
    on_ts <- runs[[name]](men, women)
    after_ts <- .Random.seed
    set.seed(6)
    on_zoo <- runs[[name]](zoo::as.zoo(men), zoo::as.zoo(women))
    expect_identical(.Random.seed, after_ts, label = name)
    expect_match(on_zoo$settings$window, "^(common )?times (Jan 1975|Jan 1976) to", label = name)
    expect_equal(on_zoo$settings$tsp, on_ts$settings$tsp, label = name)
    on_zoo$settings[c("window", "tsp")] <- on_ts$settings[c("window", "tsp")] <- NULL
    expect_identical(on_zoo, on_ts, label = name)
  }
})

test_that("two xts return series on different calendars are analysed on their shared days", {
  skip_if_not_installed("xts")
  set.seed(23)
  dax <- xts::xts(rnorm(120), business_days("2021-03-29", 120, c("2021-04-02", "2021-04-05")))
  ftse <- xts::xts(rnorm(118), business_days("2021-03-29", 118, c("2021-05-03", "2021-05-31")))
  shared <- local({
    merged <- zoo::merge.zoo(zoo::as.zoo(dax), zoo::as.zoo(ftse), all = FALSE)
    list(dax = as.vector(merged[, 1]), ftse = as.vector(merged[, 2]))
  })
  set.seed(7)
  expected <- with(shared, xi_ccf(dax, ftse, max_lag = 3, n_surr = 19, neighbours = 5))
  after_expected <- .Random.seed
  set.seed(7)
  cc <- xi_ccf(dax, ftse, max_lag = 3, n_surr = 19, neighbours = 5)
  expect_identical(.Random.seed, after_expected)
  expect_match(cc$settings$window, "lags count observations")
  expect_null(cc$settings$tsp)
  without_window <- cc
  without_window$settings["window"] <- list(NULL)
  expect_identical(without_window, expected)
  expect_snapshot({
    cc
    summary(cc)
  })
})

test_that("series keep their names: the list's, their own columns' or the arguments'", {
  skip_if_not_installed("xts")
  days <- business_days("2022-01-03", 50)
  a <- xts::xts(cbind(dax = sin(1:50)), days)
  b <- xts::xts(cbind(cac = cos(1:50)), days)
  unnamed <- xts::xts(tan(1:50 / 40), days)
  m <- xi_matrix(list(first = a, b, unnamed), max_lag = 1, n_surr = 0, neighbours = 1)
  expect_identical(dimnames(m$xi)$lead, c("first", "cac", "V3"))
  expect_identical(xi_matrix(cbind(a, b), max_lag = 1, n_surr = 0, neighbours = 1)$series,
                   c("dax", "cac"))
  expect_match(m$settings$window, "lags count observations")
})
