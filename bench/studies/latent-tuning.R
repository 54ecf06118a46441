# The tuning rows of the latent-Gaussian null: series that bench/studies/latent-null.R does not
# report, on which its lag window and the exchanges that match each surrogate's short-lag
# structure (src/surrogates/lag_matching.h) were chosen. Rejection rates of the global test at 5 %
# under null = "latent", n = 300, 99 surrogates, lags 1 to 5, other settings at their defaults.
#
#   R_LIBS=<library with morva> Rscript bench/studies/latent-tuning.R [reps]
#
# reps (default 200) series a row; replication r of row i is seeded with set.seed(77000 + 1000 i
# + r). MORVA_STUDY_CORES (default 1) runs replications in parallel. Prints one line a row; the
# rows of the candidates compared, and of the build that was kept, are in
# bench/studies/results/latent-tuning.md.
suppressPackageStartupMessages(library(morva))

args <- commandArgs(trailingOnly = TRUE)
reps <- if (length(args) >= 1) as.integer(args[1]) else 200L
cores <- as.integer(Sys.getenv("MORVA_STUDY_CORES", "1"))
n <- 300
n_surr <- 99

here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(here, "coarse-series.R"))
bilinear <- recursion(function(x, e, t, s) 0.6 * x[t - 1] * e[t - 2] + e[t])
nlma <- recursion(function(x, e, t, s) e[t] + 0.8 * (e[t - 1]^2 - 1))

rows <- list(
  list("binary, AR(1) 0.5", binary(ar(0.5)), "xi_acf"),
  list("binary, AR(1) 0.95", binary(ar(0.95)), "xi_acf"),
  list("binary at the 0.2 quantile, AR(1) 0.6", binary(ar(0.6), 0.2), "xi_acf"),
  list("binary, AR(2) 1.6 -0.8", binary(ar(1.6, -0.8)), "xi_acf"),
  list("3-level, AR(1) 0.8", levels_of(ar(0.8), 3), "xi_acf"),
  list("3-level, AR(2) 1.2 -0.5", levels_of(ar(1.2, -0.5), 3), "xi_acf"),
  list("4-level, AR(1) 0.8", levels_of(ar(0.8), 4), "xi_acf"),
  list("Poisson(1), AR(1) 0.8", through(ar(0.8), function(p) stats::qpois(p, 1)), "xi_acf"),
  list("pair of binary, AR(1) 0.8", binary(ar(0.8)), "xi_ccf"),
  list("pair of Poisson(3), AR(1) 0.85", through(ar(0.85), function(p) stats::qpois(p, 3)),
       "xi_ccf"),
  list("power: 3-level bilinear 0.6", levels_of(bilinear, 3), "xi_acf"),
  list("power: binary NLMA at the 0.75 quantile", binary(nlma, 0.75), "xi_acf")
)

started <- proc.time()[["elapsed"]]
for (i in seq_along(rows)) {
  row <- rows[[i]]
  p <- unlist(parallel::mclapply(seq_len(reps), function(r) {
    set.seed(77000 + 1000 * i + r)
    if (row[[3]] == "xi_acf") {
      xi_acf(row[[2]](), n_surr = n_surr, null = "latent")$p_global
    } else {
      xi_ccf(row[[2]](), row[[2]](), n_surr = n_surr, null = "latent")$p_global
    }
  }, mc.cores = cores))
  cat(sprintf("| %s | %s | %.3f |\n", row[[3]], row[[1]], mean(p <= 0.05)))
}
cat(sprintf("%.0f s on %d core(s)\n", proc.time()[["elapsed"]] - started, cores))
