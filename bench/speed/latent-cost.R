# The cost of the latent-Gaussian null against the IAAFT null on the latent study's most expensive
# row: xi_ccf() on pairs of persistent Poisson(2) series (n = 300, AR(1) 0.9 through qpois),
# 99 surrogates, one thread. Each pair is timed under both nulls, fastest of 3 calls each, and the
# median of the 20 pairs' ratios is printed (target: at most 2).
#
#   R_LIBS=<library with morva> Rscript bench/speed/latent-cost.R
suppressPackageStartupMessages(library(morva))
options(morva.threads = 1)

poisson_counts <- function(n) {
  z <- as.numeric(stats::arima.sim(list(ar = 0.9), n, n.start = 200))
  stats::qpois(stats::pnorm((z - mean(z)) / stats::sd(z)), 2)
}
fastest <- function(null, x, y) {
  min(vapply(1:3, function(k) {
    system.time(suppressWarnings(xi_ccf(x, y, n_surr = 99, null = null)))[["elapsed"]]
  }, numeric(1)))
}

ratios <- vapply(1:20, function(r) {
  set.seed(103000 + r)
  x <- poisson_counts(300)
  y <- poisson_counts(300)
  fastest("latent", x, y) / fastest("independent", x, y)
}, numeric(1))
cat(sprintf("latent / IAAFT, 20 pairs, fastest of 3 calls each, one thread: median %.2f (%.2f to %.2f)\n",
            stats::median(ratios), min(ratios), max(ratios)))
