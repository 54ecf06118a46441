# Size of the surrogate test on heavily tied series (discretised Gaussian processes and counts),
# with Chatterjee's tie rule, and a candidate warning criterion; then the size of a latent Gaussian
# null built for such series.
#
#   R_LIBS=<library with morva> Rscript bench/studies/ties.R [reps] [part...]
#
# parts: iaaft (the IAAFT surrogate test on every case), latent (the latent Gaussian null on every
# case). Default: both, reps = 100. MORVA_STUDY_CORES (default 1) runs replications in parallel.
# Replication `rep` of case `i` is seeded with set.seed(1000 * i + rep); n = 300, 99 surrogates,
# boosted xi at M = 1 and at the default M, lags 1 to 10 and the default window, the default end
# matching and family statistic, 5 %.

script_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(script_dir, "prototype.R"))

args <- commandArgs(trailingOnly = TRUE)
reps <- suppressWarnings(as.integer(args[1]))
if (is.na(reps)) reps <- 100L
parts <- args[-1]
if (length(parts) == 0) parts <- c("iaaft", "latent")
cores <- as.integer(Sys.getenv("MORVA_STUDY_CORES", "1"))
out_dir <- file.path(script_dir, "out")
dir.create(out_dir, showWarnings = FALSE)

n <- 300
n_surr <- 99
default_m <- 20
default_window <- 5
default_end_share <- 0.9
default_statistic <- "max"
ms <- sort(unique(c(1, default_m)))
windows <- sort(unique(c(10, default_window)))

ar1 <- function(n, phi) {
  as.numeric(stats::arima.sim(list(ar = phi), n, n.start = 200, sd = sqrt(1 - phi^2)))
}
cut_at <- function(x, breaks) findInterval(x, breaks)
cases <- list(
  "AR(1) 0.6, 2 levels (cut at 0)" = function() cut_at(ar1(n, 0.6), 0),
  "AR(1) 0.6, 3 levels (terciles)" = function() cut_at(ar1(n, 0.6), stats::qnorm(c(1, 2) / 3)),
  "AR(1) 0.6, 5 levels (quintiles)" = function() cut_at(ar1(n, 0.6), stats::qnorm(1:4 / 5)),
  "AR(1) 0.6, round(1.5 x) (~7 levels)" = function() round(1.5 * ar1(n, 0.6)),
  "AR(1) 0.6, round(2.5 x) (~12 levels)" = function() round(2.5 * ar1(n, 0.6)),
  "AR(1) 0.6, round(4 x) (~20 levels)" = function() round(4 * ar1(n, 0.6)),
  "AR(1) 0.9, 3 levels (terciles)" = function() cut_at(ar1(n, 0.9), stats::qnorm(c(1, 2) / 3)),
  "AR(1) 0.9, round(1.5 x) (~7 levels)" = function() round(1.5 * ar1(n, 0.9)),
  "AR(1) 0.9, round(4 x) (~20 levels)" = function() round(4 * ar1(n, 0.9)),
  "AR(1) 0.9, round(10 x) (~50 levels)" = function() round(10 * ar1(n, 0.9)),
  "iid Poisson(2)" = function() stats::rpois(n, 2),
  "iid Poisson(10)" = function() stats::rpois(n, 10),
  "AR(1) 0.6, continuous" = function() ar1(n, 0.6)
)

# How tied a series is: the share of its most frequent value, the number of distinct values
# relative to n, and the chance that two time points drawn at random hold the same value.
tie_measures <- function(x) {
  counts <- table(x)
  c(top_share = max(counts) / length(x), distinct_share = length(counts) / length(x),
    tie_fraction = sum(counts^2) / length(x)^2)
}

