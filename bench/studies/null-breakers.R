# Rejection rates of xi_acf's global test at 5 % on series that satisfy its null (a Gaussian AR(1)
# process, or a monotone transform of one) but are tied, short or trending, and on an AR(1) series
# with heavy-tailed innovations under both nulls: the figures of the vignette's section "What breaks
# the null". 5 lags, 5 neighbours, 39 surrogates, the other settings at the package's defaults
# (one trend row without end matching, to show what the end matching does).
#   R_LIBS=<library with morva> Rscript bench/studies/null-breakers.R [series per row]
suppressPackageStartupMessages(library(morva))

reps <- as.integer(commandArgs(trailingOnly = TRUE)[1])
if (is.na(reps)) reps <- 500L
ar1 <- function(phi, n) as.numeric(arima.sim(list(ar = phi), n))
heavy_tailed_ar1 <- function(phi, n) {
  as.numeric(arima.sim(list(ar = phi), n, rand.gen = function(n, ...) stats::rt(n, df = 3)))
}
terciles <- function(x) as.numeric(cut(x, stats::quantile(x, c(0, 1 / 3, 2 / 3, 1)),
                                       include.lowest = TRUE))

rows <- list(
  list("AR(1) 0.6, n = 200", function() ar1(0.6, 200)),
  list("AR(1) 0.6, n = 200, cut at its terciles", function() terciles(ar1(0.6, 200))),
  list("AR(1) 0.6, n = 200, cut at 0", function() as.numeric(ar1(0.6, 200) > 0)),
  list("Poisson counts, log-mean 0.5 * AR(1) 0.6, n = 200",
       function() as.numeric(stats::rpois(200, exp(0.5 * ar1(0.6, 200))))),
  list("AR(1) 0.6, n = 200, plus a linear trend of 6", function() ar1(0.6, 200) +
         seq(0, 6, length.out = 200)),
  list("AR(1) 0.6, n = 30", function() ar1(0.6, 30)),
  list("AR(1) 0.9, n = 200", function() ar1(0.9, 200)),
  list("AR(1) 0.9, n = 30", function() ar1(0.9, 30)),
  list("AR(1) 0.9, n = 15", function() ar1(0.9, 15)),
  list("AR(1) 0.6, t(3) innovations, n = 200", function() heavy_tailed_ar1(0.6, 200)),
  list("AR(1) 0.6, t(3) innovations, n = 200", function() heavy_tailed_ar1(0.6, 200),
       list(null = "residuals")),
  list("AR(1) 0.6, n = 200, plus a linear trend of 6", function() ar1(0.6, 200) +
         seq(0, 6, length.out = 200), list(end_match = FALSE)),
  list("AR(1) 0.6, n = 200, plus a linear trend of 12", function() ar1(0.6, 200) +
         seq(0, 12, length.out = 200))
)

set.seed(20240601)
cat(sprintf("Rejection rate of the global test at 5 %%, 5 lags, 39 surrogates, %d series per row\n",
            reps))
started <- proc.time()[["elapsed"]]
for (row in rows) {
  settings <- utils::modifyList(list(null = "surrogates", end_match = TRUE),
                                if (length(row) >= 3) row[[3]] else list())
  rejected <- replicate(reps, {
    # The tied rows warn on purpose; the warning is what the vignette describes.
    a <- suppressWarnings(xi_acf(row[[2]](), max_lag = 5, n_surr = 39, neighbours = 5,
                                 null = settings$null, end_match = settings$end_match))
    a$p_global <= 0.05
  })
  cat(sprintf("  %-52s %-10s %-14s %.3f\n", row[[1]], settings$null,
              if (settings$end_match) "" else "no end match", mean(rejected)))
}
cat(sprintf("%.0f s\n", proc.time()[["elapsed"]] - started))
