# Simulated series that the studies share. Each model is a function of the length n that draws n
# values after a burn-in.

burn_in <- 200

# A recursion x[t] = step(x, e, t, state) with innovations e from `innovation`, started at zeros;
# `state$h` (starting at 1) carries a conditional variance from one step to the next.
recursion <- function(step, innovation = stats::rnorm) {
  function(n) {
    total <- n + burn_in
    e <- innovation(total)
    x <- numeric(total)
    state <- new.env()
    state$h <- 1
    for (t in 3:total) x[t] <- step(x, e, t, state)
    x[(burn_in + 1):total]
  }
}

# A deterministic map seen through observational noise of `noise` times its standard deviation.
observed_map <- function(map, start, noise) {
  function(n) {
    x <- numeric(n + burn_in)
    x[1] <- start()
    for (t in 2:length(x)) x[t] <- map(x[t - 1])
    x <- x[(burn_in + 1):length(x)]
    x + stats::rnorm(n, sd = noise * stats::sd(x))
  }
}

# The Henon map x[t] = 1 - 1.4 x[t-1]^2 + 0.3 x[t-2], observed with noise of half its sd.
henon_map <- function(n) {
  x <- numeric(n + burn_in)
  y <- 0
  x[1] <- stats::runif(1, -0.1, 0.1)
  for (t in 2:length(x)) {
    next_x <- 1 - 1.4 * x[t - 1]^2 + y
    y <- 0.3 * x[t - 1]
    x[t] <- next_x
  }
  x <- x[(burn_in + 1):length(x)]
  x + stats::rnorm(n, sd = 0.5 * stats::sd(x))
}

ar1 <- function(phi) recursion(function(x, e, t, s) phi * x[t - 1] + e[t])

# The univariate models of the power study (bench/studies/power.R), numbered as its rows and seeds;
# the studies of candidate families draw the same series under the same numbers.
study_models <- list(
  list(name = "AR(1) 0.6", make = ar1(0.6)),
  list(name = "exp of AR(1) 0.6", make = function(n) exp(ar1(0.6)(n))),
  list(name = "AR(2) 1.4 -0.7", make = recursion(function(x, e, t, s) {
    1.4 * x[t - 1] - 0.7 * x[t - 2] + e[t]
  })),
  list(name = "TAR 0.9 x inside abs(x) <= 1, -0.3 x outside", make = recursion(function(x, e, t, s) {
    (if (abs(x[t - 1]) <= 1) 0.9 else -0.3) * x[t - 1] + e[t]
  })),
  list(name = "bilinear 0.7 x[t-1] e[t-2]", make = recursion(function(x, e, t, s) {
    0.7 * x[t - 1] * e[t - 2] + e[t]
  })),
  list(name = "NLMA e + 0.8 (e[t-1]^2 - 1)", make = recursion(function(x, e, t, s) {
    e[t] + 0.8 * (e[t - 1]^2 - 1)
  })),
  list(name = "ARCH(1) 0.2 + 0.7 x^2", make = recursion(function(x, e, t, s) {
    sqrt(0.2 + 0.7 * x[t - 1]^2) * e[t]
  })),
  list(name = "GARCH(1,1) 0.1 0.1 0.85", make = recursion(function(x, e, t, s) {
    s$h <- 0.1 + 0.1 * x[t - 1]^2 + 0.85 * s$h
    sqrt(s$h) * e[t]
  })),
  list(name = "AR(1) 0.8, t(5) innovations", make = recursion(function(x, e, t, s) {
    0.8 * x[t - 1] + e[t]
  }, function(n) stats::rt(n, 5))),
  list(name = "sin(8 x) + 1.2 e", make = recursion(function(x, e, t, s) {
    sin(8 * x[t - 1]) + 1.2 * e[t]
  })),
  list(name = "sin(3 x) + 1.5 e", make = recursion(function(x, e, t, s) {
    sin(3 * x[t - 1]) + 1.5 * e[t]
  })),
  list(name = "logistic map 4 x (1 - x), noise 0.5 sd", make = observed_map(function(v) {
    4 * v * (1 - v)
  }, function() stats::runif(1, 0.1, 0.9), 0.5)),
  list(name = "Henon map, noise 0.5 sd", make = henon_map),
  list(name = "AR(1) 0.9", make = ar1(0.9))
)
