# Two time series are compared over the times they share, as stats::ccf() compares them: the values
# of stats::ts.intersect() are the oracle.

test_that("time series are compared over their common window, as ts.intersect() cuts them", {
  set.seed(11)
  values <- round(rnorm(80), 1) # ties, so that the tie draws must match as well
  cases <- list(
    monthly_shifted = list(x = ts(values[1:60], start = c(1975, 1), frequency = 12),
                           y = ts(values[11:70], start = c(1974, 1), frequency = 12),
                           label = "common window 1975(1)-1978(12), 48 of 60 and 60 values"),
    quarterly_inside = list(x = ts(values[1:40], start = c(2000, 3), frequency = 4),
                            y = ts(values[41:52], start = c(2003, 2), frequency = 4),
                            label = "common window 2003(2)-2006(1), 12 of 40 and 12 values"),
    yearly_y_ends_first = list(x = ts(values[1:30], start = 1821),
                               y = ts(values[31:55], start = 1801),
                               label = "common window 1821-1825, 5 of 30 and 25 values"),
    same_window = list(x = ts(values[1:24], start = c(1990, 1), frequency = 12),
                       y = ts(values[25:48], start = c(1990, 1), frequency = 12),
                       label = "window 1990(1)-1991(12), 24 values")
  )
  for (name in names(cases)) {
    case <- cases[[name]]
    common <- stats::ts.intersect(case$x, case$y)
    set.seed(5)
    expected <- xi_cor(as.numeric(common[, 1]), as.numeric(common[, 2]))
    after_expected <- .Random.seed
    set.seed(5)
    got <- xi_cor(case$x, case$y)
    expect_identical(as.vector(got), expected, label = name)
    expect_identical(.Random.seed, after_expected, label = name)
    expect_identical(attr(got, "window"), case$label, label = name)
  }
})

test_that("the window describes the common times and what was cut", {
  x <- ts(1:60 + 0.5, start = c(1975, 1), frequency = 12)
  y <- ts(sqrt(1:60), start = c(1974, 1), frequency = 12)
  aligned <- align_series(x, y)
  expect_identical(aligned$x, as.double(window(x, end = c(1978, 12))))
  expect_identical(aligned$y, as.double(window(y, start = c(1975, 1))))
  w <- aligned$window
  expect_equal(c(w$start, w$end, w$frequency), stats::tsp(stats::ts.intersect(x, y)))
  expect_identical(c(w$n, w$lengths[["x"]], w$lengths[["y"]], w$trimmed), c(48, 60, 60, TRUE))
  expect_null(align_series(as.numeric(x), y)$window)
})

test_that("series that cannot be aligned are refused with messages that say why", {
  monthly <- ts(sin(1:36), start = c(2001, 1), frequency = 12)
  cases <- list(
    list(quote(xi_cor(monthly, ts(cos(1:12), start = 2001, frequency = 4))),
         "`x` and `y` are time series of different frequencies, 12 and 4"),
    list(quote(xi_cor(monthly, ts(cos(1:12), start = c(2010, 1), frequency = 12))),
         "`x` \\(2001\\(1\\)-2003\\(12\\)\\) and `y` \\(2010\\(1\\)-2010\\(12\\)\\) have no time in common"),
    list(quote(xi_cor(ts(1:10), ts(cos(1:10), start = 1.5))),
         "times of `x` \\(from 1\\) and `y` \\(from 1.5\\) fall between each other's observations"),
    list(quote(xi_cor(ts(1:10), ts(cos(1:10), start = 10))), "at least 2 values, not 1"),
    list(quote(xi_cor(monthly, cos(1:35))), "`x` and `y` must have the same length, not 36 and 35"),
    list(quote(xi_cor(monthly, replace(monthly, 5, NA))), "`y` has 1 missing value"),
    list(quote(xi_cor(monthly, ts(cbind(1:36, 1:36), start = c(2001, 1), frequency = 12))),
         "`y` must be a single series")
  )
  expect_refused_before_drawing(cases)
})

test_that("missing values outside the common window do no harm", {
  x <- ts(c(NA, NA, cos(1:20)), start = 1)
  y <- ts(sin(1:20), start = 3)
  expect_identical(as.vector(xi_cor(x, y)), xi_cor(cos(1:20), sin(1:20)))
})

test_that("one time series and one plain vector of the same length pair by position", {
  x <- ts(sin(1:30), start = c(1990, 4), frequency = 4)
  got <- xi_cor(x, cos(1:30))
  expect_identical(got, xi_cor(sin(1:30), cos(1:30)))
  expect_null(attr(got, "window"))
})

test_that("lags are expressed in the units of the time axis", {
  monthly <- lag_time_units(c(0, 6, 12, 18), 12)
  expect_identical(monthly$time, c(0, 0.5, 1, 1.5))
  expect_match(monthly$unit, "12 observations")
  yearly <- lag_time_units(1:3, 1)
  expect_identical(yearly$time, c(1, 2, 3))
  expect_identical(yearly$unit, "observations")
})
