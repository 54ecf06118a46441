# Rejection rates of xi_ccf's global test at 5 % under both nulls, on pairs of series with nothing
# to find and with dependence at lag 0, at a linear lag and at a nonlinear lag, with how often a
# lag-0 statistic and a later-lag statistic were declared significant: the table in ?xi_ccf.
# n = 300, 5 lags, 99 surrogates, both directions, the other settings at their defaults.
#
#   R_LIBS=<library with morva> Rscript bench/studies/null-rates.R [pairs per row]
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
    c(any(cc$significant[1, , ]), any(cc$significant[-1, , ]), cc$p_global <= 0.05)
  }, numeric(3))
  sprintf("%.2f / %.2f / %.2f", mean(p[1, ]), mean(p[2, ]), mean(p[3, ]))
}

rows <- lapply(seq_along(cases), function(i) {
  data.frame(pair = names(cases)[i], shared_phases = rate(cases[[i]], "shared_phases", i),
             independent = rate(cases[[i]], "independent", i))
})
cat(sprintf(paste("Share of pairs with a lag-0 statistic declared / a later-lag statistic declared /",
                  "a global rejection, at 5 %%, %d pairs per row\n"), pairs))
print(do.call(rbind, rows), row.names = FALSE, right = FALSE)
