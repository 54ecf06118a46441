# Whether a time-reversal family raises xi_acf()'s global test on cycles that rise faster than
# they fall (issue 30, item 4), and what it costs elsewhere.
#
#   R_LIBS=<library with morva> Rscript bench/studies/time-reversal.R [reps] [--holdout]
#     [--rows=i,j,...] [--first=r] [--out=file.md]
#
# reps (default 20) replications a row, numbered from --first (default 1) on; --rows= picks rows
# by their place in the list below. Without --holdout the tuning rows run (the noisy sawtooth at
# n = 300 and 200; AR(2) 1.4 -0.7 with and without end matching and AR(1) 0.6 at n = 300; TAR
# 0.9 / -0.3 and ARCH(1) at n = 200, two of today's power rows, for what a family costs); with
# --holdout the held-out rows (the threshold AR(2) that rises faster than it falls and the
# phase-warped sine, both asymmetric cycles; the null AR(1) 0.9; today's rows sin(3 x), NLMA and
# GARCH(1,1)), run once, after the choice. Writes a markdown table to stdout (and to --out).
#
# The design is bench/studies/volatility-families.R's: every series is analysed once by
# xi_acf(x, n_surr = 99) at its defaults; iaaft() of the normal scores of the analysed rows from
# the same seed gives the very surrogates xi_acf drew (checked on every series through their
# lag-1 xi), so each candidate is computed on the data and on xi_acf's own 99 surrogates, and a
# global test of today's families plus a candidate is the package's calibrated min-p combination
# (morva:::test_families) on the same pool. Today's families are every row of a$tests (the
# values' and magnitudes' xi per count of neighbours, the joint magnitudes and the families over
# windows of lags), with a$null$max holding their surrogate maxima; test_families() on them must
# reproduce a$p_global exactly (checked on every series).
#
# Candidates, functions of the normal scores z of the analysed rows (so invariant to monotone
# transforms), one statistic per series, larger = more asymmetry, two-sided through |.|:
#   skew1   |skewness of z[t+1] - z[t]|. Under time reversibility the differences are symmetric;
#           for a stationary series E(z[t+k] - z[t])^3 = 3 (E z[t] z[t+k]^2 - E z[t]^2 z[t+k]),
#           the bicovariance contrast of Ramsey and Rothman's (1996) time-reversibility test.
#   skew5   the largest of those |skewness| over k = 1..5 (cycles longer than a few steps show
#           their asymmetry at lags past 1).
#   rank1   |Spearman(z[t], z[t+1] - z[t]) - Spearman(z[t], z[t-1] - z[t])|, the value against the
#           change that follows it compared with the change that leads back to the value before.
#           Under reversibility (z[t-1], z[t]) and (z[t+1], z[t]) have the same law, so the two
#           correlations are equal. (With both changes taken forward, z[t] - z[t-1], the two
#           correlations differ by twice the linear mean reversion: not a reversal statistic.)
#
# Models (new ones numbered 21 on, apart from power.R's):
#   21 sawtooth   a wave whose phase advances by 1/12 a step with N(0, 0.02^2) jitter, rising
#                 linearly over 80 % of the cycle and falling over 20 %, observed with noise of
#                 0.8 times its sd (tuning, n = 300 and 200)
#   22 TAR(2)     x[t] = 0.8 x[t-1] - 0.5 x[t-2] + e[t] after a rise (x[t-1] > x[t-2]), 1.6 x[t-1]
#                 - 0.8 x[t-2] + e[t] after a fall: it turns and climbs quickly, falls slowly
#                 (held out)
#   23 warped sine sin(2 pi p + 0.6 sin(2 pi p)) of a phase p advancing by 1/15 with N(0, 0.02^2)
#                 jitter, noise 0.8 sd: a smooth cycle that rises over about a third of its
#                 period (held out)
# and power.R's AR(1) 0.6 (1), AR(2) 1.4 -0.7 (3), TAR (4), NLMA (6), ARCH(1) (7), GARCH(1,1) (8),
# sin(3 x) (11), AR(1) 0.9 (14, as volatility-families.R numbers it).
#
# Seeds: replication `rep` of model `i` at length n simulates its series after
# set.seed(10000 * n + 1000 * i + rep); xi_acf() and the surrogates start from that seed + 500000.

