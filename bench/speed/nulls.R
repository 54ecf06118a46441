# Times xi_ccf and xi_matrix under the independence null against the same calls under the
# shared-phase null, on the speed workloads of bench/speed/compare.R, and prints the ratios (target: the
# independence null costs at most twice as much).
#
#   R_LIBS=<library with morva> Rscript bench/speed/nulls.R [repetitions]
suppressPackageStartupMessages(library(morva))
repetitions <- as.integer(commandArgs(trailingOnly = TRUE)[1])
if (is.na(repetitions)) repetitions <- 11L

# Elapsed seconds of each repetition of the two calls, run alternately from the same seed so that
# a change in the machine's load falls on both alike.
alternate_seconds <- function(run, seed) {
  vapply(seq_len(repetitions), function(i) {
    vapply(c("shared_phases", "independent"), function(null) {
      set.seed(seed)
      system.time(run(null))[["elapsed"]]
    }, numeric(1))
  }, numeric(2))
}

set.seed(2026)
ar1 <- function(n, phi = 0.6) as.numeric(stats::arima.sim(list(ar = phi), n))
x <- ar1(1000)
y <- 0.5 * c(0, x[-1000])^2 + ar1(1000)
X <- sapply(1:6, function(j) ar1(500, 0.2 + 0.1 * j))

workloads <- list(
  "cross-correlation n=1000 lags=20 surr=100 iter=100 both" = function(null) {
    xi_ccf(x, y, max_lag = 20, n_surr = 100, max_iter = 100, bidirectional = TRUE, null = null)
  },
  "lagged matrix T=500 k=6 lags=10 surr=20 iter=50" = function(null) {
    xi_matrix(X, max_lag = 10, n_surr = 20, max_iter = 50, null = null)
  }
)

# The best of the repetitions is the least disturbed by other processes; the median shows the spread.
rows <- lapply(names(workloads), function(name) {
  times <- alternate_seconds(workloads[[name]], 1)
  best <- apply(times, 1, min)
  middle <- apply(times, 1, stats::median)
  data.frame(workload = name, shared_s = best[["shared_phases"]],
             independent_s = best[["independent"]],
             ratio_best = best[["independent"]] / best[["shared_phases"]],
             ratio_median = middle[["independent"]] / middle[["shared_phases"]], target = "<= 2")
})
print(do.call(rbind, rows), digits = 3, row.names = FALSE)
