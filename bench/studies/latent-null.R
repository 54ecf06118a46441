# Sizes and power of the latent-Gaussian null (null = "latent") beside the IAAFT null on series
# with few distinct values: binary, 3-level, rounded and count series from latent Gaussian
# processes (sizes), binarised and 3-level nonlinear series (power), and what each null costs.
# The global test at 5 %, n = 300, 99 surrogates, the other settings at the package's defaults.
#
#   R_LIBS=<library with morva> Rscript bench/studies/latent-null.R [reps] [power reps]
#
# reps (default 500) series per size row, power reps (default reps / 2) per power row.
# MORVA_STUDY_CORES (default 1) runs replications in parallel. Replication r of row i draws its
# series after set.seed(1000 * i + r), and both nulls test it after set.seed(500000 + 1000 * i + r),
# so neither null's draws depend on the other's. Writes
# inst/studies/latent-null.md, which ?xi_acf and the vignette quote.
#
# The IAAFT null's size-corrected power: its rejection threshold on p is the largest attainable
# one at which it rejected at most 5 % of the null row of the same coarseness with the least
# linear dependence (AR(1) 0.3, binary or 3-level), the null nearest to the alternatives' weak
# linear structure. The 7-level row held the threshold of the default (fewer than 10 distinct
# values) and is not reported as a goal.
suppressPackageStartupMessages(library(morva))

args <- commandArgs(trailingOnly = TRUE)
reps <- if (length(args) >= 1) as.integer(args[1]) else 500L
power_reps <- if (length(args) >= 2) as.integer(args[2]) else max(1L, reps %/% 2L)
cores <- as.integer(Sys.getenv("MORVA_STUDY_CORES", "1"))
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
n <- 300
n_surr <- 99

source(file.path(here, "coarse-series.R"))
levels3 <- function(make) levels_of(make, 3)
rounded <- function(make, levels) function() {
  half <- (levels - 1) / 2
  pmin(pmax(round(standard(make(n))), -half), half)
}

tar <- recursion(function(x, e, t, s) (if (abs(x[t - 1]) <= 1) 0.9 else -0.3) * x[t - 1] + e[t])
nlma <- recursion(function(x, e, t, s) e[t] + 0.8 * (e[t - 1]^2 - 1))
arch <- recursion(function(x, e, t, s) sqrt(0.2 + 0.7 * x[t - 1]^2) * e[t])

acf_rows <- list(
  list("binary, AR(1) 0.3", binary(ar(0.3)), "size"),
  list("binary, AR(1) 0.6", binary(ar(0.6)), "size"),
  list("binary, AR(1) 0.9", binary(ar(0.9)), "size"),
  list("binary, AR(2) 1.4 -0.7", binary(ar(1.4, -0.7)), "size"),
  list("3-level, AR(1) 0.3", levels3(ar(0.3)), "size"),
  list("3-level, AR(1) 0.6", levels3(ar(0.6)), "size"),
  list("3-level, AR(1) 0.9", levels3(ar(0.9)), "size"),
  list("3-level, AR(2) 1.4 -0.7", levels3(ar(1.4, -0.7)), "size"),
  list("5-level rounding, AR(1) 0.6", rounded(ar(0.6), 5), "size"),
  list("Poisson(2) counts, AR(1) 0.6", through(ar(0.6), function(p) stats::qpois(p, 2)), "size"),
  list("binomial(4, 0.3) counts, AR(1) 0.6",
       through(ar(0.6), function(p) stats::qbinom(p, 4, 0.3)), "size"),
  list("7-level rounding, AR(2) 1.4 -0.7 (held out)", rounded(ar(1.4, -0.7), 7), "tuning"),
  list("binary TAR", binary(tar), "power"),
  list("3-level TAR", levels3(tar), "power"),
  list("binary NLMA", binary(nlma), "power"),
  list("3-level NLMA", levels3(nlma), "power"),
  list("binary ARCH (exceeds its upper quartile)", binary(arch, 0.75), "power"),
  list("3-level ARCH", levels3(arch), "power")
)
ccf_rows <- list(
  list("pair of binary, AR(1) 0.6", binary(ar(0.6))),
  list("pair of 3-level, AR(2) 1.4 -0.7", levels3(ar(1.4, -0.7))),
  list("pair of Poisson(2), AR(1) 0.9", through(ar(0.9), function(p) stats::qpois(p, 2)))
)