script_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(script_dir, "simulate.R"))
source(file.path(script_dir, "candidate-families.R"))

args <- commandArgs(trailingOnly = TRUE)
options_given <- startsWith(args, "--")
reps <- if (any(!options_given)) as.integer(args[!options_given][1]) else 20L
holdout <- "--holdout" %in% args
rows_arg <- sub("^--rows=", "", grep("^--rows=", args, value = TRUE))
out_arg <- sub("^--out=", "", grep("^--out=", args, value = TRUE))
first_arg <- sub("^--first=", "", grep("^--first=", args, value = TRUE))
first <- if (length(first_arg) == 1) as.integer(first_arg) else 1L
level <- 0.05
n_surr <- 99

# A cycle whose phase advances by `step` a step with Gaussian jitter, drawn through `wave` (a
# function of the phase in [0, 1)) and observed with noise of `noise` times its sd.
jittered_cycle <- function(wave, step, jitter, noise) {
  function(n) {
    total <- n + burn_in
    phase <- cumsum(step + stats::rnorm(total, sd = jitter)) %% 1
    x <- wave(phase)[(burn_in + 1):total]
    x + stats::rnorm(n, sd = noise * stats::sd(x))
  }
}
sawtooth <- function(rise) function(p) ifelse(p < rise, p / rise, (1 - p) / (1 - rise))

models <- list(
  `1` = study_model(1, "size"),
  `3` = study_model(3, "size"),
  `4` = study_model(4, "power", "TAR 0.9 / -0.3"),
  `6` = study_model(6, "power"),
  `7` = study_model(7, "power"),
  `8` = study_model(8, "power"),
  `11` = study_model(11, "power"),
  `14` = study_model(14, "size"),
  `21` = list(name = "sawtooth 80 % rise, period 12, noise 0.8 sd",
              make = jittered_cycle(sawtooth(0.8), 1 / 12, 0.02, 0.8), role = "power, cycle"),
  `22` = list(name = "TAR(2) fast rise", make = recursion(function(x, e, t, s) {
    if (x[t - 1] > x[t - 2]) 0.8 * x[t - 1] - 0.5 * x[t - 2] + e[t]
    else 1.6 * x[t - 1] - 0.8 * x[t - 2] + e[t]
  }), role = "power, cycle"),
  `23` = list(name = "warped sine, period 15, noise 0.8 sd",
              make = jittered_cycle(function(p) sin(2 * pi * p + 0.6 * sin(2 * pi * p)), 1 / 15,
                                    0.02, 0.8), role = "power, cycle")
)

# (model number, n, end matching) of each row.
tuning_rows <- list(c(21, 300, 1), c(21, 200, 1), c(3, 300, 1), c(3, 300, 0), c(1, 300, 1),
                    c(4, 200, 1), c(7, 200, 1))
holdout_rows <- list(c(22, 300, 1), c(23, 300, 1), c(14, 300, 1), c(11, 300, 1), c(6, 200, 1),
                     c(8, 500, 1))
rows <- if (holdout) holdout_rows else tuning_rows
if (length(rows_arg) == 1) rows <- rows[as.integer(strsplit(rows_arg, ",")[[1]])]

