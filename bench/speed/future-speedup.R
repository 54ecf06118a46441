# Wall time of larger analyses with backend = "future" under plan(sequential) and under
# plan(multisession, workers = 2), one thread per process, and the speed-up of the two workers.
# Both plans give the same results (tests/testthat/test-backend.R); this measures what the second
# worker buys. The workers are started and have loaded morva before the timed runs.
#   R_LIBS=<library with morva> Rscript bench/speed/future-speedup.R [runs per case]
suppressPackageStartupMessages(library(morva))
for (needed in c("future", "future.apply")) {
  if (!requireNamespace(needed, quietly = TRUE)) stop("bench/speed/future-speedup.R needs ", needed)
}

runs <- as.integer(commandArgs(trailingOnly = TRUE)[1])
if (is.na(runs)) runs <- 2L
options(morva.threads = 1)

set.seed(1)
ar1 <- function(n) as.numeric(stats::arima.sim(list(ar = 0.5), n))
x <- ar1(2000)
y <- 0.3 * x^2 + ar1(2000)
X <- sapply(1:6, function(i) ar1(1000))
cases <- list(
  "xi_ccf, n = 2000, lags 0 to 10, 200 surrogates" = function() {
    xi_ccf(x, y, max_lag = 10, n_surr = 200, neighbours = 5, backend = "future")
  },
  "xi_matrix, n = 1000, 6 series, lags 0 to 5, 200 surrogates" = function() {
    xi_matrix(X, max_lag = 5, n_surr = 200, neighbours = 5, backend = "future")
  }
)

# The fastest of `runs` runs, in seconds.
fastest <- function(run) {
  min(vapply(seq_len(runs), function(i) {
    set.seed(2)
    system.time(run())[["elapsed"]]
  }, numeric(1)))
}

time_under <- function(...) {
  future::plan(...)
  invisible(xi_acf(ar1(100), max_lag = 2, n_surr = 50, backend = "future"))
  vapply(cases, fastest, numeric(1))
}

sequential <- time_under(future::sequential)
parallel <- time_under(future::multisession, workers = 2)
future::plan(future::sequential)

cat(sprintf("backend = \"future\", morva.threads = 1, fastest of %d runs, %d cores available\n",
            runs, parallel::detectCores()))
for (case in names(cases)) {
  cat(sprintf("  %-58s sequential %5.1f s, 2 workers %5.1f s, speed-up %.2f\n", case,
              sequential[[case]], parallel[[case]], sequential[[case]] / parallel[[case]]))
}
