# The speed scripts that compare two installed builds of morva time every call in a fresh Rscript
# process of its own: the script runs itself again as a worker, with R_LIBS set to the build's
# library, and the worker saves what it measured with saveRDS() to the file named last.

# Runs `script --worker <worker_args> <file>` with R_LIBS = library (and `env`), and returns what
# the worker saved to file; `what` names the worker in the error when it fails.
run_in_fresh_process <- function(script, library, worker_args, what, env = character()) {
  file <- tempfile(fileext = ".rds")
  on.exit(unlink(file))
  status <- system2(file.path(R.home("bin"), "Rscript"), c(script, "--worker", worker_args, file),
                    env = c(paste0("R_LIBS=", library), env))
  if (status != 0) stop("the worker for ", what, " failed")
  readRDS(file)
}