# Each candidate: a function of a matrix of normal-score series (one per column) giving one
# statistic per column.
difference_skewness <- function(Z, k) {
  n <- nrow(Z)
  D <- Z[(k + 1):n, , drop = FALSE] - Z[1:(n - k), , drop = FALSE]
  D <- sweep(D, 2, colMeans(D))
  colMeans(D^3) / colMeans(D^2)^1.5
}
skewness_over <- function(lags) {
  function(Z) {
    by_lag <- vapply(lags, function(k) difference_skewness(Z, k), numeric(ncol(Z)))
    apply(matrix(abs(by_lag), nrow = ncol(Z)), 1, max)
  }
}
column_spearman <- function(A, B) {
  RA <- apply(A, 2, rank)
  RB <- apply(B, 2, rank)
  RA <- sweep(RA, 2, colMeans(RA))
  RB <- sweep(RB, 2, colMeans(RB))
  colSums(RA * RB) / sqrt(colSums(RA^2) * colSums(RB^2))
}
rank_reversal <- function(Z) {
  n <- nrow(Z)
  middle <- Z[2:(n - 1), , drop = FALSE]
  following <- Z[3:n, , drop = FALSE] - middle
  leading_back <- Z[1:(n - 2), , drop = FALSE] - middle
  abs(column_spearman(middle, following) - column_spearman(middle, leading_back))
}
candidates <- list(skew1 = skewness_over(1), skew5 = skewness_over(1:5), rank1 = rank_reversal)


one_replication <- function(model, index, n, end_match, rep) {
  seed <- 10000 * n + 1000 * index + rep
  set.seed(seed)
  x <- model$make(n)
  set.seed(seed + 500000)
  a <- morva::xi_acf(x, n_surr = n_surr, end_match = end_match)
  pool <- analysis_pool(a, x, seed + 500000, n_surr, level)
  z <- pool$z
  S <- pool$S
  today <- pool$today
  on_data <- vapply(candidates, function(f) f(matrix(z)), 0)
  on_surrogates <- vapply(candidates, function(f) f(S), numeric(n_surr))
  alone <- vapply(names(candidates), function(k) mc_p(on_data[k], on_surrogates[, k]), 0)
  with_today <- function(k) {
    morva:::test_families(c(today$statistics, as.list(on_data[k])),
                          c(today$null_max, list(on_surrogates[, k])), level)$p_global
  }
  combined <- vapply(names(candidates), with_today, 0)
  c(today = a$p_global,
    stats::setNames(alone, paste0(names(candidates), " alone")),
    stats::setNames(combined, paste0("today+", names(candidates))))
}

started <- Sys.time()
table <- do.call(rbind, lapply(rows, function(r) {
  model <- models[[as.character(r[1])]]
  end_match <- r[3] == 1
  p <- do.call(rbind, lapply(first - 1 + seq_len(reps), function(rep) {
    one_replication(model, r[1], r[2], end_match, rep)
  }))
  rates <- colMeans(p <= level)
  label <- paste0(model$name, ", n=", r[2], if (!end_match) ", no end matching")
  message(label, " done")
  data.frame(row = label, role = model$role, reps = reps, t(rates), check.names = FALSE)
}))
elapsed <- as.numeric(Sys.time() - started, units = "secs")

# Time of the candidates on 99 surrogates against the analysis itself, on one sawtooth series.
timing <- do.call(rbind, lapply(c(300, 2000), function(n) {
  set.seed(n)
  time_candidates(models[["21"]]$make(n), candidates, n_surr, times = 3)
}))

show <- t(table[-(1:3)])
colnames(show) <- table$row
shown <- data.frame(test = rownames(show), round(show, 2), check.names = FALSE)
report <- c(
  sprintf(paste("# Time-reversal families (%s rows, %d replications a row, numbered %d to %d;",
                "%d surrogates, level %.2f)"),
          if (holdout) "held-out" else "tuning", reps, first, first + reps - 1, n_surr, level), "",
  format_table(shown), "",
  sprintf("Roles: %s.", paste0(table$row, ": ", table$role, collapse = "; ")), "",
  "Seconds per series (99 surrogates; candidates on the surrogates only):", "",
  format_table(as.data.frame(lapply(timing, signif, 3))), "",
  sprintf("Elapsed: %.0f s.", elapsed))
writeLines(report)
if (length(out_arg) == 1) writeLines(report, out_arg)
