# Would a rank correlation of the magnitudes, beside xi, close the gap to McLeod-Li and BDS on
# volatility models at n = 200? A study in R on the prototype of bench/prototype.R (IAAFT surrogates
# of the normal scores, end matched over 90 %, 99 surrogates, M = 20, lags 1 to 5):
# `package_like` is the global test of the three families the analyses use (values, magnitudes,
# the magnitudes' sum over lags); `with_spearman` adds a fourth family, the sum over lags 1 to 5 of
# the correlation of the magnitudes' ranks; `spearman_alone` is that family by itself;
# `with_spearman_10` adds it summed over lags 1 to 10 instead, as McLeod-Li does. Replication r
# simulates after set.seed(555000 + r).
#
#   R_LIBS=<library with morva> Rscript bench/magnitude-rank-correlation.R [reps] [n]
#
# MORVA_STUDY_CORES (default 1) runs replications in parallel; the figures do not depend on it.
#
# Measured, 300 replications, n = 200 (rejection rates at 5 %):
#   ar1       package_like 0.047 with_spearman 0.040 spearman_alone 0.060 with_spearman_10 0.037
#   ar2       package_like 0.060 with_spearman 0.060 spearman_alone 0.087 with_spearman_10 0.047
#   garch     package_like 0.190 with_spearman 0.390 spearman_alone 0.530 with_spearman_10 0.417
#   arch      package_like 0.833 with_spearman 0.873 spearman_alone 0.803 with_spearman_10 0.830
#   bilinear  package_like 0.833 with_spearman 0.867 spearman_alone 0.843 with_spearman_10 0.833
#   tar       package_like 0.870 with_spearman 0.827 spearman_alone 0.097 with_spearman_10 0.823
#   nlma      package_like 0.950 with_spearman 0.940 spearman_alone 0.163 with_spearman_10 0.940
# Over 5 lags the fourth family doubles the power against the GARCH(1,1) but leaves it 0.13 short of
# McLeod-Li (0.52) and the ARCH(1) 0.12 short of BDS (0.99); over 10 lags GARCH comes within 0.10
# and ARCH falls back to 0.83. Either costs 0.04 against the TAR. Not adopted.
script_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(script_dir, "prototype.R"))
args <- commandArgs(TRUE)
reps <- if (length(args) >= 1) as.integer(args[1]) else 50L
n <- if (length(args) >= 2) as.integer(args[2]) else 200L
cores <- as.integer(Sys.getenv("MORVA_STUDY_CORES", "1"))
gen <- function(model, n) {
  total <- n + 200; e <- rnorm(total); x <- numeric(total); h <- 1
  for (t in 3:total) x[t] <- switch(model,
      garch = { h <- 0.1 + 0.1 * x[t-1]^2 + 0.85 * h; sqrt(h) * e[t] },
      arch = sqrt(0.2 + 0.7 * x[t-1]^2) * e[t],
      nlma = e[t] + 0.8 * (e[t-1]^2 - 1),
      tar = (if (abs(x[t-1]) <= 1) 0.9 else -0.3) * x[t-1] + e[t],
      bilinear = 0.7 * x[t-1] * e[t-2] + e[t],
      ar1 = 0.6 * x[t-1] + e[t],
      ar2 = 1.4 * x[t-1] - 0.7 * x[t-2] + e[t])
  x[201:total]
}
one <- function(model, rep) {
  set.seed(555000 + rep); x <- gen(model, n)
  R <- surrogate_ranks(end_matched(x, 0.9), 99)
  lags <- 1:5
  ov <- ordered_members(R); M <- magnitude_ranks(R); om <- ordered_members(M)
  xv <- lagged_xi(ov, ov, lags, 20)[, 20, ]
  xm <- lagged_xi(om, om, lags, 20)[, 20, ]
  m <- nrow(M)
  spear <- sapply(1:10, function(k) apply(M, 2, function(v) cor(v[1:(m - k)], v[(k + 1):m])))
  base <- cbind(apply(xv, 2, max), apply(xm, 2, max), colSums(xm))
  with_spear <- cbind(base, rowSums(spear[, lags]))
  with_spear10 <- cbind(base, rowSums(spear))
  c(package_like = global_p_value(base), with_spearman = global_p_value(with_spear),
    spearman_alone = member_p_values(rowSums(spear[, lags]))[1],
    with_spearman_10 = global_p_value(with_spear10))
}
for (model in c("ar1", "ar2", "garch", "arch", "bilinear", "tar", "nlma")) {
  p <- do.call(rbind, parallel::mclapply(seq_len(reps), function(r) one(model, r),
                                         mc.cores = cores))
  cat(sprintf("%-9s n=%d reps=%d", model, n, reps),
      sprintf("%s %.3f", colnames(p), colMeans(p <= 0.05)), "\n")
}