# Latent Gaussian surrogates of a tied series: a Gaussian series whose autocorrelation makes the
# discretised series' autocorrelation match the data's, mapped back onto the data's values by rank.
# The map from a latent correlation rho to the correlation of the discretised pair is, for the step
# function with jumps d_i at the data's own thresholds c_i,
#   cov(rho) = sum_ij d_i d_j (1 / 2 pi) int_0^asin(rho) exp(-(c_i^2 - 2 c_i c_j sin t + c_j^2) /
#                                                           (2 cos^2 t)) dt,
# inverted lag by lag.
latent_map <- function(x) {
  levels <- sort(unique(x))
  shares <- cumsum(table(x)) / length(x)
  thresholds <- stats::qnorm(shares[-length(shares)])
  jumps <- diff(levels)
  above <- 1 - stats::pnorm(thresholds)
  variance <- sum(outer(jumps, jumps) * (outer(above, above, pmin) - outer(above, above)))
  nodes <- (seq_len(64) - 0.5) / 64
  a <- outer(thresholds, rep(1, length(thresholds)))
  b <- t(a)
  squares <- as.vector(a^2 + b^2)
  products <- as.vector(a * b)
  weights <- as.vector(outer(jumps, jumps))
  correlation <- function(rho) {
    top <- asin(rho)
    t <- nodes * top
    exponent <- -(squares - 2 * outer(products, sin(t))) / rep(2 * cos(t)^2, each = length(squares))
    sum(weights * exp(exponent)) * top / length(nodes) / (2 * pi) / variance
  }
  list(correlation = correlation,
       latent = function(target) {
         low <- correlation(-0.999)
         high <- correlation(0.999)
         if (target <= low) return(-0.999)
         if (target >= high) return(0.999)
         stats::uniroot(function(r) correlation(r) - target, c(-0.999, 0.999), tol = 1e-6)$root
       })
}

latent_surrogates <- function(x, n_surr, max_lag = floor(length(x) / 4)) {
  n <- length(x)
  map <- latent_map(x)
  sample_acf <- stats::acf(x, lag.max = max_lag, plot = FALSE, demean = TRUE)$acf[-1]
  rho <- vapply(sample_acf, map$latent, numeric(1))
  size <- 2 * n
  row <- numeric(size)
  row[1] <- 1
  row[2:(max_lag + 1)] <- rho
  row[size:(size - max_lag + 1)] <- rho
  eigen <- pmax(Re(stats::fft(row)), 0)
  sorted <- sort(x)
  vapply(seq_len(n_surr), function(i) {
    w <- complex(real = stats::rnorm(size), imaginary = stats::rnorm(size))
    g <- Re(stats::fft(sqrt(eigen / size) * w))[1:n]
    out <- numeric(n)
    out[order(g)] <- sorted
    out
  }, numeric(n))
}

latent_ranks <- function(x, n_surr) {
  s <- latent_surrogates(x, n_surr)
  cbind(rank(x), apply(s, 2, rank))
}

rates <- function(index, null) {
  one <- function(rep) {
    set.seed(1000 * index + rep)
    x <- end_matched(cases[[index]](), default_end_share)
    R <- if (null == "iaaft") surrogate_ranks(x, n_surr) else latent_ranks(x, n_surr)
    cbind(auto_tests(R, ms, windows, default_statistic), t(tie_measures(x)))
  }
  all <- do.call(rbind, parallel::mclapply(seq_len(reps), one, mc.cores = cores))
  key <- interaction(all$M, all$window, drop = TRUE, lex.order = TRUE)
  data.frame(case = names(cases)[index], null = null, reps = reps,
             M = tapply(all$M, key, `[`, 1), window = tapply(all$window, key, `[`, 1),
             values = tapply(all$p_values <= 0.05, key, mean),
             global = tapply(all$p_global <= 0.05, key, mean),
             top_share = mean(all$top_share), distinct_share = mean(all$distinct_share),
             tie_fraction = mean(all$tie_fraction), row.names = NULL)
}

for (null in intersect(c("iaaft", "latent"), parts)) {
  started <- Sys.time()
  table <- do.call(rbind, lapply(seq_along(cases), rates, null = null))
  utils::write.csv(table, file.path(out_dir, sprintf("ties-%s.csv", null)), row.names = FALSE)
  cat(sprintf("\n%s null, n = %d, %d surrogates, %d replications a case, rejection at 5 %%\n",
              null, n, n_surr, reps))
  print(table[, -(2:3)], row.names = FALSE, digits = 3)
  cat(sprintf("[%.0f s]\n", as.numeric(Sys.time() - started, units = "secs")))
}
