# Which portmanteau family of volatility statistics to add to xi_acf()'s global test (issue 30:
# on volatility clustering the test loses to McLeod-Li and, at n = 200, to BDS).
#
#   R_LIBS=<library with morva> Rscript bench/studies/volatility-families.R [reps] [--holdout]
#     [--rows=i,j,...] [--first=r] [--out=file.md]
#
# reps (default 20) replications a row, numbered from --first (default 1) on, so that a row can be
# extended by more replications on new seeds (--rows= picks rows by their place in the list below,
# e.g. --rows=1,5). Without --holdout the tuning rows run (GARCH at n = 200
# and 500, ARCH(1), bilinear, TAR at n = 200; AR(1) 0.6 and AR(2) 1.4 -0.7 at n = 200 and 300);
# --holdout runs the held-out rows instead (logistic map, Henon map, sin(8 x), sin(3 x), NLMA,
# exp of AR(1), AR(1) 0.9), to be run once, after the choice. Writes a markdown table to stdout
# (and to --out).
#
# Every series is analysed once by xi_acf(x, n_surr = 99) at its defaults. Its surrogates are
# drawn inside the package from R's stream; drawing iaaft() of the normal scores of the analysed
# (end-matched) rows from the same seed gives the very same surrogates (checked on every series:
# the candidates' surrogates reproduce the surrogates' lag-1 xi that xi_acf keeps). So each
# candidate family is computed on the data and on xi_acf's own 99 surrogates, and a global test of
# today's families plus a candidate is the package's pooled min-p calibration
# (morva:::test_families) on the same pool, not an approximation.
#
# Candidates (all functions of the normal scores z of the analysed rows, so invariant to monotone
# transforms; each one statistic per series, larger = more dependence, one-sided):
#   sq5, sq10  sum over lags 1..L of the Pearson autocorrelation of z^2 (a one-sided McLeod-Li on
#              normal scores; Lee and King's (1993) one-sided score test of ARCH is of this form)
#   mag5, mag10 sum over lags 1..L of the Spearman autocorrelation of the magnitudes |z|
#   hong20     Hong's (1997) one-sided kernel test of ARCH: the autocorrelations of z^2 over lags
#              1..20 weighted by the Bartlett kernel 1 - j / 21, which keeps the slowly decaying
#              autocorrelation of a persistent GARCH while down-weighting noisy far lags
#   bds        the BDS correlation-integral difference C2(eps) - C1(eps)^2 at m = 2, eps = 1 (the
#              sd of z), on the normal scores themselves (not on AR residuals: the surrogates keep
#              the linear part, so it needs no filtering)
#
# Seeds: replication `rep` of row `i` at length n simulates its series after
# set.seed(10000 * n + 1000 * i + rep) with i the model's number in bench/studies/power.R (so the
# series are power.R's); xi_acf() and the surrogates start from that seed + 500000, the peers from
# it too. Peers: McLeod-Li (Ljung-Box of squared residuals, lags 5 and 10) and BDS (m = 2, eps =
# sd) on the AR(AIC) residuals of the normal scores, as power.R's *_z columns.

script_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(script_dir, "simulate.R"))
source(file.path(script_dir, "candidate-families.R"))
suppressPackageStartupMessages(library(tseries))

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

models <- list(
  `1` = study_model(1, "size"),
  `2` = study_model(2, "size"),
  `3` = study_model(3, "size"),
  `4` = study_model(4, "power", "TAR 0.9 / -0.3"),
  `5` = study_model(5, "power"),
  `6` = study_model(6, "power"),
  `7` = study_model(7, "power"),
  `8` = study_model(8, "power"),
  `10` = study_model(10, "power"),
  `11` = study_model(11, "power"),
  `12` = study_model(12, "power", "logistic map, noise 0.5 sd"),
  `13` = study_model(13, "power"),
  `14` = study_model(14, "size")
)

# (model number, n) of each row.
tuning_rows <- list(c(8, 200), c(8, 500), c(7, 200), c(5, 200), c(4, 200),
                    c(1, 200), c(1, 300), c(3, 200), c(3, 300))
holdout_rows <- list(c(12, 300), c(13, 300), c(10, 300), c(11, 300), c(6, 200), c(2, 300),
                     c(14, 200), c(14, 300))
rows <- if (holdout) holdout_rows else tuning_rows
if (length(rows_arg) == 1) rows <- rows[as.integer(strsplit(rows_arg, ",")[[1]])]

