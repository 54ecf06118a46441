# Speed and memory of the R face's analyses on their defaults (values and magnitudes, boosted xi,
# Chatterjee's ties, independence null for the cross analyses), side by side in one run:
#
# * xi_acf of an AR(1) series of 10^5 values, 20 lags, 99 surrogates, on morva.threads = 2
#   (target: at most 5 s on 2 cores);
# * the default xi_ccf and xi_matrix against the same calls under null = "shared_phases" (target:
#   the default at least as fast), on the workloads of bench/speed/nulls.R;
# * with --memory, the peak resident memory of a separate R process running xi_matrix on a
#   100,000 x 20 matrix with 199 surrogates (target: under 500 MB; takes minutes).
#
#   R_LIBS=<library with morva> Rscript bench/speed/face-speed.R [repetitions] [--memory]
#
# Measured on the quiet 2-core machine (best of 5, three runs):
#   xi_acf n = 1e5, 20 lags, 99 surrogates, 2 threads: 10.06 to 10.34 s (goal missed). Up to 100
#     rounds of the IAAFT refinement of 10^5 values take about 0.15 s of CPU a surrogate, the 40
#     statistics (M = 50) about 0.045 s: with max_iter = 0 the call takes 3.5 s, with
#     neighbours = 20 and max_iter = 0 1.8 s. A surrogate of 10^5 values needs nearly all 100
#     rounds to settle.
#   xi_ccf n = 1000: independent against shared phases 0.98 to 1.04 (0.107 s and 0.104 s);
#     xi_matrix T = 500, k = 6: 1.02 to 1.06 (goal missed by a few per cent: the independence
#     null draws on R's thread and rotates a phase for every bin of every series, n a series,
#     against (n - 1) / 2 draws and n rotations shared by all).
#   --memory: peak 453,636 kB (goal met); 2,911 s, about 15 s a surrogate, with studies sharing
#     the cores.
suppressPackageStartupMessages(library(morva))
args <- commandArgs(trailingOnly = TRUE)
repetitions <- suppressWarnings(as.integer(args[1]))
if (is.na(repetitions)) repetitions <- 3L
options(morva.threads = 2)

best_of <- function(run) {
  min(vapply(seq_len(repetitions), function(i) {
    set.seed(i)
    system.time(run())[["elapsed"]]
  }, numeric(1)))
}

set.seed(2026)
ar1 <- function(n, phi = 0.6) as.numeric(stats::arima.sim(list(ar = phi), n))
long <- ar1(1e5, 0.5)
cat(sprintf("xi_acf n = 1e5, 20 lags, 99 surrogates, 2 threads: %.2f s (best of %d)\n",
            best_of(function() xi_acf(long, max_lag = 20, n_surr = 99)), repetitions))

x <- ar1(1000)
y <- 0.5 * c(0, x[-1000])^2 + ar1(1000)
X <- sapply(1:6, function(j) ar1(500, 0.2 + 0.1 * j))
workloads <- list(
  "xi_ccf n = 1000, 20 lags, 100 surrogates" = function(null) {
    xi_ccf(x, y, max_lag = 20, n_surr = 100, null = null)
  },
  "xi_matrix T = 500, k = 6, 10 lags, 20 surrogates, max_iter = 50" = function(null) {
    xi_matrix(X, max_lag = 10, n_surr = 20, max_iter = 50, null = null)
  }
)
for (name in names(workloads)) {
  shared <- best_of(function() workloads[[name]]("shared_phases"))
  independent <- best_of(function() workloads[[name]]("independent"))
  cat(sprintf("%s: independent %.3f s, shared phases %.3f s, ratio %.2f\n", name, independent,
              shared, independent / shared))
}

if ("--memory" %in% args) {
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "suppressPackageStartupMessages(library(morva))",
    "options(morva.threads = 2)",
    "set.seed(1)",
    "X <- matrix(rnorm(1e5 * 20), 1e5)",
    "m <- xi_matrix(X, n_surr = 199)",
    "status <- readLines('/proc/self/status')",
    "cat(grep('^VmHWM', status, value = TRUE), '\\n')"
  ), script)
  seconds <- system.time(out <- system2(file.path(R.home("bin"), "Rscript"), script,
                                        stdout = TRUE))[["elapsed"]]
  cat(sprintf("xi_matrix 100,000 x 20, 199 surrogates: peak %s, %.0f s\n",
              trimws(sub("VmHWM:", "", out[length(out)])), seconds))
}
