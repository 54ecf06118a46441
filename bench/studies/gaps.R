# Sizes and power of xi_acf() and xi_ccf() on series with missing values kept as gaps
# (na.action = na.pass): every statistic over the pairs present, surrogates that carry the data's
# gaps, made from a gap-free fill of each series (R/gap-fill.R). The global test at 5 %, n = 300,
# 99 surrogates, the other settings at the package's defaults.
#
#   R_LIBS=<library with morva> Rscript bench/studies/gaps.R [size reps] [power reps]
#
# size reps (default 200) series (or pairs) per size row, power reps (default 100) series per
# power row. Sizes: AR(1) 0.6, AR(2) 1.4 -0.7 and a binary AR series (an AR(1) 0.6 above its
# median, whose default null is the latent-Gaussian one), with 5 % and 20 % of the values missing
# completely at random and with one block gap of 10 % of the series, for xi_acf() and for xi_ccf()
# of two independent series of the model, each with its own gaps, each beside the same series
# complete. Power: TAR, ARCH(1) and GARCH(1,1) (the definitions of bench/studies/power.R) with 10 %
# missing completely at random, against the same series complete.
#
# Replication r of row i draws its series after set.seed(1000 * i + r), then its gaps; every test
# of it (with gaps, and complete) starts from set.seed(500000 + 1000 * i + r), so that no test's
# draws depend on another's.
# The fill was not tuned on any of these models; had it been, AR(1) 0.6 would have been the
# tuning row and the others held out. Writes bench/studies/results/gaps.md, which ?xi_acf reads.
suppressPackageStartupMessages(library(morva))

args <- commandArgs(trailingOnly = TRUE)
size_reps <- if (length(args) >= 1) as.integer(args[1]) else 200L
power_reps <- if (length(args) >= 2) as.integer(args[2]) else 100L
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(here, "simulate.R"))
options(morva.threads = 1)
n <- 300
n_surr <- 99
level <- 0.05

ar <- function(...) {
  phi <- c(...)
  function(n) as.numeric(stats::arima.sim(list(ar = phi), n, n.start = burn_in))
}
binary_ar <- function(n) {
  z <- ar(0.6)(n)
  as.numeric(z > stats::median(z))
}
null_models <- list("AR(1) 0.6" = ar(0.6), "AR(2) 1.4 -0.7" = ar(1.4, -0.7),
                    "binary AR(1) 0.6" = binary_ar)

# Positions of the missing values: completely at random, or one block inside the series.
at_random <- function(share) function(n) sort(sample(n, round(share * n)))
one_block <- function(share) function(n) {
  size <- round(share * n)
  start <- sample(2:(n - size), 1)
  start:(start + size - 1)
}
patterns <- list("5 % at random" = at_random(0.05), "20 % at random" = at_random(0.2),
                 "one block of 10 %" = one_block(0.1))
with_gaps <- function(x, pattern) {
  x[pattern(length(x))] <- NA
  x
}

p_acf <- function(x) summary(xi_acf(x, n_surr = n_surr, na.action = na.pass))$p_global
p_ccf <- function(x, y) summary(xi_ccf(x, y, n_surr = n_surr, na.action = na.pass))$p_global

size_rows <- expand.grid(pattern = names(patterns), model = names(null_models),
                         analysis = c("xi_acf", "xi_ccf"), stringsAsFactors = FALSE)
# A size row's rejection rates: with gaps, and on the same series complete.
size_row <- function(i) {
  row <- size_rows[i, ]
  make <- null_models[[row$model]]
  pattern <- patterns[[row$pattern]]
  p <- vapply(seq_len(size_reps), function(r) {
    set.seed(1000 * i + r)
    x <- make(n)
    gapped_x <- with_gaps(x, pattern)
    if (row$analysis == "xi_acf") {
      set.seed(500000 + 1000 * i + r)
      gapped <- p_acf(gapped_x)
      set.seed(500000 + 1000 * i + r)
      return(c(gapped, p_acf(x)))
    }
    y <- make(n)
    gapped_y <- with_gaps(y, pattern)
    set.seed(500000 + 1000 * i + r)
    gapped <- p_ccf(gapped_x, gapped_y)
    set.seed(500000 + 1000 * i + r)
    c(gapped, p_ccf(x, y))
  }, numeric(2))
  rowMeans(p <= level)
}

