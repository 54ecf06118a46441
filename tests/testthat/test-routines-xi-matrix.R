matrix_routine <- function(X, max_lag, n_surr, max_iter) {
  .Call("_morva_compute_xi_matrix_maxstat_cpp", X, max_lag, n_surr, max_iter, PACKAGE = "morva")
}

# The empirical cube from xi of every lag pair of columns, column i outermost and lag innermost.
# The surrogate stage needs multivariate surrogates, which R cannot reach: the C++ tests compare it.
matrix_empirical <- function(X, max_lag) {
  n <- nrow(X)
  k <- ncol(X)
  cube <- array(0, c(k, k, max_lag + 1))
  for (i in seq_len(k)) for (j in seq_len(k)) for (lag in seq_len(max_lag + 1) - 1) {
    cube[i, j, lag + 1] <- xi_routine(X[1:(n - lag), i], X[(1 + lag):n, j])
  }
  cube
}

test_that("the empirical cube is xi of the column lag pairs, value and draws, on tie-heavy data", {
  set.seed(20261219)
  for (i in 1:30) {
    n <- sample(c(2:10, 40), 1)
    k <- sample(1:4, 1)
    X <- matrix(tie_heavy(n * k), n, k)
    X[!is.finite(X)] <- 2
    max_lag <- sample(-1:min(n - 2, 4), 1)
    seed <- sample.int(1e6, 1)
    got <- run_from_seed(seed, matrix_routine(X, max_lag, 0L, 10L))
    want <- run_from_seed(seed, matrix_empirical(X, max_lag))
    expect_identical(got$value$xi_emp, want$value)
    expect_identical(got$value[2:3], list(max_dist_lag0 = matrix(0, 0, 1),
                                          max_dist_lagged = matrix(0, 0, 1)))
    expect_identical(got$seed, want$seed)
  }
})

test_that("one column: itself at lag 0, its serial xi after, maxima of -1 over no pairs", {
  x <- c(2, 7, 1, 8, 3)
  got <- run_from_seed(3, matrix_routine(matrix(x), 3L, 4L, 20L))
  out <- got$value
  expect_named(out, c("xi_emp", "max_dist_lag0", "max_dist_lagged"))
  # 1 - 3 / (n + 1) at lag 0; at lag 1 the ranks (4, 3, 1, 2) in lead order differ by 1 + 2 + 1;
  # two values at lag 3
  lag1 <- 1 - (4 * 3) / (4 * 4 - 1)
  expect_identical(out$xi_emp, array(c(0.5, lag1, xi_routine(x[1:3], x[3:5]), 0), c(1, 1, 4)))
  expect_identical(out$max_dist_lag0, matrix(-1, 4, 1))
  expect_identical(out$max_dist_lagged, matrix(-1, 4, 1))
  expect_identical(got$seed, seed_after(3, 4 * 2)) # the surrogates are drawn all the same
})

test_that("shapes, maxima and draws at the edges of max_lag and n_surr", {
  X <- cbind(c(0.3, -1.2, 2.5, 0.8, -0.1, 1.7), c(1.1, 0.4, -0.7, 2.9, 0.2, -1.5))
  X <- cbind(X, X[, 1])
  cases <- list(
    list(max_lag = 4L, n_surr = 3L), # T = max_lag + 2: the last slice compares two values
    list(max_lag = 0L, n_surr = 3L),
    list(max_lag = -1L, n_surr = 3L),
    list(max_lag = 2L, n_surr = 0L)
  )
  for (case in cases) {
    got <- run_from_seed(9, matrix_routine(X, case$max_lag, case$n_surr, 10L))
    out <- got$value
    expect_identical(dim(out$xi_emp), c(3L, 3L, case$max_lag + 1L))
    expect_identical(dim(out$max_dist_lag0), c(case$n_surr, 1L))
    expect_identical(dim(out$max_dist_lagged), c(case$n_surr, 1L))
    # columns 1 and 3 are equal in every surrogate: the largest lag-0 xi is a column with itself
    expect_true(all(out$max_dist_lag0 == 1 - 3 / 7))
    if (case$max_lag < 1) expect_true(all(out$max_dist_lagged == -1))
    if (case$max_lag == 4) expect_true(all(out$xi_emp[, , 5] == 0))
    expect_identical(got$seed, seed_after(9, case$n_surr * 2))
  }
})

