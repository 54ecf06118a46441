# Rejection rates of the family-wise tests of xi_ccf at 5 % under both nulls, on pairs of series
# with nothing to find and with dependence at lag 0, at a linear lag and at a nonlinear lag: the
# table in ?xi_ccf. n = 300, 5 lags, 99 surrogates, both directions.
#
#   R_LIBS=<library with morva> Rscript bench/null-rates.R [pairs per row]
suppressPackageStartupMessages(library(morva))
pairs <- as.integer(commandArgs(trailingOnly = TRUE)[1])
if (is.na(pairs)) pairs <- 100L
n <- 300

ar1 <- function(n, phi) as.numeric(stats::arima.sim(list(ar = phi), n, sd = sqrt(1 - phi^2)))
# x and y over the same n time points, y built from x at lag `lag` through f.
lagged_pair <- function(f, lag) {
  x <- ar1(n + lag, 0.5)
  list(x = x[(lag + 1):(n + lag)], y = f(x[1:n]) + stats::rnorm(n))
}
cases <- list(
  "two independent AR(1), phi = 0.5" = function() list(x = ar1(n, 0.5), y = ar1(n, 0.5)),
  "two independent AR(1), phi = 0.9" = function() list(x = ar1(n, 0.9), y = ar1(n, 0.9)),
  "y[t] = 0.8 x[t] + noise" = function() lagged_pair(function(x) 0.8 * x, 0),
  "y[t] = 0.8 x[t - 2] + noise" = function() lagged_pair(function(x) 0.8 * x, 2),
  "y[t] = 0.5 (x[t - 1]^2 - 1) + noise" = function() lagged_pair(function(x) 0.5 * (x^2 - 1), 1)
)

rate <- function(make, null, seed) {
  set.seed(seed)
  p <- vapply(seq_len(pairs), function(i) {
    s <- make()
    cc <- xi_ccf(s$x, s$y, max_lag = 5, n_surr = 99, null = null)
    c(min(cc$p_value[1, ]), min(cc$p_value[-1, ]))
  }, numeric(2))
  sprintf("%.2f / %.2f", mean(p[1, ] <= 0.05), mean(p[2, ] <= 0.05))
}

rows <- lapply(seq_along(cases), function(i) {
  data.frame(pair = names(cases)[i], shared_phases = rate(cases[[i]], "shared_phases", i),
             independent = rate(cases[[i]], "independent", i))
})
cat(sprintf("Family-wise rejection rates at 5 %%, lag-0 test / lagged test, %d pairs per row\n",
            pairs))
print(do.call(rbind, rows), row.names = FALSE, right = FALSE)
