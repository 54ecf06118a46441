test_that("routines are found through the registration table only", {
  routines <- getDLLRegisteredRoutines("morva")$.Call
  expect_identical(routines[["_morva_xi_coefficient_export"]]$numParameters, 2L)
  expect_error(.Call("xi_coefficient_export", 1, 1, PACKAGE = "morva"), "not available")
  expect_error(.Call("R_init_morva", PACKAGE = "morva"), "not available")
})

test_that("numeric arguments are coerced as R coerces them", {
  expect_identical(xi_routine(1:3, c(TRUE, FALSE, TRUE)), xi_routine(c(1, 2, 3), c(1, 0, 1)))
  expect_identical(xi_routine(1:4, 4:1), xi_routine(c(1, 2, 3, 4), c(4, 3, 2, 1)))
  expect_identical(xi_routine(as.raw(1:3), 1:3 + 0i), 0.25)
  out <- xi_routine(1, 2)
  expect_type(out, "double")
  expect_length(out, 1)
})

test_that("unconvertible arguments fail with Rcpp's conversion messages", {
  cases <- list(
    list(x = c("a", "b"), type = "character"),
    list(x = list(1, 2), type = "list"),
    list(x = sum, type = "builtin")
  )
  for (case in cases) {
    err <- tryCatch(xi_routine(case$x, 1:2), error = function(e) e)
    expect_identical(class(err), c("Rcpp::not_compatible", "C++Error", "error", "condition"))
    expect_identical(
      conditionMessage(err),
      sprintf("Not compatible with requested type: [type=%s; target=double].", case$type)
    )
  }
})

test_that("a condition holds the message, the call and no native stack", {
  err <- tryCatch(xi_routine(c(1, NA), c(1, 2)), `C++Error` = function(e) e)
  expect_named(unclass(err), c("message", "call", "cppstack"))
  expect_identical(err$message, "sort_index(): detected NaN")
  expect_true(is.null(err$call) || is.call(err$call))
  expect_null(err$cppstack)
})
