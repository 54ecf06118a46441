# Runs the package's testthat suite against the installed package and writes "passed failed"
# (counted in tests, a test failing when any of its expectations fails or it errors) to the file
# named on the command line.
out <- commandArgs(trailingOnly = TRUE)[1]
# testthat skips snapshot tests on CRAN, which is what it assumes unless told otherwise.
Sys.setenv(NOT_CRAN = "true")
results <- testthat::test_dir(
  "tests/testthat",
  package = "morva", load_package = "installed",
  reporter = testthat::ProgressReporter$new(show_praise = FALSE),
  stop_on_failure = FALSE, stop_on_warning = FALSE
)
df <- as.data.frame(results)
bad <- df$failed > 0 | df$error
skipped <- !bad & df$skipped
cat(sprintf("R tests: %d passed, %d failed, %d skipped\n", sum(!bad & !skipped), sum(bad), sum(skipped)))
writeLines(sprintf("%d %d", sum(!bad & !skipped), sum(bad)), out)
