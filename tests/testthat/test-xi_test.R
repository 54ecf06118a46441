# xi_test(): Chatterjee's xi against its asymptotic null or its permutations, as an htest.

# Chatterjee's (2021, Theorem 2.2) tau^2 read from its population form under the empirical law of
# y, with phi(a, b) = min(F(a), F(b)), F(t) = P(Y <= t), G(t) = P(Y >= t):
# (E phi12^2 - 2 E phi12 phi13 + (E phi12)^2) / (E G(Y) (1 - G(Y)))^2.
tau2_oracle <- function(y) {
  F <- vapply(y, function(v) mean(y <= v), numeric(1))
  G <- vapply(y, function(v) mean(y >= v), numeric(1))
  phi <- outer(F, F, pmin)
  (mean(phi^2) - 2 * mean(rowMeans(phi)^2) + mean(phi)^2) / mean(G * (1 - G))^2
}

normal_p <- function(xi, n, variance) pnorm(sqrt(n) * xi / sqrt(variance), lower.tail = FALSE)

test_that("the asymptotic test refers sqrt(n) xi to N(0, 2/5) and fills every htest field", {
  set.seed(11)
  x <- runif(60, -1, 1)
  y <- cos(3 * x) + rnorm(60, sd = 0.6)
  before <- .Random.seed
  t <- xi_test(x, y)
  expect_identical(.Random.seed, before)
  expect_s3_class(t, "htest")
  expect_identical(t$statistic, c(xi = xi_cor(x, y)))
  expect_identical(t$estimate, t$statistic)
  expect_identical(t$parameter, c(n = 60L))
  expect_equal(t$p.value, normal_p(xi_cor(x, y), 60, 2 / 5), tolerance = 1e-14)
  expect_identical(t$null.value, c(xi = 0))
  expect_identical(t$alternative, "greater")
  expect_identical(t$method, paste0("Chatterjee's xi test of independence (asymptotic normal ",
                                    "null; Chatterjee's tie rule)"))
  expect_identical(t$data.name, "x and y")
  expect_identical(xi_test(x, y, alternative = "g"), t)
  printed <- capture.output(print(t))
  expect_true(any(grepl("alternative hypothesis: true xi is greater than 0", printed)))
  expect_true(any(grepl("^xi = 0\\.[0-9]+, n = 60, p-value = ", printed)))
  # ranks by position make tied y continuous for the test: 2/5 again
  yt <- round(y)
  set.seed(2)
  t <- xi_test(x, yt, ties = "position")
  set.seed(2)
  expect_equal(t$p.value, normal_p(xi_cor(x, yt, ties = "position"), 60, 2 / 5),
               tolerance = 1e-14)
  expect_match(t$method, "ties by position")
})

test_that("the tie variance is Chatterjee's tau^2 on tie-heavy inputs and 2/5 without ties", {
  set.seed(5)
  for (case in 1:40) {
    n <- 2 + floor(runif(1) * 60)
    y <- floor(runif(n) * (2 + floor(runif(1) * 5)))
    if (length(unique(y)) < 2) next
    expect_equal(morva:::xi_tie_variance(y), tau2_oracle(y), tolerance = 1e-12)
  }
  # the estimate depends on the law of y only: k equally likely levels give the same value at
  # every repetition
  expect_equal(morva:::xi_tie_variance(rep(1:3, 50)), morva:::xi_tie_variance(1:3))
  for (n in c(20, 200, 5000)) {
    expect_lt(abs(morva:::xi_tie_variance(rnorm(n)) - 2 / 5), 2 / n^2)
  }
  expect_equal(morva:::xi_tie_variance(c(0, 1)), 1)
})

test_that("with ties in y the asymptotic test uses the estimated tau^2; ties in x draw as in xi", {
  set.seed(8)
  x <- floor(runif(80) * 6)
  y <- floor(runif(80) * 3)
  set.seed(3)
  t <- xi_test(x, y)
  after <- .Random.seed
  set.seed(3)
  xi <- xi_cor(x, y)
  expect_identical(.Random.seed, after)
  expect_identical(t$statistic, c(xi = xi))
  expect_equal(t$p.value, normal_p(xi, 80, tau2_oracle(y)), tolerance = 1e-12)
  expect_match(t$method, "variance estimated for the ties in y")
})

test_that("the permutation test draws B permutations of y, then xi's own draws, in turn", {
  cases <- list(
    list(x = c(0.5, 2.1, -0.3, 1.7, 0.9, -1.2, 0.1, 3.3, 2.8, -0.7), neighbours = 1),
    list(x = c(1, 2, 2, 0, 1, 2, 0, 0, 1, 2), neighbours = 1),
    list(x = c(1, 2, 2, 0, 1, 2, 0, 0, 1, 2), neighbours = 3)
  )
  y <- c(3, 1, 4, 1, 5, 9, 2, 6, 5, 3)
  for (case in cases) {
    set.seed(21)
    t <- xi_test(case$x, y, method = "permutation", B = 30, neighbours = case$neighbours)
    after <- .Random.seed
    set.seed(21)
    xi <- xi_cor(case$x, y, neighbours = case$neighbours)
    perm <- vapply(1:30, function(b) {
      xi_cor(case$x, y[sample.int(10)], neighbours = case$neighbours)
    }, numeric(1))
    expect_identical(.Random.seed, after)
    expect_identical(t$statistic, c(xi = xi))
    expect_identical(t$p.value, (1 + sum(perm >= xi)) / 31)
    expect_match(t$method, "30 permutations of y")
  }
})

