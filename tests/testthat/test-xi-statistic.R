# The xi statistic of the R face against plain readings of its rules, on tie-heavy inputs.

statistic <- function(x, y, ties = "chatterjee", neighbours = 1) {
  morva:::xi_statistic_cpp(x, y, ties, neighbours)
}

same_draws <- function(seed, native, oracle) {
  set.seed(seed)
  got <- native()
  after_native <- .Random.seed
  set.seed(seed)
  expected <- oracle()
  list(got = got, expected = expected, same_stream = identical(after_native, .Random.seed))
}

test_that("the statistic equals the plain reading of its rule, value and draws", {
  set.seed(11)
  for (case in 1:60) {
    n <- sample(c(2:6, 20, 57), 1)
    x <- sample(c(0, -0, 1, 2.5, 3), n, replace = TRUE)
    y <- if (case %% 3 == 0) rnorm(n) else sample(c(-1, 0, 1, 4), n, replace = TRUE)
    ties <- if (case %% 2 == 0) "chatterjee" else "position"
    neighbours <- sample(c(1, 2, 3, 7), 1)
    r <- same_draws(case, function() statistic(x, y, ties, neighbours),
                    function() xi_rule_oracle(x, y, ties, neighbours))
    expect_identical(r$got, r$expected, info = paste("case", case))
    expect_true(r$same_stream, info = paste("case", case))
  }
})

test_that("without ties in y the no-ties formula is evaluated as the registered routine does", {
  set.seed(3)
  x <- rnorm(300)
  y <- rnorm(300)
  expect_identical(statistic(x, y), morva:::xi_coefficient_export(x, y))
  tied_x <- sample(1:5, 300, TRUE)
  set.seed(9)
  got <- statistic(tied_x, y)
  set.seed(9)
  s <- rank(y)[order(rank_ties_oracle(tied_x))]
  expect_identical(got, 1 - (sum(abs(diff(s))) * 3) / (300 * 300 - 1))
})

test_that("ties give Chatterjee's values on the cases that misled the position rule", {
  set.seed(1)
  cases <- list(
    list(x = rep(0, 100), y = 1:100, low = -0.2, high = 0.2),
    list(x = rnorm(1000), y = NULL, low = 0.99, high = 1),
    list(x = sample(1:3, 1000, TRUE), y = 1:1000 + rnorm(1000), low = -0.1, high = 0.1)
  )
  cases[[2]]$y <- as.numeric(cases[[2]]$x > 0)
  for (case in cases) {
    value <- statistic(case$x, case$y)
    expect_gte(value, case$low)
    expect_lte(value, case$high)
  }
  alternating <- rep(0:1, 150)
  expect_gt(statistic(alternating[-300], alternating[-1]), 0.99)
})

test_that("a constant y and fewer than two values give NA without a draw", {
  set.seed(5)
  before <- .Random.seed
  expect_identical(statistic(1:10, rep(2, 10)), NA_real_)
  expect_identical(statistic(3, 4, neighbours = 3), NA_real_)
  expect_identical(statistic(numeric(), numeric()), NA_real_)
  expect_identical(.Random.seed, before)
})

test_that("the position rule at one neighbour is the registered coefficient", {
  set.seed(8)
  x <- sample(1:4, 40, TRUE)
  y <- sample(1:3, 40, TRUE)
  r <- same_draws(2, function() statistic(x, y, "position", 1),
                  function() morva:::xi_coefficient_export(x, y))
  expect_identical(r$got, r$expected)
  expect_true(r$same_stream)
})