# Each candidate: a function of a matrix of normal-score series (one per column) giving one
# statistic per column.
column_acf <- function(Y, lags) {
  Y <- sweep(Y, 2, colMeans(Y))
  denominator <- colSums(Y^2)
  n <- nrow(Y)
  # One row per series, one column per lag.
  matrix(vapply(lags, function(k) {
    colSums(Y[1:(n - k), , drop = FALSE] * Y[(k + 1):n, , drop = FALSE]) / denominator
  }, numeric(ncol(Y))), nrow = ncol(Y))
}
squares_acf_sum <- function(max_lag) function(Z) rowSums(column_acf(Z^2, 1:max_lag))
magnitudes_spearman_sum <- function(max_lag) {
  function(Z) rowSums(column_acf(apply(abs(Z), 2, rank), 1:max_lag))
}
hong_bartlett <- function(max_lag) {
  weights <- 1 - (1:max_lag) / (max_lag + 1)
  function(Z) as.vector(column_acf(Z^2, 1:max_lag) %*% weights)
}
bds_difference <- function(Z) {
  apply(Z, 2, function(z) {
    n <- length(z)
    close <- abs(outer(z, z, "-")) < 1
    pairs <- function(m) sum(m[upper.tri(m)]) / (nrow(m) * (nrow(m) - 1) / 2)
    inner <- close[2:n, 2:n]
    c1 <- pairs(inner)
    c2 <- pairs(inner & close[1:(n - 1), 1:(n - 1)])
    c2 - c1^2
  })
}
candidates <- list(sq5 = squares_acf_sum(5), sq10 = squares_acf_sum(10),
                   mag5 = magnitudes_spearman_sum(5), mag10 = magnitudes_spearman_sum(10),
                   hong20 = hong_bartlett(20), bds = bds_difference)
# Pairs of candidates tried together with today's families.
pairs_tried <- list(c("sq10", "bds"), c("hong20", "bds"), c("sq5", "mag10"))

ar_residuals <- function(x) {
  fit <- stats::ar(x, method = "yule-walker")
  stats::na.omit(as.numeric(fit$resid))
}
peers <- function(x) {
  r <- ar_residuals(normal_scores(x))
  c(mcleod_li5 = stats::Box.test(r^2, lag = 5, type = "Ljung-Box")$p.value,
    mcleod_li10 = stats::Box.test(r^2, lag = 10, type = "Ljung-Box")$p.value,
    bds = tseries::bds.test(r, m = 2, eps = stats::sd(r))$p.value[1])
}


one_replication <- function(model, index, n, rep) {
  seed <- 10000 * n + 1000 * index + rep
  set.seed(seed)
  x <- model$make(n)
  set.seed(seed + 500000)
  a <- morva::xi_acf(x, n_surr = n_surr)
  pool <- analysis_pool(a, x, seed + 500000, n_surr, level)
  z <- pool$z
  S <- pool$S
  today <- pool$today
  on_data <- vapply(candidates, function(f) f(matrix(z)), 0)
  on_surrogates <- vapply(candidates, function(f) f(S), numeric(n_surr))
  alone <- vapply(names(candidates), function(k) mc_p(on_data[k], on_surrogates[, k]), 0)
  with_today <- function(ks) {
    morva:::test_families(c(today$statistics, as.list(on_data[ks])),
                          c(today$null_max, lapply(ks, function(k) on_surrogates[, k])),
                          level)$p_global
  }
  combined <- vapply(names(candidates), with_today, 0)
  paired <- vapply(pairs_tried, with_today, 0)
  set.seed(seed + 500000)
  c(today = a$p_global,
    stats::setNames(alone, paste0(names(candidates), " alone")),
    stats::setNames(combined, paste0("today+", names(candidates))),
    stats::setNames(paired, vapply(pairs_tried, function(k) {
      paste0("today+", paste(k, collapse = "+"))
    }, "")),
    peers(x))
}

started <- Sys.time()
table <- do.call(rbind, lapply(rows, function(r) {
  model <- models[[as.character(r[1])]]
  p <- do.call(rbind, lapply(first - 1 + seq_len(reps), function(rep) {
    one_replication(model, r[1], r[2], rep)
  }))
  rates <- colMeans(p <= level)
  message(model$name, ", n = ", r[2], " done")
  data.frame(model = model$name, n = r[2], role = model$role, reps = reps, t(rates),
             check.names = FALSE)
}))
elapsed <- as.numeric(Sys.time() - started, units = "secs")

# Time of the candidates against the analysis itself, on one GARCH series of each length.
timing <- do.call(rbind, lapply(c(200, 500), function(n) {
  set.seed(n)
  time_candidates(models[["8"]]$make(n), candidates, n_surr, times = 5)
}))

show <- t(table[-(1:4)])
colnames(show) <- paste0(table$model, ", n=", table$n)
shown <- data.frame(test = rownames(show), round(show, 2), check.names = FALSE)
report <- c(
  sprintf(paste("# Volatility families (%s rows, %d replications a row, numbered %d to %d;",
                "%d surrogates, level %.2f)"),
          if (holdout) "held-out" else "tuning", reps, first, first + reps - 1, n_surr, level), "",
  format_table(shown), "",
  sprintf("Roles: %s.", paste0(table$model, " n=", table$n, ": ", table$role, collapse = "; ")), "",
  "Seconds per series (99 surrogates; candidates on the surrogates only):", "",
  format_table(as.data.frame(lapply(timing, signif, 3))), "",
  sprintf("Elapsed: %.0f s.", elapsed))
writeLines(report)
if (length(out_arg) == 1) writeLines(report, out_arg)