test_that("the boosted xi is tested by permutation, with its neighbours among the parameters", {
  set.seed(4)
  x <- runif(40)
  y <- sin(6 * x) + rnorm(40, sd = 0.3)
  set.seed(9)
  t <- xi_test(x, y, neighbours = 4, B = 99)
  set.seed(9)
  expect_identical(t, xi_test(x, y, method = "permutation", neighbours = 4, B = 99))
  expect_identical(t$parameter, c(n = 40L, neighbours = 4L))
  expect_identical(t$statistic, c(xi = xi_cor(x, y, neighbours = 4)))
  expect_identical(t$p.value, 0.01)
  expect_match(t$method, "^Boosted xi test of independence with 4 neighbours \\(99 permutations")
})

test_that("two time series are tested over the times they share", {
  # mdeaths has ties, broken by draws: the same seed gives the same xi
  set.seed(6)
  t <- xi_test(mdeaths, window(fdeaths, start = 1976))
  expect_identical(t$parameter, c(n = 48L))
  set.seed(6)
  expect_identical(t$statistic, c(xi = as.numeric(xi_cor(mdeaths, window(fdeaths, start = 1976)))))
  expect_identical(t$window, "common window 1976(1)-1979(12), 48 of 72 and 48 values")
  expect_match(t$data.name, "^mdeaths and window\\(fdeaths, start = 1976\\) \\(common window")
})

test_that("bad arguments are refused in R before any draw", {
  a <- c(0.3, -1.2, 2.5, 0.8, -0.1)
  b <- c(1.1, 0.4, -0.6, 2.0, 0.2)
  expect_refused_before_drawing(list(
    list(quote(xi_test(a)), "^`y` is missing: xi_test\\(\\) tests one pair"),
    list(quote(xi_test(cbind(a, b), a)),
         "^`x` must be a single series, not a matrix .* of 2 columns"),
    list(quote(xi_test(a, data.frame(a, b))), "^`y` must be a single series, not a matrix"),
    list(quote(xi_test(a, b, alternative = "two.sided")), "^`alternative` must be \"greater\""),
    list(quote(xi_test(a, b, alternative = "less")), "not \"less\": xi is about 0 under"),
    list(quote(xi_test(a, b, alternative = c("greater", "less"))), "not character of length 2"),
    list(quote(xi_test(a, b, method = "exact")),
         "^`method` must be one of \"asymptotic\", \"permutation\"; not \"exact\""),
    list(quote(xi_test(a, b, ties = "random")),
         "^`ties` must be one of \"chatterjee\", \"position\"; not \"random\""),
    list(quote(xi_test(a, b, ties = NA)), "^`ties` must be one of .*; not NA"),
    list(quote(xi_test(a, b, method = NA, neighbours = 1)), "^`method` must be one of .*; not NA"),
    list(quote(xi_test(a, a, neighbours = 4)),
         "^`neighbours` must be at most n - 2 = 3 for 5 pairs"),
    list(quote(xi_test(a, a, neighbours = 1000)), "^`neighbours` must be at most n - 2 = 3"),
    list(quote(xi_test(a, b, method = "asymptotic", neighbours = 3)),
         "only for Chatterjee's xi .* tested by `method = \"permutation\"`"),
    list(quote(xi_test(a, b, neighbours = 0)), "^`neighbours` must be a single whole number >= 1"),
    list(quote(xi_test(a, b, B = 0)), "^`B` must be a single whole number >= 1, not 0"),
    list(quote(xi_test(a, b, method = "permutation", B = 2.5)), "^`B` must be .*, not 2.5"),
    list(quote(xi_test(a, rep(1, 5))), "^`y` is constant, so xi is undefined"),
    list(quote(xi_test(a, b[1:4])), "^`x` and `y` must have the same length, not 5 and 4"),
    list(quote(xi_test(c(1, NA, 3), c(NA, 2, NA))),
         "^`x` and `y` must have at least 2 values, not 0"),
    list(quote(xi_test(1, 2)), "^`x` and `y` must have at least 2 values, not 1"),
    list(quote(xi_test(letters[1:5], b)), "^`x` must be a numeric vector or time series")
  ))
})

test_that("pairs with a missing value are dropped, as cor.test() drops them, and counted", {
  set.seed(12)
  x <- floor(runif(40) * 5)
  y <- floor(runif(40) * 3)
  x[c(3, 17)] <- NA
  y[c(17, 30, 31)] <- NaN
  complete <- !is.na(x) & !is.na(y)
  for (method in c("asymptotic", "permutation")) {
    got <- run_from_seed(4, xi_test(x, y, method = method, B = 49))
    want <- run_from_seed(4, xi_test(x[complete], y[complete], method = method, B = 49))
    expect_identical(got$value[c("statistic", "parameter", "p.value")],
                     want$value[c("statistic", "parameter", "p.value")], label = method)
    expect_identical(got$seed, want$seed, label = method)
    expect_identical(got$value$data.name, "x and y (4 pairs with a missing value dropped)")
  }
})

