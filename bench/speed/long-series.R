# Long series, side by side: the R face's analyses on their defaults under two installed builds of
# morva (a reference and a candidate), each call in a fresh Rscript process that alternates the
# builds, with its elapsed and processor time and the peak resident memory of the process.
#
#   Rscript bench/speed/long-series.R <reference library> <candidate library> [shapes] [options]
#
# shapes: a comma-separated list of
#   acf1e5    xi_acf of an AR(1) 0.6 series of 10^5 values, 20 lags, on 2 threads and on 1
#   acf1e6    xi_acf of 10^6 values, 5 lags, 2 threads
#   ccf1e6    xi_ccf of two independent AR(1) 0.6 series of 10^6 values, 2 threads
#   matrix1e5 xi_matrix of 10 independent AR(1) 0.6 series of 10^5 values, 2 threads
# (default: all); options: --surrogates=N (default 99), --runs=N (default 3; the medians are
# reported). Every call starts from set.seed(1) on the same series, so both builds analyse the same
# data; the table says whether their global p-values agree.
#
# Measured on the 2-core machine against the build of 4653703 (candidate: a29c6aa), on 2 threads
# unless said; the machine's speed varies by a fifth from hour to hour, so a ratio is good to a few
# hundredths:
#   acf1e5, 99 surrogates, 3 runs: 8.30 s against 16.61 s (0.499), peak 145 MB against 163 MB;
#     on 1 thread 17.62 s against 32.06 s (0.550); 2 threads take 0.47 of 1 thread's time;
#   acf1e6, 99 surrogates, 3 runs: 150.0 s against 299.3 s (0.501), peak 556 MB against 542 MB
#     (a probe of the same call outside this script: 525 MB, flat through the call);
#   ccf1e6, 99 surrogates, 1 run: 269.2 s against 633.7 s (0.425), peak 628 MB against 654 MB;
#     19 surrogates, 2 runs: 61.0 s against 119.4 s (0.511);
#   matrix1e5, 19 surrogates, 2 runs: 46.8 s against 106.6 s (0.439), peak 270 MB against 259 MB;
#     99 surrogates, 1 run: 323.1 s against 603.8 s (0.535); after 0698909 (one native call for the
#     data and the surrogates, and R's thread leaving drawn sets to a waiting thread), 1 run:
#     165.5 s against 512.8 s (0.323), processor time 298 s against 948 s.
# Earlier builds: 99c13ce gave 0.52 to 0.56, 0.52 (19 surrogates), 0.52 and 0.48; acd0afe 0.61,
# 0.63, 0.55 and 0.39.
# The candidate also computes the window families (portmanteau = TRUE), which the reference lacks.
args <- commandArgs(trailingOnly = TRUE)

shapes <- list(
  acf1e5 = list(threads = c(2, 1), make = function() list(x = ar1(1e5)),
                call = function(d, n_surr) xi_acf(d$x, max_lag = 20, n_surr = n_surr)),
  acf1e6 = list(threads = 2, make = function() list(x = ar1(1e6)),
                call = function(d, n_surr) xi_acf(d$x, n_surr = n_surr)),
  ccf1e6 = list(threads = 2, make = function() list(x = ar1(1e6), y = ar1(1e6)),
                call = function(d, n_surr) xi_ccf(d$x, d$y, n_surr = n_surr)),
  matrix1e5 = list(threads = 2, make = function() list(X = sapply(1:10, function(j) ar1(1e5))),
                   call = function(d, n_surr) xi_matrix(d$X, n_surr = n_surr))
)

ar1 <- function(n) as.numeric(stats::arima.sim(list(ar = 0.6), n))

option <- function(name, default) {
  given <- grep(paste0("^--", name, "="), args, value = TRUE)
  if (length(given) == 0) default else as.integer(sub(".*=", "", given[1]))
}

if (length(args) >= 1 && args[[1]] == "--worker") {
  suppressPackageStartupMessages(library(morva))
  shape <- shapes[[args[[2]]]]
  options(morva.threads = as.integer(args[[3]]))
  set.seed(20261217)
  data <- shape$make()
  set.seed(1)
  times <- system.time(result <- shape$call(data, as.integer(args[[4]])))
  status <- readLines("/proc/self/status")
  peak_kb <- as.numeric(gsub("[^0-9]", "", grep("^VmHWM", status, value = TRUE)))
  saveRDS(list(seconds = times[["elapsed"]], cpu = times[["user.self"]] + times[["sys.self"]],
               peak_mb = peak_kb / 1024, p = result$p_global), args[[5]])
  quit(save = "no")
}

positional <- args[!startsWith(args, "--")]
if (length(positional) < 2) {
  stop("usage: long-series.R <reference library> <candidate library> [shapes] [--surrogates=N] ",
       "[--runs=N]")
}
libraries <- c(reference = positional[[1]], candidate = positional[[2]])
chosen <- if (length(positional) >= 3) strsplit(positional[[3]], ",")[[1]] else names(shapes)
n_surr <- option("surrogates", 99L)
runs <- option("runs", 3L)
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(dirname(script), "fresh-process.R"))

run_worker <- function(build, shape, threads) {
  run_in_fresh_process(script, libraries[[build]], c(shape, threads, n_surr),
                       paste(build, "/", shape))
}

options(width = 250)
rows <- list()
for (shape in chosen) {
  for (threads in shapes[[shape]]$threads) {
    measured <- list(reference = list(), candidate = list())
    for (run in seq_len(runs)) {
      # The order of the builds alternates, so neither always runs on a warmer machine.
      builds <- if (run %% 2 == 1) names(libraries) else rev(names(libraries))
      for (build in builds) measured[[build]][[run]] <- run_worker(build, shape, threads)
    }
    median_of <- function(build, field) stats::median(vapply(measured[[build]], `[[`, 0, field))
    row <- data.frame(shape = shape, threads = threads, surrogates = n_surr, runs = runs)
    for (field in c("seconds", "cpu", "peak_mb")) {
      row[[paste0(field, "_reference")]] <- round(median_of("reference", field), 2)
      row[[paste0(field, "_candidate")]] <- round(median_of("candidate", field), 2)
      row[[paste0(field, "_ratio")]] <- round(median_of("candidate", field) /
                                                median_of("reference", field), 3)
    }
    row$p_reference <- measured$reference[[1]]$p
    row$p_candidate <- measured$candidate[[1]]$p
    rows[[length(rows) + 1]] <- row
    print(row, row.names = FALSE)
  }
}
cat("\n")
print(do.call(rbind, rows), row.names = FALSE)
