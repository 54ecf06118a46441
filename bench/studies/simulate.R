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
