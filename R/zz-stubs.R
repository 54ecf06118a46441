morva_threads <- function(n_surr, call) as.integer(getOption("morva.threads", 2))
run_surrogate_batches <- function(n_surr, backend, run_batch, combine) {
  combine(list(run_batch(n_surr, NULL)))
}
align_series <- function(x, y, call) {
  check_same_length(x, y, call)
  list(x = as_series(x, "x", call), y = as_series(y, "y", call), tsp = NULL, window = NULL)
}
