# The memory a call is estimated to need (what options(morva.max_memory) is compared with) against
# the memory it takes: each case runs in an Rscript of its own under /usr/bin/time -v, and its peak
# resident set size is taken less that of the same Rscript loading morva and making the data only.
# Prints one row per case with the estimate, the measured increase and their ratio (the aim: 0.5 to
# 1.5). Takes a few minutes.
#
#   R_LIBS=<library with morva> Rscript bench/speed/memory-estimate.R
cases <- list(
  list(name = "xi_acf, n = 200, 20000 surrogates", threads = 1,
       data = "x <- rnorm(200)",
       call = "xi_acf(x, n_surr = 20000, max_lag = 100, max_iter = 1)"),
  list(name = "xi_acf, n = 200, 20000 surrogates", threads = 2,
       data = "x <- rnorm(200)",
       call = "xi_acf(x, n_surr = 20000, max_lag = 100, max_iter = 1)"),
  list(name = "xi_acf, n = 10^6, 2 surrogates", threads = 1,
       data = "x <- rnorm(1e6)",
       call = "xi_acf(x, n_surr = 2, max_lag = 5, max_iter = 1)"),
  list(name = "xi_acf, n = 10^6, 2 surrogates", threads = 2,
       data = "x <- rnorm(1e6)",
       call = "xi_acf(x, n_surr = 2, max_lag = 5, max_iter = 1)"),
  list(name = "xi_acf, residual null, n = 10^6", threads = 2,
       data = "x <- rnorm(1e6)",
       call = "xi_acf(x, n_surr = 2, max_lag = 5, null = 'residuals')"),
  list(name = "xi_ccf, n = 300, 10000 surrogates", threads = 2,
       data = "x <- rnorm(300); y <- rnorm(300)",
       call = "xi_ccf(x, y, n_surr = 10000, max_lag = 50, max_iter = 1)"),
  list(name = "xi_ccf, n = 5 10^5, 2 surrogates", threads = 1,
       data = "x <- rnorm(5e5); y <- rnorm(5e5)",
       call = "xi_ccf(x, y, n_surr = 2, max_lag = 5, max_iter = 1)"),
  list(name = "xi_ccf, n = 5 10^5, 2 surrogates", threads = 2,
       data = "x <- rnorm(5e5); y <- rnorm(5e5)",
       call = "xi_ccf(x, y, n_surr = 2, max_lag = 5, max_iter = 1)"),
  list(name = "xi_ccf, shared phases, n = 5 10^5", threads = 2,
       data = "x <- rnorm(5e5); y <- rnorm(5e5)",
       call = "xi_ccf(x, y, n_surr = 2, max_lag = 5, max_iter = 1, null = 'shared_phases')"),
  list(name = "xi_ccf, latent null, n = 5 10^5", threads = 2,
       data = "x <- rpois(5e5, 2); y <- rpois(5e5, 3)",
       call = "xi_ccf(x, y, n_surr = 2, max_lag = 5, max_iter = 1)"),
  list(name = "xi_matrix, 10^5 x 10, 2 surrogates", threads = 1,
       data = "X <- matrix(rnorm(1e6), 1e5, 10)",
       call = "xi_matrix(X, n_surr = 2, max_lag = 2, max_iter = 1)"),
  list(name = "xi_matrix, 10^5 x 10, 2 surrogates", threads = 2,
       data = "X <- matrix(rnorm(1e6), 1e5, 10)",
       call = "xi_matrix(X, n_surr = 2, max_lag = 2, max_iter = 1)"),
  list(name = "xi_matrix, 300 x 10, 2000 surrogates", threads = 2,
       data = "X <- matrix(rnorm(3000), 300, 10)",
       call = "xi_matrix(X, n_surr = 2000, max_lag = 5, max_iter = 1)"),
  list(name = "iaaft, n = 100, 10^5 surrogates", threads = 1,
       data = "x <- rnorm(100)",
       call = "iaaft(x, n_surr = 1e5, max_iter = 1)"),
  list(name = "iaaft, n = 4 10^6, 5 surrogates", threads = 1,
       data = "x <- rnorm(4e6)",
       call = "iaaft(x, n_surr = 5, max_iter = 1)")
)

# The peak resident set size, in bytes, of an Rscript running `code`.
peak_bytes <- function(code) {
  script <- tempfile(fileext = ".R")
  log <- tempfile()
  on.exit(unlink(c(script, log)))
  writeLines(code, script)
  status <- system2("/usr/bin/time", c("-v", file.path(R.home("bin"), "Rscript"), script),
                    stdout = FALSE, stderr = log)
  lines <- readLines(log)
  if (status != 0) stop("the case failed:\n", paste(lines, collapse = "\n"))
  line <- grep("Maximum resident set size", lines, value = TRUE)
  1024 * as.numeric(sub(".*: *", "", line))
}

# The estimate, caught where the call hands it to check_memory(), which a limit of one byte then
# makes refuse before anything is drawn.
estimate_bytes <- function(setup, case) {
  code <- c(setup, "options(morva.max_memory = 1)",
            "trace('check_memory', quote(.GlobalEnv$estimate <- bytes), print = FALSE,",
            "      where = asNamespace('morva'))",
            sprintf("try(%s, silent = TRUE)", case$call), "cat(estimate)")
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(code, script)
  output <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE, stderr = FALSE)
  as.numeric(output[length(output)])
}

mib <- function(bytes) bytes / 2^20
rows <- lapply(cases, function(case) {
  setup <- c("suppressPackageStartupMessages(library(morva))",
             sprintf("options(morva.threads = %d, morva.max_memory = Inf)", case$threads),
             "set.seed(1)", case$data, "invisible(gc())")
  baseline <- peak_bytes(setup)
  peak <- peak_bytes(c(setup, sprintf("invisible(suppressWarnings(%s))", case$call)))
  estimate <- estimate_bytes(setup, case)
  data.frame(case = case$name, threads = case$threads, estimate_MiB = round(mib(estimate), 1),
             increase_MiB = round(mib(peak - baseline), 1),
             ratio = round((peak - baseline) / estimate, 2))
})
table <- do.call(rbind, rows)
print(table, row.names = FALSE)
cat(sprintf("measured / estimated: %.2f to %.2f\n", min(table$ratio), max(table$ratio)))
