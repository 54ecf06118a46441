# The cost of testing several neighbour counts: xi_acf() at its defaults against the same call
# with a single count, and, given a second library, against another build of morva (for instance
# the last one that tested one count), timed alternately in fresh R processes on the same series.
#
#   Rscript bench/speed/neighbour-scales.R LIB [OTHER_LIB] [n] [repetitions]
#
# LIB and OTHER_LIB are R libraries holding morva; n defaults to 10^4, repetitions to 5. Each
# timing is the elapsed time of one call (20 lags, 99 surrogates, the default thread count) in a
# process of its own, so that neither build warms the other's caches.

args <- commandArgs(trailingOnly = TRUE)
if (length(args) < 1) stop("usage: Rscript bench/speed/neighbour-scales.R LIB [OTHER_LIB] [n] [reps]")
libs <- args[1]
rest <- args[-1]
if (length(rest) >= 1 && dir.exists(rest[1])) {
  libs <- c(libs, rest[1])
  rest <- rest[-1]
}
n <- if (length(rest) >= 1) as.integer(rest[1]) else 10000L
reps <- if (length(rest) >= 2) as.integer(rest[2]) else 5L

one_call <- function(lib, neighbours) {
  code <- sprintf(paste0(
    "library(morva, lib.loc = '%s'); set.seed(1); x <- as.numeric(arima.sim(list(ar = 0.5), %d));",
    "set.seed(2); t <- system.time(xi_acf(x, max_lag = 20, n_surr = 99%s))[['elapsed']];",
    "cat(t)"), lib, n, neighbours)
  as.numeric(system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(code)), stdout = TRUE))
}

settings <- list()
for (lib in libs) {
  settings[[paste(lib, "defaults")]] <- list(lib = lib, neighbours = "")
}
settings[[paste(libs[1], "one count")]] <- list(lib = libs[1], neighbours = ", neighbours = 50")
times <- matrix(NA_real_, reps, length(settings), dimnames = list(NULL, names(settings)))
for (r in seq_len(reps)) {
  for (k in seq_along(settings)) {
    times[r, k] <- one_call(settings[[k]]$lib, settings[[k]]$neighbours)
  }
}
cat(sprintf("xi_acf, n = %d, 20 lags, 99 surrogates; elapsed seconds over %d alternating runs\n\n",
            n, reps))
for (k in seq_along(settings)) {
  cat(sprintf("%-60s median %.2f s (min %.2f, max %.2f)\n", names(settings)[k],
              stats::median(times[, k]), min(times[, k]), max(times[, k])))
}
if (length(libs) == 2) {
  cat(sprintf("\nratio of medians, %s / %s: %.2f\n", libs[1], libs[2],
              stats::median(times[, 1]) / stats::median(times[, 2])))
}
