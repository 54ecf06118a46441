# Where the surrogates of an analysis are computed, and how their progress is reported.
#
# backend "threads" computes every surrogate in this R process, in one call, on R's own random
# stream (the native routines may spread the work over threads without changing a draw).
# backend "future" hands chunks of surrogates to the futures of the plan the user has set
# (future::plan()), each chunk with its own parallel random stream (L'Ecuyer-CMRG, through
# future.apply's future.seed). The chunks' sizes depend on the number of surrogates alone, and
# chunk i always gets the i-th stream, so the results are the same under every plan and every
# number of workers (but differ from those of the "threads" backend, which draws from R's stream).
#
# Progress goes through progressr when it is installed, counted in surrogates; it stays silent
# unless the user has enabled a handler (progressr::handlers(global = TRUE) or with_progress()).

# Surrogates per future. Small enough to spread a few hundred surrogates over several workers and
# report progress as they finish; large enough that a chunk's work outweighs starting its future.
surrogate_chunk_size <- 25L

# The sizes of the chunks `n_surr` surrogates are split into: full chunks, then what remains.
surrogate_chunks <- function(n_surr) {
  full <- n_surr %/% surrogate_chunk_size
  rest <- n_surr %% surrogate_chunk_size
  as.integer(c(rep(surrogate_chunk_size, full), if (rest > 0) rest))
}

# Runs `n_surr` surrogates through `run_batch(count, progress)`, which computes `count` surrogates'
# statistics and returns them as an R object, calling `progress(amount)` (when `progress` is not
# NULL) as surrogates finish. `combine` receives the list of the batches' results in order (one
# element under "threads", one per chunk under "future") and joins them.
run_surrogate_batches <- function(n_surr, backend, run_batch, combine, call = sys.call(-1)) {
  backend <- match.arg(backend, analysis_choices$backend)
  n_surr <- as.integer(n_surr)
  if (backend == "future") check_future_installed(call)
  if (n_surr == 0) {
    return(combine(list(run_batch(0L, NULL))))
  }
  tick <- progress_reporter(n_surr)
  if (backend == "threads") {
    return(combine(list(run_batch(n_surr, tick))))
  }
  run_chunk <- function(count) {
    previous <- options(morva.threads = 1L)
    on.exit(options(previous))
    result <- run_batch(count, NULL)
    if (!is.null(tick)) tick(count)
    result
  }
  results <- future.apply::future_lapply(surrogate_chunks(n_surr), run_chunk, future.seed = TRUE)
  combine(results)
}

check_future_installed <- function(call) {
  needed <- c("future", "future.apply")
  missing <- needed[!vapply(needed, is_installed, logical(1))]
  if (length(missing) > 0) {
    fail(call, "backend = \"future\" needs the package(s) ", paste(missing, collapse = " and "),
         "; install them with install.packages(c(",
         paste0("\"", missing, "\"", collapse = ", "), ")), or use backend = \"threads\"")
  }
}

# Whether a package is installed, found without loading it: requireNamespace() would catch every
# error of the loading, a time limit's or an interrupt's among them, and so lose it.
is_installed <- function(package) {
  length(find.package(package, quiet = TRUE)) > 0
}

# A function(amount) that advances a progressr progress bar of `steps` steps, or NULL without
# progressr.
progress_reporter <- function(steps) {
  if (!is_installed("progressr")) {
    return(NULL)
  }
  advance <- progressr::progressor(steps = steps, envir = parent.frame())
  function(amount) advance(amount = amount)
}
