test_that("xi agrees with the plain reading on tie-heavy series, value and draws", {
  set.seed(20261216)
  cases <- lapply(1:300, function(i) {
    n <- sample(c(2:12, 50, 400), 1)
    list(x = tie_heavy(n), y = tie_heavy(n), seed = sample.int(1e6, 1))
  })
  for (case in cases) {
    got <- run_from_seed(case$seed, xi_routine(case$x, case$y))
    want <- run_from_seed(case$seed, xi_oracle(case$x, case$y))
    expect_identical(got$value, want$value)
    expect_identical(got$seed, want$seed)
  }
})

test_that("xi draws once per tie member beyond the first and never for continuous values", {
  y <- c(3, 1, 3, 2, 3, 1, 7)
  got <- run_from_seed(1, xi_routine(1:7, y))
  expect_identical(got$seed, seed_after(1, length(y) - length(unique(y))))
  x <- rnorm(50)
  y <- rnorm(50)
  got <- run_from_seed(1, xi_routine(x, y))
  expect_identical(got$seed, seed_after(1, 0))
})

test_that("xi takes its known values on small series", {
  expect_identical(xi_routine(c(1, 2), c(5, -1)), 0)
  expect_identical(xi_routine(1:3, c(1, 2, 3)), 0.25)
  expect_identical(xi_routine(1:3, c(3, 1, 2)), -0.125)
  n <- 200
  expect_equal(xi_routine(1:n, -(1:n)), (n - 2) / (n + 1), tolerance = 1e-15)
  expect_false(xi_routine(c(1, 3, 2, 5, 4), c(2, 1, 5, 3, 4)) ==
    xi_routine(c(2, 1, 5, 3, 4), c(1, 3, 2, 5, 4)))
})

test_that("fewer than two values give NA without drawing or looking at y", {
  for (args in list(list(numeric(), numeric()), list(1, c(1, 2, 3)), list(2, NaN))) {
    got <- run_from_seed(3, do.call(xi_routine, args))
    expect_identical(got$value, NA_real_)
    expect_identical(got$seed, seed_after(3, 0))
  }
})

test_that("the same seed gives the same xi under ties", {
  y <- rep(1:3, 20)
  x <- rnorm(60)
  expect_identical(run_from_seed(9, xi_routine(x, y)), run_from_seed(9, xi_routine(x, y)))
})

test_that("failures carry their class and message and keep the draws made before them", {
  cases <- list(
    list(x = c(1, 2, 3), y = c(1, NA, 1), class = "std::logic_error",
         message = "sort_index(): detected NaN", draws = 0),
    list(x = c(NaN, 2, 3), y = c(1, 1, 1), class = "std::logic_error",
         message = "sort_index(): detected NaN", draws = 2),
    list(x = c(1, 2, 3), y = c(1, 1), class = "Rcpp::exception",
         message = "C++ Error: 'x' and 'y' must have the same length (3 and 2).", draws = 0),
    list(x = c(1, 2), y = c(1, 1, 1, 1), class = "Rcpp::exception",
         message = "C++ Error: 'x' and 'y' must have the same length (2 and 4).", draws = 0)
  )
  for (case in cases) {
    got <- run_from_seed(5, xi_routine(case$x, case$y))
    expect_identical(class(got$value), c(case$class, "C++Error", "error", "condition"))
    expect_identical(conditionMessage(got$value), case$message)
    expect_identical(got$seed, seed_after(5, case$draws))
  }
})
