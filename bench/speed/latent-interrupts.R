# How soon an elapsed time limit of one second ends calls whose latent-Gaussian set-up is long
# (series of 500 distinct values, and of 2000 with the cap on distinct values lifted), and how long
# the set-up of 500 levels runs when nothing stops it (a call of one surrogate, which is mostly
# set-up). One thread; each call from its own seed.
#
#   R_LIBS=<library with morva> Rscript bench/speed/latent-interrupts.R [--uninterrupted]
suppressPackageStartupMessages(library(morva))
options(morva.threads = 1)
uninterrupted <- "--uninterrupted" %in% commandArgs(trailingOnly = TRUE)

levels_series <- function(levels, n, seed) {
  set.seed(seed)
  sample(levels, n, TRUE) + 0
}

# Elapsed seconds of call under a time limit of `limit` seconds (none: Inf), and how it ended.
timed <- function(label, call, limit = 1) {
  on.exit(setTimeLimit())
  start <- proc.time()[["elapsed"]]
  if (is.finite(limit)) setTimeLimit(elapsed = limit, transient = TRUE)
  ended <- tryCatch({
    force(call)
    "completed"
  }, error = function(e) {
    if (grepl("elapsed time limit", conditionMessage(e))) "time limit" else conditionMessage(e)
  })
  setTimeLimit()
  cat(sprintf("%-46s %7.2f s  %s\n", label, proc.time()[["elapsed"]] - start, ended))
}

x500 <- levels_series(500, 2000, 1)
x500_long <- levels_series(500, 20000, 1)
M500 <- sapply(1:8, function(j) levels_series(500, 2000, j))
M500_long <- sapply(1:8, function(j) levels_series(500, 20000, j))
cat("Under a time limit of 1 s:\n")
timed("xi_acf, 500 levels, n = 2000", xi_acf(x500, null = "latent", n_surr = 19))
timed("xi_acf, 500 levels, n = 2000, max_lag = 200",
      xi_acf(x500, null = "latent", n_surr = 19, max_lag = 200))
timed("xi_ccf, 500 levels, n = 2000", xi_ccf(x500, rev(x500), null = "latent", n_surr = 19))
timed("xi_matrix, 8 series of 500 levels, n = 2000",
      xi_matrix(M500, null = "latent", n_surr = 19))
timed("xi_matrix, 8 series of 500 levels, n = 20000",
      xi_matrix(M500_long, null = "latent", n_surr = 19))

# The cap on distinct values is the R code's; lifted here to time the set-up's looks at 2000.
assignInNamespace("latent_levels_most", 5000L, "morva")
x2000 <- levels_series(2000, 20000, 2)
timed("xi_acf, 2000 levels, n = 20000", xi_acf(x2000, null = "latent", n_surr = 19))
timed("xi_ccf, 2000 levels, n = 20000", xi_ccf(x2000, rev(x2000), null = "latent", n_surr = 19))

if (uninterrupted) {
  cat("\nUninterrupted, one surrogate:\n")
  timed("xi_acf, 500 levels, n = 2000", xi_acf(x500, null = "latent", n_surr = 1), Inf)
  timed("xi_acf, 500 levels, n = 20000", xi_acf(x500_long, null = "latent", n_surr = 1), Inf)
  timed("xi_acf, 100 levels, n = 20000",
        xi_acf(levels_series(100, 20000, 3), null = "latent", n_surr = 1), Inf)
}
