# Runs each speed workload through the straightforward composition (package morvaref, built by
# bench/speed/build-reference.sh) and through morva, in one process, from the same seed, and prints the
# time ratios, whether the results agree, and the peak resident memory of each run.
#
#   R_LIBS=<library with morva and morvaref> Rscript bench/speed/compare.R [repetitions]
suppressPackageStartupMessages({
  library(morva)
  library(morvaref)
  # Loaded before the first peak is read, so that every workload starts from the same footprint.
  library(bench)
})
repetitions <- as.integer(commandArgs(trailingOnly = TRUE)[1])
if (is.na(repetitions)) repetitions <- 3L

routine <- function(package, name) {
  function(...) .Call(paste0("_", package, "_", name), ..., PACKAGE = package)
}

# Peak resident memory of the process while expr runs, in MiB (Linux: clear_refs resets the peak).
peak_mib <- function(expr) {
  reset <- tryCatch({
    writeLines("5", "/proc/self/clear_refs")
    TRUE
  }, error = function(e) FALSE, warning = function(w) FALSE)
  force(expr)
  if (!reset) return(NA_real_)
  status <- readLines("/proc/self/status")
  as.numeric(sub("[^0-9]*([0-9]+).*", "\\1", grep("^VmHWM", status, value = TRUE))) / 1024
}

# Median seconds over the repetitions (timed by bench, to the microsecond), and unless only the
# time is asked for, the result of a first run and its peak memory.
measure <- function(run, seed, times = repetitions, time_only = FALSE) {
  result <- NULL
  peak <- NA_real_
  if (!time_only) {
    peak <- peak_mib({
      set.seed(seed)
      result <- run()
    })
  }
  timing <- bench::mark({
    set.seed(seed)
    run()
  }, iterations = times, check = FALSE, memory = FALSE, filter_gc = FALSE)
  list(seconds = as.numeric(timing$median), result = result, peak = peak)
}

agreement <- function(a, b) {
  if (identical(a, b)) return("identical")
  sprintf("differ (max |d| %.3g)", max(abs(unlist(a) - unlist(b))))
}

rows <- list()
compare <- function(workload, target, args, name, seed = 1) {
  ref <- measure(function() do.call(routine("morvaref", name), args), seed)
  fast <- measure(function() do.call(routine("morva", name), args), seed)
  rows[[length(rows) + 1]] <<- data.frame(
    workload = workload, reference_s = ref$seconds, morva_s = fast$seconds,
    speedup = ref$seconds / fast$seconds, target = target,
    results = agreement(ref$result, fast$result),
    peak_ref_mib = ref$peak, peak_morva_mib = fast$peak
  )
}

set.seed(2026)
ar1 <- function(n, phi = 0.6) as.numeric(stats::arima.sim(list(ar = phi), n))
x <- ar1(1000)
y <- 0.5 * c(0, x[-1000])^2 + ar1(1000)
X <- sapply(1:6, function(j) ar1(500, 0.2 + 0.1 * j))

compare("autocorrelation n=1000 lags=20 surr=200 iter=100", ">= 6x",
        list(x, 20L, 200L, 100L), "compute_xi_acf_maxstat_cpp")
compare("cross-correlation n=1000 lags=20 surr=100 iter=100 both", ">= 6x",
        list(x, y, 20L, 100L, 100L, TRUE), "compute_xi_ccf_maxstat_cpp")
compare("lagged matrix T=500 k=6 lags=10 surr=20 iter=50", ">= 20x",
        list(X, 10L, 20L, 50L), "compute_xi_matrix_maxstat_cpp")

results <- do.call(rbind, rows)
print(results, digits = 3, row.names = FALSE)
cat(sprintf("(morva.threads = %s: the lagged matrix's surrogates run on that many threads)\n",
            format(getOption("morva.threads", 2))))

cat("\nIAAFT batch (20 surrogates, 100 iterations) at lengths with a large prime factor\n")
# The reference's quadratic transform takes minutes a batch at 4099: it is timed once.
batch_ratio <- function(package, prime, smooth, times = repetitions) {
  batch <- routine(package, "surrogate_iaaft_cpp")
  at <- function(n) measure(function() batch(ar1(n), 20L, 100L), 7, times, time_only = TRUE)$seconds
  c(prime = at(prime), smooth = at(smooth))
}
for (lengths in list(c(4099, 4096), c(10007, 10000))) {
  fast <- batch_ratio("morva", lengths[1], lengths[2])
  # The reference's quadratic transform makes its 10007-length batch take tens of minutes.
  reference_ratio <- if (lengths[1] < 5000) {
    ref <- batch_ratio("morvaref", lengths[1], lengths[2], times = 1)
    sprintf("%.2f", ref[["prime"]] / ref[["smooth"]])
  } else {
    "not measured"
  }
  cat(sprintf(
    "  n = %5d vs %5d: morva %.3f s / %.3f s = ratio %.2f (target <= 2); reference ratio %s\n",
    lengths[1], lengths[2], fast[["prime"]], fast[["smooth"]], fast[["prime"]] / fast[["smooth"]],
    reference_ratio
  ))
}

cat("\nxi of two continuous series of 10^6 values against two stable index sorts\n")
a <- stats::rnorm(1e6)
b <- stats::rnorm(1e6)
xi <- routine("morva", "xi_coefficient_export")
# Alternated run by run: on a shared machine the speed of memory drifts over seconds.
seconds <- function(expr) {
  start <- bench::hires_time()
  force(expr)
  bench::hires_time() - start
}
times <- replicate(max(repetitions, 5), c(
  xi = seconds(xi(a, b)),
  sorts = seconds({
    order(a, method = "radix")
    order(b, method = "radix")
  })
))
xi_s <- stats::median(times["xi", ])
sort_s <- stats::median(times["sorts", ])
cat(sprintf("  xi %.3f s, two sorts %.3f s: ratio %.2f (target <= 2.5)\n", xi_s, sort_s,
            xi_s / sort_s))
