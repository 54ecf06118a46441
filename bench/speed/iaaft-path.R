# Times the user's path to IAAFT surrogates, iaaft(x, 8) and the registered routine it calls,
# at n = 10^5 on one thread, in fresh processes that alternate two installed builds of morva
# (a reference and a candidate), and checks that both builds give identical surrogates.
#
#   Rscript bench/speed/iaaft-path.R <reference library> <candidate library> [runs] [n]
#
# Each run is one Rscript process per build and path (R_LIBS set to the build's library); the
# table gives the median seconds of `runs` runs (at least 4) and the candidate's ratio to the
# reference.
args <- commandArgs(trailingOnly = TRUE)

time_one <- function(path, n, surrogates, max_iter) {
  suppressPackageStartupMessages(library(morva))
  options(morva.threads = 1)
  set.seed(20260101)
  x <- rnorm(n)
  call <- switch(path,
    # Under the registered rule in builds that have another: the same surrogates in both builds.
    iaaft = function() {
      if ("rank_tolerance" %in% names(formals(iaaft))) {
        iaaft(x, surrogates, max_iter, rank_tolerance = 0)
      } else {
        iaaft(x, surrogates, max_iter)
      }
    },
    registered = function() {
      .Call("_morva_surrogate_iaaft_cpp", x, surrogates, max_iter, PACKAGE = "morva")
    }
  )
  set.seed(1)
  times <- system.time(out <- call())
  list(seconds = times[["elapsed"]], cpu = times[["user.self"]] + times[["sys.self"]],
       surrogates = array(as.vector(out), dim(out)))
}

if (length(args) >= 1 && args[[1]] == "--worker") {
  result <- time_one(args[[2]], as.integer(args[[3]]), 8L, 100L)
  saveRDS(result, args[[4]])
  quit(save = "no")
}

if (length(args) < 2) stop("usage: iaaft-path.R <reference library> <candidate library> [runs] [n]")
libraries <- c(reference = args[[1]], candidate = args[[2]])
runs <- max(4L, if (length(args) >= 3) as.integer(args[[3]]) else 4L)
n <- if (length(args) >= 4) as.integer(args[[4]]) else 100000L
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(dirname(script), "fresh-process.R"))

run_worker <- function(build, path) {
  run_in_fresh_process(script, libraries[[build]], c(path, n), paste(build, "/", path),
                       env = "OMP_NUM_THREADS=1")
}

paths <- c("iaaft", "registered")
seconds <- array(NA_real_, c(2, length(paths), runs), list(names(libraries), paths, NULL))
cpu <- seconds
results <- list()
for (run in seq_len(runs)) {
  for (path in paths) {
    # The order of the builds alternates, so neither always runs on a warmer machine.
    builds <- if (run %% 2 == 1) names(libraries) else rev(names(libraries))
    for (build in builds) {
      result <- run_worker(build, path)
      seconds[build, path, run] <- result$seconds
      cpu[build, path, run] <- result$cpu
      results[[paste(build, path)]] <- result$surrogates
    }
  }
}

# Elapsed time is what the user waits for; the processor time of the process is less disturbed
# by whatever else runs on a shared machine.
table <- expand.grid(build = names(libraries), path = paths, stringsAsFactors = FALSE)
cells <- cbind(table$build, table$path)
for (measure in c("seconds", "cpu")) {
  medians <- apply(get(measure), c(1, 2), stats::median)
  column <- if (measure == "seconds") "median_seconds" else "median_cpu"
  table[[column]] <- round(medians[cells], 3)
  table[[paste0(column, "_ratio")]] <- round(medians[cells] / medians["reference", table$path], 3)
}
table$range_seconds <- apply(cells, 1, function(cell) {
  paste(format(range(seconds[cell[1], cell[2], ]), nsmall = 2), collapse = "-")
})
cat(sprintf("IAAFT, n = %d, 8 surrogates, max_iter 100, one thread; %d runs each\n", n, runs))
print(table, row.names = FALSE)
for (path in paths) {
  cat(sprintf("%s: surrogates identical between the builds: %s\n", path,
              identical(results[[paste("reference", path)]], results[[paste("candidate", path)]])))
}
cat("iaaft and the registered routine identical within each build:",
    identical(results[["reference iaaft"]], results[["reference registered"]]) &&
      identical(results[["candidate iaaft"]], results[["candidate registered"]]), "\n")
