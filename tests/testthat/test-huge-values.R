# Finite values so large that a transform of them could overflow: every routine still builds its
# surrogates, and each holds exactly the series' values.

test_that("surrogates of series with huge values hold their values", {
  set.seed(8)
  series <- list(
    c(1e306, -1e306, 3, 5, 1e305, -2),
    c(.Machine$double.xmax, -.Machine$double.xmax, 1, 0, -3),
    rnorm(97) * 1e300,
    c(rnorm(392) * 1e290, .Machine$double.xmax)
  )
  for (x in series) {
    label <- paste("n =", length(x))
    s <- .Call("_morva_surrogate_iaaft_cpp", x, 3L, 100L, PACKAGE = "morva")
    for (j in 1:3) expect_identical(sort(s[, j]), sort(x), label = label)
    expect_identical(sort(iaaft(x, 2)[, 2]), sort(x), label = label)
  }
  x <- series[[3]]
  expect_no_error(.Call("_morva_compute_xi_acf_maxstat_cpp", x, 3L, 9L, 100L, PACKAGE = "morva"))
  expect_no_error(.Call("_morva_compute_xi_ccf_maxstat_cpp", x, rev(x), 3L, 9L, 100L, TRUE,
                        PACKAGE = "morva"))
  expect_no_error(.Call("_morva_compute_xi_matrix_maxstat_cpp", cbind(x, rev(x), sin(seq_along(x))),
                        2L, 9L, 100L, PACKAGE = "morva"))
  expect_s3_class(xi_acf(x, max_lag = 3, n_surr = 19, surrogate_scale = "data"), "xi_acf")
})
