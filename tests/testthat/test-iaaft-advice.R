test_that("iaaft() refuses infinite values with advice it can follow itself", {
  set.seed(42)
  before <- .Random.seed
  err <- tryCatch(iaaft(c(1, Inf, 3)), error = function(e) e)
  expect_match(conditionMessage(err), "`x` has infinite values.*qnorm\\(rank\\(x\\)")
  expect_no_match(conditionMessage(err), "surrogate_scale")
  expect_identical(conditionCall(err)[[1]], quote(iaaft))
  expect_identical(.Random.seed, before)
  # With no surrogates to build there is nothing to refuse.
  expect_identical(dim(iaaft(c(1, Inf, 3), n_surr = 0)), c(3L, 0L))
})
