# Chooses the neighbour counts that xi_acf() tests by default, from size and power on a tuning set
# of models that are not the ones reported in bench/studies/power.R.
#
#   R_LIBS=<library with morva> Rscript bench/studies/neighbour-scales.R [reps] [n]
#
# Every replication analyses its series once, as xi_acf() does (normal scores, end matching, lags
# 1 to 5, 99 IAAFT surrogates), with the statistics of every candidate count computed on the same
# surrogates; each candidate set of counts is then the global test over its own families. So the
# candidates are compared on identical surrogates, and differences between them are not Monte
# Carlo noise of the surrogates. Replication r of model i is seeded with set.seed(5000 * i + r).
# MORVA_STUDY_CORES (default 1) runs replications in parallel. The table goes to
# bench/studies/results/neighbour-scales.md.

library(morva)
args <- commandArgs(trailingOnly = TRUE)
reps <- if (length(args) >= 1) as.integer(args[1]) else 100L
n <- if (length(args) >= 2) as.integer(args[2]) else 300L
cores <- as.integer(Sys.getenv("MORVA_STUDY_CORES", "1"))
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(here, "simulate.R"))
n_surr <- 99
max_lag <- 5

many <- morva:::default_scales(n)$magnitudes
root <- round(sqrt(n))
candidates <- list(
  "values and magnitudes at n/10 (before)" = list(values = many, magnitudes = many),
  "values at 1 and n/10, magnitudes at n/10" = list(values = c(1, many), magnitudes = many),
  "values at 3 and n/10, magnitudes at n/10" = list(values = c(3, many), magnitudes = many),
  "values at 5 and n/10, magnitudes at n/10" = list(values = c(5, many), magnitudes = many),
  "values at 8 and n/10, magnitudes at n/10" = list(values = c(8, many), magnitudes = many),
  "values at 5, sqrt(n) and n/10, magnitudes at n/10" =
    list(values = c(5, root, many), magnitudes = many),
  "values and magnitudes at 5 and n/10" = list(values = c(5, many), magnitudes = c(5, many)),
  "values at 1, 5 and n/10, magnitudes at n/10" = list(values = c(1, 5, many), magnitudes = many)
)
scales <- sort(unique(c(1, unlist(candidates))))

# The tuning set: none of these is a model of bench/studies/power.R.
models <- list(
  "AR(1) 0.3 (null)" = recursion(function(x, e, t, h) 0.3 * x[t - 1] + e[t]),
  "AR(1) 0.9 (null)" = recursion(function(x, e, t, h) 0.9 * x[t - 1] + e[t]),
  "AR(2) 1.0 -0.5 (null)" = recursion(function(x, e, t, h) x[t - 1] - 0.5 * x[t - 2] + e[t]),
  "sin(2 x) + 1.5 e" = recursion(function(x, e, t, h) sin(2 * x[t - 1]) + 1.5 * e[t]),
  "sin(5 x) + 1.5 e" = recursion(function(x, e, t, h) sin(5 * x[t - 1]) + 1.5 * e[t]),
  "sin(12 x) + 1.5 e" = recursion(function(x, e, t, h) sin(12 * x[t - 1]) + 1.5 * e[t]),
  "0.6 cos(6 x) + e" = recursion(function(x, e, t, h) 0.6 * cos(6 * x[t - 1]) + e[t]),
  "tent map, noise 1.0 sd" = observed_map(function(v) if (v < 0.5) 1.99 * v else 1.99 * (1 - v),
                                          function() stats::runif(1), 1.0),
  "logistic 3.7, dynamic noise, noise 0.8 sd" = function(n) {
    x <- numeric(n + burn_in)
    x[1] <- stats::runif(1, 0.2, 0.8)
    for (t in 2:length(x)) {
      x[t] <- min(max(3.7 * x[t - 1] * (1 - x[t - 1]) + stats::rnorm(1, sd = 0.05), 0.001), 0.999)
    }
    x <- x[(burn_in + 1):length(x)]
    x + stats::rnorm(n, sd = 0.8 * stats::sd(x))
  },
  "ARCH(1) 0.3 + 0.5 x^2" = recursion(function(x, e, t, h) {
    sqrt(0.3 + 0.5 * x[t - 1]^2) * e[t]
  }),
  "GARCH(1,1) 0.05 0.15 0.8" = recursion(function(x, e, t, h) {
    h$h <- 0.05 + 0.15 * x[t - 1]^2 + 0.8 * h$h
    sqrt(h$h) * e[t]
  }),
  "bilinear 0.4 x[t-1] e[t-2]" = recursion(function(x, e, t, h) 0.4 * x[t - 1] * e[t - 2] + e[t]),
  "NLMA e + 0.3 (e[t-1]^2 - 1)" = recursion(function(x, e, t, h) e[t] + 0.3 * (e[t - 1]^2 - 1)),
  "TAR 0.5 x inside, -0.2 x outside" = recursion(function(x, e, t, h) {
    if (abs(x[t - 1]) <= 1) 0.5 * x[t - 1] + e[t] else -0.2 * x[t - 1] + e[t]
  }),
  "sign AR 0.3 sign(x)" = recursion(function(x, e, t, h) 0.3 * sign(x[t - 1]) + e[t])
)

