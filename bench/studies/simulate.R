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
