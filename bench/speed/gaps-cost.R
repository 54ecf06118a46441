# What gaps cost: xi_acf() and xi_ccf() of AR(1) 0.6 series with 10 % of their values missing at
# random, or one block of 10 % missing, kept as gaps (na.action = na.pass), against the same
# series complete, alternating in one process on one thread (options(morva.threads = 1)), without
# end matching, which would analyse stretches of different lengths (and transform costs). The
# analysis with gaps adds the fill of the surrogates' series (in R) and orders of the present
# values; its goal is at most 1.3 times the complete series' time.
#
#   R_LIBS=<library with morva> Rscript bench/speed/gaps-cost.R [runs]
#
# The table gives the median CPU seconds of `runs` runs (default 5; CPU time rather than elapsed
# time, which a machine shared with other work spreads widely) and each ratio to the complete
# series.
suppressPackageStartupMessages(library(morva))
options(morva.threads = 1)
args <- commandArgs(trailingOnly = TRUE)
runs <- if (length(args) >= 1) as.integer(args[[1]]) else 5L

set.seed(20261217)
ar1 <- function(n) as.numeric(stats::arima.sim(list(ar = 0.6), n))
at_random <- function(x) replace(x, sort(sample(2:(length(x) - 1), length(x) %/% 10)), NA)
one_block <- function(x) replace(x, length(x) %/% 3 + seq_len(length(x) %/% 10), NA)
workloads <- list(
  list(name = "xi_acf, n = 1000, 5 lags, 199 surrogates", n = 1000,
       run = function(x, y) xi_acf(x, max_lag = 5, n_surr = 199, end_match = FALSE,
                                     na.action = na.pass)),
  list(name = "xi_acf, n = 10^4, 20 lags, 99 surrogates", n = 10000,
       run = function(x, y) xi_acf(x, max_lag = 20, n_surr = 99, end_match = FALSE,
                                     na.action = na.pass)),
  list(name = "xi_ccf, n = 1000, 5 lags, 199 surrogates", n = 1000,
       run = function(x, y) xi_ccf(x, y, max_lag = 5, n_surr = 199, end_match = FALSE,
                                     na.action = na.pass))
)

rows <- lapply(workloads, function(w) {
  x <- ar1(w$n)
  y <- ar1(w$n)
  series <- list(complete = list(x, y), `10 % at random` = list(at_random(x), at_random(y)),
                 `one block of 10 %` = list(one_block(x), one_block(y)))
  seconds <- matrix(NA_real_, runs, length(series), dimnames = list(NULL, names(series)))
  for (r in seq_len(runs)) {
    order <- if (r %% 2 == 1) names(series) else rev(names(series))
    for (s in order) {
      set.seed(r)
      used <- system.time(w$run(series[[s]][[1]], series[[s]][[2]]))
      seconds[r, s] <- used[["user.self"]] + used[["sys.self"]]
    }
  }
  median <- apply(seconds, 2, stats::median)
  data.frame(workload = w$name, variant = names(series), seconds = median,
             ratio = median / median[["complete"]], row.names = NULL)
})
table <- do.call(rbind, rows)
cat("| workload | series | median CPU seconds | ratio to complete |\n|---|---|---|---|\n")
cat(sprintf("| %s | %s | %.3f | %.2f |\n", table$workload, table$variant, table$seconds,
            table$ratio), sep = "")
