# What xi_acf's test says of deterministic periodic signals: pure sines, without noise, of several
# periods, each at a random phase and a random length between 180 and 220 (so that the periods fit
# the series' ends in every way), analysed with the package's defaults (99 surrogates) under both
# nulls. A pure sine is not the stochastic process either null describes; the rates say what a user
# who tries one will see. Writes bench/studies/results/deterministic-sines.csv.
#   R_LIBS=<library with morva> Rscript bench/studies/deterministic-sines.R [series per period]
suppressPackageStartupMessages(library(morva))

reps <- as.integer(commandArgs(trailingOnly = TRUE)[1])
if (is.na(reps)) reps <- 20L
periods <- c(4.7, 8, 11.3, 16, 23.5, 37)
nulls <- c("surrogates", "residuals")

set.seed(20261217)
started <- proc.time()[["elapsed"]]
rows <- list()
for (period in periods) {
  for (null in nulls) {
    flagged <- replicate(reps, {
      n <- sample(180:220, 1)
      x <- sin(2 * pi * seq_len(n) / period + stats::runif(1, 0, 2 * pi))
      xi_acf(x, n_surr = 99, null = null)$p_global <= 0.05
    })
    rows[[length(rows) + 1]] <- data.frame(period = period, null = null, series = reps,
                                           flagged = mean(flagged))
    cat(sprintf("period %5.1f, %-10s flagged %.2f of %d\n", period, null, mean(flagged), reps))
  }
}
table <- do.call(rbind, rows)
overall <- stats::aggregate(flagged ~ null, data = table, FUN = mean)
cat("Overall:\n")
print(overall, row.names = FALSE)
out <- file.path("bench", "studies", "results", "deterministic-sines.csv")
utils::write.csv(table, out, row.names = FALSE)
cat(sprintf("%.0f s; written to %s\n", proc.time()[["elapsed"]] - started, out))
