# What the families over windows of lags cost: xi_acf() of an AR(1) series of n values (default
# 10^4), 20 lags, 99 surrogates, on `threads` threads (default 2), in fresh processes that
# alternate a reference build
# of morva (before those families) and a candidate build, the candidate also with
# portmanteau = FALSE; checks that the candidate without them gives the reference's p-value and
# statistics.
#
#   Rscript bench/speed/portmanteau-cost.R <reference library> <candidate library> [runs] [n]
#     [threads]
#
# The table gives the median elapsed and CPU seconds of `runs` runs (at least 3) and each ratio to
# the reference; on a machine shared with other work the CPU seconds are the steadier measure.
args <- commandArgs(trailingOnly = TRUE)

time_one <- function(variant, n, threads) {
  suppressPackageStartupMessages(library(morva))
  options(morva.threads = threads)
  set.seed(20261217)
  x <- as.numeric(stats::arima.sim(list(ar = 0.6), n))
  call <- if (variant == "without") {
    function() xi_acf(x, max_lag = 20, n_surr = 99, portmanteau = FALSE)
  } else {
    function() xi_acf(x, max_lag = 20, n_surr = 99)
  }
  set.seed(1)
  times <- system.time(a <- call())
  list(seconds = times[["elapsed"]], cpu = times[["user.self"]] + times[["sys.self"]],
       p_global = a$p_global, statistics = a$statistics)
}

if (length(args) >= 1 && args[[1]] == "--worker") {
  saveRDS(time_one(args[[2]], as.integer(args[[3]]), as.integer(args[[4]])), args[[5]])
  quit(save = "no")
}

if (length(args) < 2) {
  stop("usage: portmanteau-cost.R <reference library> <candidate library> [runs] [n]")
}
libraries <- c(reference = args[[1]], candidate = args[[2]])
runs <- max(3L, if (length(args) >= 3) as.integer(args[[3]]) else 3L)
n <- if (length(args) >= 4) as.integer(args[[4]]) else 10000L
threads <- if (length(args) >= 5) as.integer(args[[5]]) else 2L
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(dirname(script), "fresh-process.R"))

run_worker <- function(build, variant) {
  run_in_fresh_process(script, libraries[[build]], c(variant, n, threads),
                       paste(build, "/", variant))
}

variants <- list(reference = c("reference", "default"), candidate = c("candidate", "default"),
                 without = c("candidate", "without"))
seconds <- matrix(NA_real_, runs, length(variants), dimnames = list(NULL, names(variants)))
cpu <- seconds
results <- list()
for (run in seq_len(runs)) {
  # The order alternates, so that no variant always runs on a warmer machine.
  order <- if (run %% 2 == 1) names(variants) else rev(names(variants))
  for (v in order) {
    result <- run_worker(variants[[v]][1], variants[[v]][2])
    seconds[run, v] <- result$seconds
    cpu[run, v] <- result$cpu
    results[[v]] <- result
  }
}
same <- identical(results$reference$p_global, results$without$p_global) &&
  identical(results$reference$statistics, results$without$statistics)
median_seconds <- apply(seconds, 2, stats::median)
median_cpu <- apply(cpu, 2, stats::median)
cat(sprintf("xi_acf, n = %d, 20 lags, 99 surrogates, %d thread(s); medians of %d runs\n", n,
            threads, runs))
print(data.frame(variant = names(median_seconds), seconds = round(median_seconds, 2),
                 ratio = round(median_seconds / median_seconds[["reference"]], 3),
                 cpu = round(median_cpu, 2), cpu_ratio = round(median_cpu / median_cpu[["reference"]], 3),
                 row.names = NULL), row.names = FALSE)
cat("candidate without the window families gives the reference's results:", same, "\n")
