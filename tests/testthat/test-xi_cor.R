# xi_cor() of a matrix or data frame: every ordered pair of columns, computed in row order.

test_that("xi_cor(X) holds xi_cor of every ordered pair of columns, drawn row by row", {
  set.seed(8)
  X <- cbind(a = rnorm(25), b = round(runif(25) * 4), c = rep(1:5, 5), d = rnorm(25)^2)
  set.seed(3)
  expected <- matrix(NA_real_, 4, 4, dimnames = list(colnames(X), colnames(X)))
  for (i in 1:4) for (j in 1:4) expected[i, j] <- xi_cor(X[, i], X[, j])
  after_expected <- .Random.seed
  set.seed(3)
  expect_identical(xi_cor(X), expected)
  expect_identical(.Random.seed, after_expected)
  set.seed(3)
  expect_identical(xi_cor(as.data.frame(X)), expected)
  set.seed(3)
  expect_identical(xi_cor(ts(X, start = 1990)), expected)
})

test_that("the diagonal of an untied column is xi of a column against itself, (n - 2) / (n + 1)", {
  X <- cbind(sin(1:12), cos(1:12))
  got <- xi_cor(X)
  expect_identical(unname(diag(got)), rep(xi_cor(sin(1:12), sin(1:12)), 2))
  expect_equal(unname(diag(got)), rep(10 / 13, 2))
  expect_identical(dimnames(got), list(c("V1", "V2"), c("V1", "V2")))
})

test_that("what is not a set of numeric series is refused before any draw", {
  cases <- list(
    list(quote(xi_cor(data.frame(a = 1:6, b = letters[1:6], c = 6:1))),
         "`x` must have numeric columns only; not numeric: b"),
    list(quote(xi_cor(cbind(a = 1:6))), "`x` must have at least two columns when `y` is not given"),
    list(quote(xi_cor(1:6)), "`y` is missing: give two series"),
    list(quote(xi_cor(cbind(a = 1:6, b = c(1:5, NA)))), "missing values .* in column\\(s\\) b"),
    list(quote(xi_cor(matrix(1:2, 1))), "`x` must have at least 2 rows, not 1"),
    list(quote(xi_cor(matrix(letters[1:6], 3))), "`x` must be a numeric matrix")
  )
  expect_refused_before_drawing(cases)
})
