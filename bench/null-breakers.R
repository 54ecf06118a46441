# Rejection rates of xi_acf's family-wise test at 5 % on series that satisfy its null (a Gaussian
# AR(1) process, or a monotone transform of one) but are tied, short or trending: the figures of
# the vignette's section "What breaks the null". About 25 s.
#   R_LIBS=<library with morva> Rscript bench/null-breakers.R [series per row]
library(morva)

reps <- as.integer(commandArgs(trailingOnly = TRUE)[1])
if (is.na(reps)) reps <- 500L
ar1 <- function(phi, n) as.numeric(arima.sim(list(ar = phi), n))
terciles <- function(x) as.numeric(cut(x, stats::quantile(x, c(0, 1 / 3, 2 / 3, 1)),
                                       include.lowest = TRUE))

rows <- list(
  list("AR(1) 0.6, n = 200", function() ar1(0.6, 200), 10),
  list("AR(1) 0.6, n = 200, cut at its terciles", function() terciles(ar1(0.6, 200)), 10),
  list("AR(1) 0.6, n = 200, cut at 0", function() as.numeric(ar1(0.6, 200) > 0), 10),
  list("Poisson counts, log-mean 0.5 * AR(1) 0.6, n = 200",
       function() as.numeric(stats::rpois(200, exp(0.5 * ar1(0.6, 200)))), 10),
  list("AR(1) 0.6, n = 30", function() ar1(0.6, 30), 4),
  list("AR(1) 0.9, n = 200", function() ar1(0.9, 200), 10),
  list("AR(1) 0.9, n = 30", function() ar1(0.9, 30), 4),
  list("AR(1) 0.9, n = 15", function() ar1(0.9, 15), 4),
  list("AR(1) 0.6, n = 200, plus a linear trend of 6", function() ar1(0.6, 200) +
         seq(0, 6, length.out = 200), 10)
)

set.seed(20240601)
cat(sprintf("family-wise rejection rate at 5 %%, 39 surrogates, %d series per row\n", reps))
for (row in rows) {
  rejected <- replicate(reps, {
    a <- xi_acf(row[[2]](), max_lag = row[[3]], n_surr = 39)
    any(a$p_familywise <= 0.05)
  })
  cat(sprintf("  %-52s %2d lags  %.3f\n", row[[1]], row[[3]], mean(rejected)))
}
