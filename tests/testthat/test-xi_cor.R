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

test_that("use drops the pairs with a missing value as cor() does, or refuses them by default", {
  set.seed(21)
  X <- matrix(floor(runif(4 * 30) * 4), 30, 4, dimnames = list(NULL, c("a", "b", "c", "d")))
  X[c(2, 9), 1] <- NA
  X[c(9, 14, 20), 3] <- NaN
  rows <- stats::complete.cases(X)
  pairwise_oracle <- function() {
    out <- matrix(NA_real_, 4, 4, dimnames = list(colnames(X), colnames(X)))
    for (i in 1:4) for (j in 1:4) {
      both <- !is.na(X[, i]) & !is.na(X[, j])
      out[i, j] <- xi_cor(X[both, i], X[both, j])
    }
    out
  }
  both <- !is.na(X[, 1]) & !is.na(X[, 3])
  cases <- list(
    list(quote(xi_cor(X[, 1], X[, 3], use = "complete.obs")),
         quote(xi_cor(X[both, 1], X[both, 3]))),
    list(quote(xi_cor(X[, 1], X[, 3], use = "pairwise.complete.obs")),
         quote(xi_cor(X[both, 1], X[both, 3]))),
    list(quote(xi_cor(X, use = "complete.obs")), quote(xi_cor(X[rows, ]))),
    list(quote(xi_cor(X, use = "pairwise.complete.obs")), quote(pairwise_oracle()))
  )
  for (case in cases) {
    got <- run_from_seed(5, eval(case[[1]]))
    want <- run_from_seed(5, eval(case[[2]]))
    expect_identical(got, want, label = deparse1(case[[1]]))
  }
  expect_refused_before_drawing(list(
    list(quote(xi_cor(X[, 1], X[, 2])), "^`x` has 2 missing value"),
    list(quote(xi_cor(X)), "^`x` has missing values .* in column\\(s\\) a, c"),
    list(quote(xi_cor(X, use = "all")), "^`use` must be one of \"everything\", \"complete.obs\""),
    list(quote(xi_cor(c(1, NA, 3), c(NA, 2, 4), use = "complete.obs")),
         "^`x` and `y` must have at least 2 values, not 1")
  ))
})
