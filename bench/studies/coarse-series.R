# Series with few distinct values for the latent-null studies: AR and nonlinear recursions of
# length n (after burn_in values), and their images through step functions. Sourced by
# latent-null.R and latent-tuning.R, which set n and burn_in.
recursion <- function(step) {
  function() {
    total <- n + burn_in
    e <- stats::rnorm(total)
    x <- numeric(total)
    for (t in 3:total) x[t] <- step(x, e, t)
    x[(burn_in + 1):total]
  }
}
ar <- function(...) {
  phi <- c(...)
  function() as.numeric(stats::arima.sim(list(ar = phi), n, n.start = burn_in))
}
standard <- function(z) (z - mean(z)) / stats::sd(z)
# The AR process' values through the quantile function of a distribution: a latent Gaussian
# process seen through a step function.
through <- function(make, quantile) function() quantile(stats::pnorm(standard(make())))
binary <- function(make, at = 0.5) function() {
  z <- make()
  as.numeric(z > stats::quantile(z, at))
}
levels_of <- function(make, k) function() {
  z <- make()
  as.numeric(cut(z, stats::quantile(z, 0:k / k), include.lowest = TRUE))
}