test_that("the same seed gives the same lists, for an integer matrix as for its doubles", {
  X <- matrix(c(1L, 3L, 3L, 2L, 5L, 1L, 4L, 4L, 2L, 6L, 2L, 2L, 1L, 5L, 3L, 3L, 6L, 1L), 9, 2)
  first <- run_from_seed(17, matrix_routine(X, 2L, 4L, 30L))
  expect_identical(run_from_seed(17, matrix_routine(X + 0, 2L, 4L, 30L)), first)
  expect_false(identical(run_from_seed(18, matrix_routine(X, 2L, 4L, 30L))$value, first$value))
})

test_that("matrix failures carry their class and message and keep the draws made before them", {
  X <- matrix(c(1, 1, 2, 3, 4, 2, 2, 5, NaN, 1, 3, 3, 3, 1, 2), 5, 3)
  cases <- list(
    list(args = list(matrix(1:8, 4), 3L, 2L, 5L), class = "Rcpp::exception", draws = 0,
         message = "C++ Error: Time series length is too short."),
    list(args = list(matrix(1:8, 4), -2L, 2L, 5L), class = "Rcpp::exception", draws = 0,
         message = "C++ Error: 'max_lag' must be between -1 and 2147483646."),
    list(args = list(matrix(1:8, 4), .Machine$integer.max, 2L, 5L), class = "Rcpp::exception",
         draws = 0, message = "C++ Error: 'max_lag' must be between -1 and 2147483646."),
    list(args = list(matrix(1:8, 4), 1L, -1L, 5L), class = "Rcpp::exception", draws = 0,
         message = "C++ Error: 'n_surr' must not be negative."),
    list(args = list(1:8, 1L, 2L, 5L), class = "Rcpp::not_a_matrix", draws = 0,
         message = "Not a matrix."),
    list(args = list(data.frame(a = 1:4, b = 4:1), 1L, 2L, 5L), class = "Rcpp::not_compatible",
         draws = 0, message = "Not compatible with requested type: [type=list; target=double]."),
    # (65537 columns)^2 cells in a slice: refused when the cube is created, before any xi
    list(args = list(matrix(rnorm(2 * 65537), 2), 0L, 2L, 5L), class = "std::logic_error",
         draws = 0,
         message = "Cube::init(): requested size is too large; suggest to enable ARMA_64BIT_WORD"),
    # column 1 with itself ranks its one tie at lag 0 (and none at lag 1); then ranking column 2
    # at lag 0 meets its NaN
    list(args = list(X, 1L, 2L, 5L), class = "std::logic_error", draws = 1,
         message = "sort_index(): detected NaN")
  )
  expect_failures(matrix_routine, cases, seed = 7)
})

test_that("the five routines are registered first, in table order, with their argument counts", {
  routines <- getDLLRegisteredRoutines("morva")$.Call
  counts <- vapply(routines, function(r) r$numParameters, 0L)
  expect_identical(
    counts[1:5],
    c(`_morva_surrogate_iaaft_cpp` = 3L, `_morva_compute_xi_acf_maxstat_cpp` = 4L,
      `_morva_compute_xi_ccf_maxstat_cpp` = 6L, `_morva_compute_xi_matrix_maxstat_cpp` = 4L,
      `_morva_xi_coefficient_export` = 2L)
  )
  expect_true(all(c("_morva_xi_statistic_cpp", "_morva_lagged_analysis_cpp") %in%
                    names(counts)[-(1:5)]))
})

test_that("the routine reads no option: any morva.threads, a bad one too, gives the same result", {
  set.seed(20261216)
  X <- matrix(rnorm(80 * 3), 80, 3)
  tied <- X
  tied[1:2, 2] <- 0.5
  with_threads_option <- function(threads, data) {
    old <- options(morva.threads = threads)
    on.exit(options(old))
    run_from_seed(77, matrix_routine(data, 2L, 9L, 20L))
  }
  for (data in list(X, tied)) {
    unset <- with_threads_option(NULL, data)
    expect_false(inherits(unset$value, "error"))
    for (option in list(1L, 2, 0, 1.5, "2", c(1, 2), NA_integer_, 1e6)) {
      expect_identical(with_threads_option(option, data), unset, label = deparse(option))
    }
  }
})