power_models <- list(
  "TAR 0.9 x inside abs(x) <= 1, -0.3 x outside" = recursion(function(x, e, t, s) {
    (if (abs(x[t - 1]) <= 1) 0.9 else -0.3) * x[t - 1] + e[t]
  }),
  "ARCH(1) 0.2 + 0.7 x^2" = recursion(function(x, e, t, s) sqrt(0.2 + 0.7 * x[t - 1]^2) * e[t]),
  "GARCH(1,1) 0.1 0.1 0.85" = recursion(function(x, e, t, s) {
    s$h <- 0.1 + 0.1 * x[t - 1]^2 + 0.85 * s$h
    sqrt(s$h) * e[t]
  })
)
power_row <- function(k) {
  i <- 100 + k
  p <- vapply(seq_len(power_reps), function(r) {
    set.seed(1000 * i + r)
    x <- power_models[[k]](n)
    gapped <- with_gaps(x, at_random(0.1))
    set.seed(500000 + 1000 * i + r)
    complete <- p_acf(x)
    set.seed(500000 + 1000 * i + r)
    c(complete, p_acf(gapped))
  }, numeric(2))
  rowMeans(p <= level)
}

started <- Sys.time()
sizes <- t(vapply(seq_len(nrow(size_rows)), function(i) {
  rates <- size_row(i)
  message(sprintf("%s, %s, %s: %.3f (complete %.3f)", size_rows$analysis[i], size_rows$model[i],
                  size_rows$pattern[i], rates[1], rates[2]))
  rates
}, numeric(2)))
power <- t(vapply(seq_along(power_models), function(k) {
  rates <- power_row(k)
  message(sprintf("%s: %.3f complete, %.3f with 10 %% missing", names(power_models)[k], rates[1],
                  rates[2]))
  rates
}, numeric(2)))
elapsed <- as.numeric(difftime(Sys.time(), started, units = "mins"))

size_goal <- ifelse(sizes[, 1] >= 0.03 & sizes[, 1] <= 0.07, "met", "MISSED")
ratio <- power[, 2] / power[, 1]
power_goal <- ifelse(ratio >= 0.9, "met", "MISSED")
lines <- c(
  "# Series with gaps: sizes and power",
  "",
  sprintf(paste0("Global test at 5 %%, n = %d, %d surrogates, na.action = na.pass, other settings ",
                 "at the package's defaults (morva %s); `bench/studies/gaps.R`, %d series a size ",
                 "row, %d a power row; %.0f minutes on one thread. A rate from %d series has a ",
                 "Monte Carlo standard error of about %.3f at 0.05."),
          n, n_surr, utils::packageVersion("morva"), size_reps, power_reps, elapsed, size_reps,
          sqrt(0.05 * 0.95 / size_reps)),
  "",
  paste0("Sizes (goal: from 0.03 to 0.07), beside the rate on the same series complete; ",
         "xi_ccf on two independent series of the model, each with its own gaps:"),
  "",
  "| analysis | series | missing | rejection rate | same series complete | goal |",
  "|---|---|---|---|---|---|",
  sprintf("| %s | %s | %s | %.3f | %.3f | %s |", size_rows$analysis, size_rows$model,
          size_rows$pattern, sizes[, 1], sizes[, 2], size_goal),
  "",
  paste0("Power of xi_acf with 10 % missing at random against the same series complete (goal: ",
         "ratio >= 0.9):"),
  "",
  "| series | complete | 10 % missing | ratio | goal |",
  "|---|---|---|---|---|",
  sprintf("| %s | %.3f | %.3f | %.2f | %s |", names(power_models), power[, 1], power[, 2], ratio,
          power_goal),
  "",
  paste0("The fill of the surrogates' series was not tuned on any of these models (every row is ",
         "held out)."),
  ""
)
out <- file.path(here, "results", "gaps.md")
writeLines(lines, out)
cat(lines, sep = "\n")
