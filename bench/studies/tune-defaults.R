# Chooses the defaults of the serial dependence test (the number M of right nearest neighbours of
# boosted xi, the lag window, end matching) from size and power on a tuning set of models that are
# not the ones reported in bench/studies/power.R, with the R prototype of bench/studies/prototype.R.
#
#   R_LIBS=<library with morva> Rscript bench/studies/tune-defaults.R [reps] [part...]
#
# parts: grid (every model at n = 250, every M and window, no end matching), ends (AR(2) at
# n = 200 and AR(1) 0.9 at n = 250 with and without end matching), ends-power (the alternatives
# with the chosen end matching), other-n (every model at n = 100, the null models at n = 500, with
# end matching), ar2-size (AR(2) at n = 200, more replications), sum-statistic (every model at
# n = 250, the largest xi over the lags against their sum). Default: all; reps = 100, except 400
# for ar2-size.
# MORVA_STUDY_CORES (default 1) runs replications in parallel. Every replication is seeded with
# set.seed(1000 * model index + replication), so any cell can be rerun alone.
#
# Chosen: M = 20, lags 1 to 5, end matching over at least 90 % of the series. Measured with
# MORVA_STUDY_CORES=2 (2 shared cores): grid 100 reps ~10 min, ends 100 ~4 min, ends-power 100
# ~4 min, other-n 100 ~10 min, ar2-size 1000 ~6 min. All rates: global test at 5 %, 99 surrogates.
#
# Window (grid, n = 250, 100 reps, no end matching; mean power over the six alternatives):
#   M \ window     3     5     8    10    23 (10 log10 n)
#   1           .177  .165  .153  .138  .118
#   5           .435  .418  .383  .378  .338
#   10          .567  .540  .515  .497  .472
#   20          .658  .642  .627  .618  .560
# Power falls with the window; 5 lags gives up at most .03 against 3 (within Monte Carlo error, and
# the tuning set's dependence sits at lags 1 and 2, which favours the shortest window), the
# 10 log10(n) window loses .08 to .1. Sizes hardly depend on the window.
#
# M (window 5, end matching 90 %, mean power over the six alternatives, 100 reps a cell):
#   M         1     3     5    10    20
#   n = 250 .150  .328  .390  .520  .607
#   n = 100 .070  .140  .174  .268  .274
# Power rises with M at both lengths, and M = 20 is still at least as good as 10 at n = 100, so no
# rule growing with n (such as sqrt(n)) is supported. Per model at n = 250, M = 10 -> 20: ARCH
# .36 -> .58, bilinear .32 -> .38, GARCH .24 -> .29, NLMA .92 -> .97, TAR .67 -> .78, sign-AR
# .61 -> .64 (M = 1: .12, .10, .06, .25, .20, .17).
#
# End matching (needed: for M > 1 the size fails on persistent and pseudo-periodic series without
# it). AR(2) 1.4 -0.7, n = 200, 1000 reps (seeds 3001 to 4000), window 5:
#   M                      1     3     5    10    20
#   none                .074  .124  .128  .146  .152
#   at least 90 %       .040  .049  .044  .052  .060
#   at least 80 %       .035  .045  .057  .060  .058
# AR(1) 0.9, n = 250, 100 reps, M = 20: none .12, 95 % .03, 90 % .04, 80 % .02. With 90 % and
# M = 20 (100 reps): AR(1) 0.3 .04 at n = 100 and 500; AR(1) 0.9 .04 and .03; AR(2) .05 and .06.
# End matching costs the alternatives at n = 250 (M = 20, window 5) .642 -> .607 of mean power.

source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))),
                 "prototype.R"))

args <- commandArgs(trailingOnly = TRUE)
reps <- suppressWarnings(as.integer(args[1]))
parts <- args[-1]
if (length(parts) == 0) parts <- c("grid", "ends", "ends-power", "other-n", "ar2-size",
                                         "sum-statistic")
cores <- as.integer(Sys.getenv("MORVA_STUDY_CORES", "1"))
out_dir <- file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))),
                     "out")
dir.create(out_dir, showWarnings = FALSE)

