# Runs `expr` with R's vector heap capped at `extra_mb` above what it holds now, so that R refuses
# a large allocation at once instead of making it.
with_vector_cap <- function(extra_mb, expr) {
  old <- mem.maxVSize()
  on.exit(mem.maxVSize(old))
  mem.maxVSize(gc()[2, 4] + extra_mb)
  expr
}

test_that("a series of more than 2^31 - 1 values is refused before its values are read", {
  # ALTREP sequences cost no memory until their values are read; the cap turns reading them into
  # an error instead of gigabytes.
  long <- 1:2^31
  longer <- 1:3e9
  wide <- longer
  dim(wide) <- c(50000L, 60000L)
  ok <- c(0.3, -1.2, 2.5, 0.8, -0.1, 1.7)
  refusal <- function(name, n) {
    sprintf("C++ Error: '%s' must not have more than 2147483647 values (it has %s).", name,
            format(n, scientific = FALSE))
  }
  cases <- list(
    list("xi_coefficient_export", list(long, ok), refusal("x", 2^31)),
    list("xi_coefficient_export", list(ok, longer), refusal("y", 3e9)),
    list("surrogate_iaaft_cpp", list(long, 1L, 1L), refusal("x", 2^31)),
    list("compute_xi_acf_maxstat_cpp", list(longer, 1L, 1L, 1L), refusal("x", 3e9)),
    list("compute_xi_ccf_maxstat_cpp", list(ok, long, 1L, 1L, 1L, TRUE), refusal("y", 2^31)),
    list("compute_xi_ccf_maxstat_cpp", list(long, ok, 1L, 1L, 1L, TRUE), refusal("x", 2^31)),
    list("compute_xi_matrix_maxstat_cpp", list(wide, 1L, 1L, 1L), refusal("X", 3e9))
  )
  with_vector_cap(1024, for (case in cases) {
    got <- run_from_seed(1, routine_call(case[[1]], case[[2]]))
    expect_identical(class(got$value), c("Rcpp::exception", "C++Error", "error", "condition"))
    expect_identical(conditionMessage(got$value), case[[3]])
    expect_identical(got$seed, seed_after(1, 0))
  })
})

test_that("the exported functions refuse a series of more than 2^31 - 1 values by its length", {
  huge <- 1:3e9
  refusal <- "^`%s` has 3000000000 values; a series may have at most 2147483647$"
  cases <- list(
    list(quote(xi_cor(huge, huge)), "x"),
    list(quote(xi_cor(c(1, 2), huge)), "y"),
    list(quote(xi_test(huge, huge)), "x"),
    list(quote(xi_acf(huge)), "x"),
    list(quote(xi_ccf(c(1, 2), huge)), "y"),
    list(quote(iaaft(huge)), "x")
  )
  with_vector_cap(1024, expect_refused_before_drawing(lapply(cases, function(case) {
    list(case[[1]], sprintf(refusal, case[[2]]))
  })))
})

# Each case runs in a fresh R whose address space is limited to 4 GB (3.8 Gb), so that the results
# of 17 GB and more below are refused on any machine, and whose vector heap is capped at 16 MB, so
# that R cannot allocate results of 2 million values that the core has computed. Returns, per case,
# the class and message of what ended the call and the random stream it left.
in_limited_r <- function(cases) {
  skip_on_os("windows")
  files <- c(cases = tempfile(fileext = ".rds"), out = tempfile(fileext = ".rds"))
  on.exit(unlink(files))
  saveRDS(cases, files[["cases"]])
  script <- sprintf(
    "library(morva)
     cases <- readRDS('%s')
     saveRDS(lapply(cases, function(case) {
       set.seed(4)
       value <- tryCatch(do.call(.Call, c(list(paste0('_morva_', case[[1]])), case[[2]],
                                          list(PACKAGE = 'morva'))), error = function(e) e)
       list(class = class(value), seed = .Random.seed,
            message = if (inherits(value, 'condition')) conditionMessage(value))
     }), '%s')",
    files[["cases"]], files[["out"]]
  )
  rscript <- shQuote(file.path(R.home("bin"), "Rscript"))
  status <- system2("sh", c("-c", shQuote(paste("ulimit -v 4000000 &&", rscript, "-e",
                                                shQuote(script)))),
                    env = c(paste0("R_LIBS=", paste(.libPaths(), collapse = ":")),
                            "R_VSIZE=4M", "R_MAX_VSIZE=16M", "OPENBLAS_NUM_THREADS=1"),
                    stdout = FALSE, stderr = FALSE)
  expect_identical(status, 0L)
  readRDS(files[["out"]])
}

test_that("a result too large for memory ends in an error, never a crash", {
  heavy <- sin(1:20000) # 100 surrogates of it are 2 million values
  ties <- matrix(c(1, 2, 2), 3, 1600) # 1600^2 lag-0 values, one draw each
  big <- .Machine$integer.max
  refused <- "C++ Error: cannot allocate the results: they need %s Gb of memory, more than the 3.8 Gb this process can have."
  cases <- list(
    # beyond the address space: refused before anything is allocated or drawn
    list("surrogate_iaaft_cpp", list(rnorm(100), 40000000L, 0L), "59.6"),
    list("compute_xi_acf_maxstat_cpp", list(c(1, 2, 3, 4, 5), 3L, 1000000000L, 0L), "59.6"),
    list("compute_xi_acf_maxstat_cpp", list(as.double(1:10), 2L, 1000000000L, 10L), "44.7"),
    list("compute_xi_ccf_maxstat_cpp", list(c(1, 2, 3), c(3, 1, 2), 0L, big, 0L, TRUE), "64.0"),
    list("compute_xi_matrix_maxstat_cpp", list(matrix(rnorm(3 * 40000), 3), 1L, 0L, 0L), "47.7"),
    # beyond R's heap: computed, then refused by R with its own error, after every draw
    list("surrogate_iaaft_cpp", list(heavy, 100L, 0L), NA),
    list("compute_xi_matrix_maxstat_cpp", list(ties, 0L, 0L, 0L), NA)
  )
  got <- in_limited_r(cases)
  for (i in seq_along(cases)) {
    case <- cases[[i]]
    label <- paste(case[[1]], "needing", case[[3]])
    expect_identical(tail(got[[i]]$class, 2), c("error", "condition"), label = label)
    if (!is.na(case[[3]])) {
      expect_identical(got[[i]]$class[[1]], "Rcpp::exception", label = label)
      expect_identical(got[[i]]$message, sprintf(refused, case[[3]]), label = label)
      expect_identical(got[[i]]$seed, seed_after(4, 0), label = label)
    } else {
      expect_identical(got[[i]]$class[[1]], "simpleError", label = label)
      expect_match(got[[i]]$message, "vector memory|cannot allocate", label = label)
      expect_identical(got[[i]]$seed, run_from_seed(4, routine_call(case[[1]], case[[2]]))$seed,
                       label = label)
    }
  }
})
