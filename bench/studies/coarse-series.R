# Series with few distinct values for the latent-null studies: AR processes and the recursions of
# simulate.R, of length n, seen through step functions. Sourced by latent-null.R and
# latent-tuning.R, which set n and here.
source(file.path(here, "simulate.R"))

ar <- function(...) {
  phi <- c(...)
  function(n) as.numeric(stats::arima.sim(list(ar = phi), n, n.start = burn_in))
}
standard <- function(z) (z - mean(z)) / stats::sd(z)
# The process' values through the quantile function of a distribution: a latent Gaussian process
# seen through a step function.
through <- function(make, quantile) function() quantile(stats::pnorm(standard(make(n))))
binary <- function(make, at = 0.5) function() {
  z <- make(n)
  as.numeric(z > stats::quantile(z, at))
}
levels_of <- function(make, k) function() {
  z <- make(n)
  as.numeric(cut(z, stats::quantile(z, 0:k / k), include.lowest = TRUE))
}