ms <- c(1, 3, 5, 10, 20)
log_window <- function(n) floor(10 * log10(n))
# End matching as chosen by the "ends" part; the parts after it measure with it.
chosen_end_share <- 0.9
burn_in <- 200

# Each model draws n values after a burn-in of 200 from its recursion with N(0, 1) innovations.
recursion <- function(step) {
  function(n) {
    total <- n + burn_in
    e <- stats::rnorm(total)
    x <- numeric(total)
    state <- new.env()
    state$h <- 1
    for (t in 3:total) x[t] <- step(x, e, t, state)
    x[(burn_in + 1):total]
  }
}
models <- list(
  "AR(1) 0.3" = recursion(function(x, e, t, s) 0.3 * x[t - 1] + e[t]),
  "AR(1) 0.9" = recursion(function(x, e, t, s) 0.9 * x[t - 1] + e[t]),
  "AR(2) 1.4 -0.7" = recursion(function(x, e, t, s) 1.4 * x[t - 1] - 0.7 * x[t - 2] + e[t]),
  "ARCH(1) 0.3 + 0.5 x^2" = recursion(function(x, e, t, s) sqrt(0.3 + 0.5 * x[t - 1]^2) * e[t]),
  "GARCH(1,1) 0.05 0.15 0.8" = recursion(function(x, e, t, s) {
    s$h <- 0.05 + 0.15 * x[t - 1]^2 + 0.8 * s$h
    sqrt(s$h) * e[t]
  }),
  "bilinear 0.5 x[t-1] e[t-2]" = recursion(function(x, e, t, s) 0.5 * x[t - 1] * e[t - 2] + e[t]),
  "NLMA e + 0.5 (e[t-1]^2 - 1)" = recursion(function(x, e, t, s) e[t] + 0.5 * (e[t - 1]^2 - 1)),
  "TAR 0.7 below 0, -0.4 above" = recursion(function(x, e, t, s) {
    (if (x[t - 1] <= 0) 0.7 else -0.4) * x[t - 1] + e[t]
  }),
  "sign-AR 0.5 sign(x[t-1])" = recursion(function(x, e, t, s) 0.5 * sign(x[t - 1]) + e[t])
)
null_models <- 1:3
alternatives <- 4:9

# Rejection rates at 5 % of the three tests for every M, window and family statistic, over `reps`
# replications of model `index` at length n.
rates <- function(index, n, reps, windows, end_share = NULL, statistics = "max") {
  one <- function(rep) {
    set.seed(1000 * index + rep)
    x <- models[[index]](n)
    prototype_acf(x, ms, windows, n_surr = 99, end_share = end_share, statistics = statistics)
  }
  all <- do.call(rbind, parallel::mclapply(seq_len(reps), one, mc.cores = cores))
  rejected <- stats::aggregate(cbind(values = p_values <= 0.05, magnitudes = p_magnitudes <= 0.05,
                                     global = p_global <= 0.05) ~ statistic + M + window,
                               data = all, FUN = mean)
  cbind(model = names(models)[index], n = n, end_share = if (is.null(end_share)) 1 else end_share,
        reps = reps, rejected)
}

timed <- function(label, expr) {
  started <- Sys.time()
  value <- force(expr)
  cat(sprintf("[%s: %.0f s]\n", label, as.numeric(Sys.time() - started, units = "secs")))
  value
}

# One table per model: global rejection rate, rows M, columns windows.
show <- function(table, column = "global") {
  for (cell in split(table, interaction(table$model, table$n, table$end_share, table$statistic,
                                        drop = TRUE, lex.order = TRUE))) {
    cat(sprintf("\n%s, n = %d, end share %.2f, %d reps, %s of the lags, %s test\n", cell$model[1],
                cell$n[1], cell$end_share[1], cell$reps[1], cell$statistic[1], column))
    wide <- tapply(cell[[column]], list(M = cell$M, window = cell$window), identity)
    print(round(wide, 3))
  }
}

save <- function(table, name) {
  utils::write.csv(table, file.path(out_dir, paste0("tune-", name, ".csv")), row.names = FALSE)
}