# The p-values of both nulls on one series (or pair), each started from seed, and the seconds each
# took.
one_acf <- function(x, seed) {
  timed <- function(null) {
    set.seed(seed)
    t0 <- proc.time()[["elapsed"]]
    p <- suppressWarnings(xi_acf(x, n_surr = n_surr, null = null))$p_global
    c(p, proc.time()[["elapsed"]] - t0)
  }
  c(timed("latent"), timed("surrogates"), length(unique(x)))
}
one_ccf <- function(x, y, seed) {
  timed <- function(null) {
    set.seed(seed)
    t0 <- proc.time()[["elapsed"]]
    p <- suppressWarnings(xi_ccf(x, y, n_surr = n_surr, null = null))$p_global
    c(p, proc.time()[["elapsed"]] - t0)
  }
  c(timed("latent"), timed("independent"), length(unique(c(x, y))))
}
run_row <- function(i, count, replicate_once) {
  out <- parallel::mclapply(seq_len(count), function(r) {
    set.seed(1000 * i + r)
    replicate_once(500000 + 1000 * i + r)
  }, mc.cores = cores)
  do.call(rbind, out)
}

started <- proc.time()[["elapsed"]]
results <- list()
for (i in seq_along(acf_rows)) {
  row <- acf_rows[[i]]
  count <- if (row[[3]] == "power") power_reps else reps
  m <- run_row(i, count, function(seed) one_acf(row[[2]](), seed))
  results[[length(results) + 1]] <- list(analysis = "xi_acf", name = row[[1]], role = row[[3]],
                                          m = m)
  cat(sprintf("%-45s latent %.3f  IAAFT %.3f  (%d)\n", row[[1]], mean(m[, 1] <= 0.05),
              mean(m[, 3] <= 0.05), count))
}
for (i in seq_along(ccf_rows)) {
  row <- ccf_rows[[i]]
  m <- run_row(100 + i, reps, function(seed) one_ccf(row[[2]](), row[[2]](), seed))
  results[[length(results) + 1]] <- list(analysis = "xi_ccf", name = row[[1]], role = "size",
                                          m = m)
  cat(sprintf("%-45s latent %.3f  IAAFT %.3f  (%d)\n", row[[1]], mean(m[, 1] <= 0.05),
              mean(m[, 3] <= 0.05), reps))
}
elapsed <- proc.time()[["elapsed"]] - started

# The largest attainable threshold at which the IAAFT null rejected at most 5 % of a null row.
corrected_threshold <- function(p) {
  levels <- sort(unique(c((1:(n_surr + 1)) / (n_surr + 1))))
  ok <- levels[vapply(levels, function(c) mean(p <= c) <= 0.05, logical(1))]
  if (length(ok) == 0) 0 else max(ok)
}
by_name <- stats::setNames(results, vapply(results, `[[`, "", "name"))
thresholds <- c(binary = corrected_threshold(by_name[["binary, AR(1) 0.3"]]$m[, 3]),
                "3-level" = corrected_threshold(by_name[["3-level, AR(1) 0.3"]]$m[, 3]))

lines <- c(
  "<!-- Written by bench/studies/latent-null.R; do not edit by hand. -->",
  sprintf(paste0("Global test at 5 %%, n = %d, %d surrogates, other settings at their defaults; ",
                 "%d series a size row, %d a power row (standard error of a rate near 0.05: %.3f)."),
          n, n_surr, reps, power_reps, sqrt(0.05 * 0.95 / reps)),
  "",
  "| analysis | series | distinct values | role | latent | IAAFT | IAAFT size-corrected | time latent / IAAFT |",
  "|---|---|---|---|---|---|---|---|"
)
for (r in results) {
  m <- r$m
  corrected <- if (r$role == "power") {
    coarseness <- if (startsWith(r$name, "binary")) "binary" else "3-level"
    sprintf("%.3f", mean(m[, 3] <= thresholds[[coarseness]]))
  } else {
    ""
  }
  lines <- c(lines, sprintf("| %s | %s | %s | %s | %.3f | %.3f | %s | %.2f |", r$analysis, r$name,
                            paste(unique(range(m[, 5])), collapse = " to "), r$role,
                            mean(m[, 1] <= 0.05), mean(m[, 3] <= 0.05), corrected,
                            sum(m[, 2]) / sum(m[, 4])))
}
lines <- c(lines, "", sprintf(paste0("Size-corrected IAAFT thresholds on p: binary %.2f, 3-level ",
                                     "%.2f. %.0f s on %d core(s)."),
                              thresholds[["binary"]], thresholds[["3-level"]], elapsed, cores))
dir.create(file.path(here, "results"), showWarnings = FALSE)
writeLines(lines, file.path(here, "..", "..", "inst", "studies", "latent-null.md"))
cat(lines, sep = "\n")