# The statistics of one series at every candidate count, on one set of surrogates.
analyse <- function(x) {
  rows <- morva:::analysed_rows(x, TRUE, max_lag, "x", NULL)
  z <- morva:::on_surrogate_scale(x[rows], "normal_scores")
  items <- morva:::lag_items(1L, 1L, seq_len(max_lag))
  raw <- morva:::lagged_analysis_cpp(matrix(z), items, items, 1L, TRUE, TRUE, "chatterjee",
                                     as.integer(scales), "independent", n_surr, 100L, 1L, NULL)
  list(
    statistics = array(raw$empirical, c(max_lag, length(scales), 2)),
    every = array(raw$every, c(max_lag, length(scales), 2, n_surr))
  )
}

# Whether a candidate set rejects at 5 %: the global test over its families, each family's
# surrogate maxima taken over the lags, and the magnitudes summed over the lags at the largest
# magnitudes count.
rejects <- function(a, candidate) {
  statistics <- list()
  nulls <- list()
  for (f in names(candidate)) {
    fam <- match(f, c("values", "magnitudes"))
    for (m in candidate[[f]]) {
      at <- match(m, scales)
      statistics <- c(statistics, list(a$statistics[, at, fam]))
      nulls <- c(nulls, list(apply(a$every[, at, fam, , drop = FALSE], 4, max)))
    }
  }
  at <- match(max(candidate$magnitudes), scales)
  statistics <- c(statistics, list(sum(a$statistics[, at, 2])))
  nulls <- c(nulls, list(colSums(matrix(a$every[, at, 2, ], nrow = max_lag))))
  morva:::test_families(statistics, nulls, 0.05)$p_global <= 0.05
}

run_model <- function(i) {
  rows <- parallel::mclapply(seq_len(reps), function(r) {
    set.seed(5000 * i + r)
    a <- analyse(models[[i]](n))
    vapply(candidates, function(cand) rejects(a, cand), logical(1))
  }, mc.cores = cores)
  rowMeans(do.call(cbind, rows))
}

started <- Sys.time()
rates <- vapply(seq_along(models), run_model, numeric(length(candidates)))
colnames(rates) <- names(models)
elapsed <- as.numeric(difftime(Sys.time(), started, units = "mins"))

table <- data.frame(model = names(models), t(rates), check.names = FALSE)
alternatives <- !grepl("null", names(models))
mean_power <- colMeans(t(rates)[alternatives, , drop = FALSE])
lines <- c(
  sprintf(paste0("Rejection rates of the global test at 5 %%, n = %d, lags 1 to 5, %d surrogates, ",
                 "%d replications a model (%.1f minutes); candidates as columns:"),
          n, n_surr, reps, elapsed),
  "",
  paste0("| model | ", paste(sprintf("%s", seq_along(candidates)), collapse = " | "), " |"),
  paste0("|---|", paste(rep("---", length(candidates)), collapse = "|"), "|"),
  vapply(seq_len(nrow(table)), function(r) {
    paste0("| ", table$model[r], " | ",
           paste(sprintf("%.2f", unlist(table[r, -1])), collapse = " | "), " |")
  }, ""),
  paste0("| mean power over the alternatives | ",
         paste(sprintf("%.3f", mean_power), collapse = " | "), " |"),
  "",
  vapply(seq_along(candidates), function(k) sprintf("%d. %s", k, names(candidates)[k]), "")
)
dir.create(file.path(here, "results"), showWarnings = FALSE)
writeLines(lines, file.path(here, "results", sprintf("neighbour-scales-n%d.md", n)))
cat(lines, sep = "\n")