if ("grid" %in% parts) {
  n <- 250
  windows <- c(3, 5, 8, 10, log_window(n))
  r <- if (is.na(reps)) 100 else reps
  grid <- timed("grid", do.call(rbind, lapply(seq_along(models), function(i) {
    timed(names(models)[i], rates(i, n, r, windows))
  })))
  save(grid, "grid")
  show(grid)
  alt <- grid[grid$model %in% names(models)[alternatives], ]
  for (column in c("global", "values", "magnitudes")) {
    cat(sprintf("\nMean power over the six alternatives, %s test\n", column))
    print(round(tapply(alt[[column]], list(M = alt$M, window = alt$window), mean), 3))
  }
  cat("\nSmallest power over the six alternatives, global test\n")
  print(round(tapply(alt$global, list(M = alt$M, window = alt$window), min), 3))
}

if ("other-n" %in% parts) {
  r <- if (is.na(reps)) 100 else reps
  cells <- rbind(expand.grid(index = seq_along(models), n = 100), data.frame(index = null_models,
                                                                             n = 500))
  other <- do.call(rbind, lapply(seq_len(nrow(cells)), function(j) {
    i <- cells$index[j]
    n <- cells$n[j]
    timed(sprintf("%s n = %d", names(models)[i], n),
          rates(i, n, r, c(3, 5, 8, 10, log_window(n)), end_share = chosen_end_share))
  }))
  save(other, "other-n")
  show(other)
}

# The size problem of pseudo-periodic and persistent series, and what end matching does to it.
# The window barely matters on these series (their largest xi is at lag 1 for data and surrogates
# alike), so only windows up to 10 are computed.
if ("ends" %in% parts) {
  r <- if (is.na(reps)) 100 else reps
  shares <- list(NULL, 0.95, 0.9, 0.8)
  cells <- list(list(index = 3, n = 200), list(index = 2, n = 250))
  ends <- do.call(rbind, lapply(cells, function(cell) {
    do.call(rbind, lapply(shares, function(share) {
      timed(sprintf("%s n = %d, share %s", names(models)[cell$index], cell$n, format(share)),
            rates(cell$index, cell$n, r, c(3, 5, 8, 10), end_share = share))
    }))
  }))
  save(ends, "ends")
  show(ends)
  show(ends, "values")
}

# What end matching costs the alternatives (windows up to 10, as the grid settles the window).
if ("ends-power" %in% parts) {
  r <- if (is.na(reps)) 100 else reps
  ends_power <- do.call(rbind, lapply(alternatives, function(i) {
    timed(names(models)[i], rates(i, 250, r, c(3, 5, 8, 10), end_share = chosen_end_share))
  }))
  save(ends_power, "ends-power")
  show(ends_power)
  cat("\nMean power over the six alternatives with end matching, global test\n")
  print(round(tapply(ends_power$global, list(M = ends_power$M, window = ends_power$window),
                     mean), 3))
}

# The AR(2) size at n = 200 with more replications, without end matching, with the chosen end
# matching and with a shorter minimum stretch.
if ("ar2-size" %in% parts) {
  r <- if (is.na(reps)) 400 else reps
  ar2 <- do.call(rbind, lapply(list(NULL, chosen_end_share, 0.8), function(share) {
    timed(sprintf("AR(2) n = 200, share %s", format(share)),
          rates(3, 200, r, c(3, 5), end_share = share))
  }))
  save(ar2, "ar2-size")
  show(ar2)
}

# The family statistic: the largest xi over the window against the sum of the xi values over it
# (which gathers dependence spread thinly over many lags, as in GARCH), for both families or for
# the magnitudes only, at n = 250 with the chosen end matching.
if ("sum-statistic" %in% parts) {
  r <- if (is.na(reps)) 100 else reps
  windows <- c(5, 10, log_window(250))
  summed <- do.call(rbind, lapply(seq_along(models), function(i) {
    timed(names(models)[i], rates(i, 250, r, windows, end_share = chosen_end_share,
                                  statistics = c("max", "sum", "max+sum")))
  }))
  save(summed, "sum-statistic")
  show(summed[summed$M %in% c(10, 20), ])
  alt <- summed[summed$model %in% names(models)[alternatives], ]
  cat("\nMean power over the six alternatives, global test\n")
  print(round(tapply(alt$global, list(M = alt$M, window = alt$window, alt$statistic), mean), 3))
}
