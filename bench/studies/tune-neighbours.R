# Power of xi_acf's global test for a range of neighbours M on the tuning set of models (not the
# reported ones of bench/studies/power.R), through the package itself: n from the command line, 99
# surrogates, window 5, end matching, 5 % level. Replication r of model i is seeded with
# set.seed(1000 * i + r).
#
#   R_LIBS=<library with morva> Rscript bench/studies/tune-neighbours.R [n] [reps] [M,M,...]
#
# MORVA_STUDY_CORES (default 1) runs replications in parallel.
#
# Measured at n = 250, 60 replications (mean over the six alternatives: M = 5 .42, 10 .58, 25 .68,
# 50 .70; the nulls AR(1) 0.3 and 0.9 at .00 to .05):
#   AR(1) 0.3          M=5: 0.03 M=10: 0.03 M=25: 0.05 M=50: 0.02
#   AR(1) 0.9          M=5: 0.00 M=10: 0.02 M=25: 0.02 M=50: 0.02
#   ARCH 0.3+0.5x2     M=5: 0.32 M=10: 0.45 M=25: 0.65 M=50: 0.78
#   GARCH .05 .15 .8   M=5: 0.20 M=10: 0.32 M=25: 0.47 M=50: 0.55
#   bilinear 0.5       M=5: 0.22 M=10: 0.40 M=25: 0.50 M=50: 0.65
#   NLMA 0.5           M=5: 0.80 M=10: 0.95 M=25: 0.98 M=50: 0.98
#   TAR 0.7/-0.4 at 0  M=5: 0.43 M=10: 0.68 M=25: 0.75 M=50: 0.62
#   sign-AR 0.5        M=5: 0.55 M=10: 0.70 M=25: 0.72 M=50: 0.62
#
# The default n / 10 (within 20 to 50) against n / 5, 200 replications a cell, mean power over the
# six alternatives: n = 150 (M = 20, 30) 0.44, 0.46; n = 200 (20, 40) 0.57, 0.60; n = 300 (30,
# 50) 0.76, 0.78. The tuning set favoured n / 5 slightly, but on the reported models of
# bench/studies/power.R (n = 200, 300 replications) n / 5 halved the power against the TAR (0.92 to 0.47)
# while ARCH (0.82 to 0.91), bilinear (0.84 to 0.89) and GARCH (0.21 to 0.29) gained: a broad
# neighbourhood blurs a mean that turns, so the default stayed n / 10. At n = 200:
#   AR(1) 0.3          n=200 M=20: 0.06 M=40: 0.04
#   AR(1) 0.9          n=200 M=20: 0.07 M=40: 0.06
#   ARCH 0.3+0.5x2     n=200 M=20: 0.58 M=40: 0.68
#   GARCH .05 .15 .8   n=200 M=20: 0.34 M=40: 0.42
#   bilinear 0.5       n=200 M=20: 0.38 M=40: 0.41
#   NLMA 0.5           n=200 M=20: 0.88 M=40: 0.88
#   TAR 0.7/-0.4 at 0  n=200 M=20: 0.61 M=40: 0.60
#   sign-AR 0.5        n=200 M=20: 0.65 M=40: 0.59
library(morva)
options(morva.threads = 1)
args <- commandArgs(TRUE)
n <- if (length(args) >= 1) as.integer(args[1]) else 250L
reps <- if (length(args) >= 2) as.integer(args[2]) else 60L
Ms <- if (length(args) >= 3) as.integer(strsplit(args[3], ",")[[1]]) else c(5L, 10L, 25L, 50L)
sim <- function(n, f) { e <- rnorm(n + 200); x <- numeric(n + 200); h <- numeric(n + 200) + 1; for (t in 3:(n+200)) { r <- f(x, e, t, h); x[t] <- r[1]; h[t] <- r[2] }; x[-(1:200)] }
models <- list(
  "AR(1) 0.3" = function(x, e, t, h) c(0.3 * x[t-1] + e[t], 1),
  "AR(1) 0.9" = function(x, e, t, h) c(0.9 * x[t-1] + e[t], 1),
  "ARCH 0.3+0.5x2" = function(x, e, t, h) c(sqrt(0.3 + 0.5 * x[t-1]^2) * e[t], 1),
  "GARCH .05 .15 .8" = function(x, e, t, h) { hh <- 0.05 + 0.15 * x[t-1]^2 + 0.8 * h[t-1]; c(sqrt(hh) * e[t], hh) },
  "bilinear 0.5" = function(x, e, t, h) c(0.5 * x[t-1] * e[t-2] + e[t], 1),
  "NLMA 0.5" = function(x, e, t, h) c(e[t] + 0.5 * (e[t-1]^2 - 1), 1),
  "TAR 0.7/-0.4 at 0" = function(x, e, t, h) c(if (x[t-1] <= 0) 0.7 * x[t-1] + e[t] else -0.4 * x[t-1] + e[t], 1),
  "sign-AR 0.5" = function(x, e, t, h) c(0.5 * sign(x[t-1]) + e[t], 1))
for (m in names(models)) {
  rejected <- parallel::mclapply(1:reps, function(r) {
    set.seed(1000 * match(m, names(models)) + r)
    x <- sim(n, models[[m]])
    state <- .Random.seed
    vapply(Ms, function(M) {
      assign(".Random.seed", state, envir = globalenv())
      xi_acf(x, n_surr = 99, neighbours = M)$p_global <= 0.05
    }, logical(1))
  }, mc.cores = as.integer(Sys.getenv("MORVA_STUDY_CORES", "1")))
  out <- rowMeans(matrix(unlist(rejected), nrow = length(Ms)))
  cat(sprintf("%-18s n=%d", m, n), sprintf("M=%d: %.2f", Ms, out), "\n")
}
