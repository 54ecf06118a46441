ccf_routine <- function(x, y, max_lag, n_surr, max_iter, bidirectional) {
  .Call("_morva_compute_xi_ccf_maxstat_cpp", x, y, max_lag, n_surr, max_iter, bidirectional,
        PACKAGE = "morva")
}

# The empirical stage from xi of every lag pair, lag by lag, x leading before y leading. The
# surrogate stage needs multivariate surrogates, which R cannot reach: the C++ tests compare it.
ccf_empirical <- function(x, y, max_lag, bidirectional) {
  n <- length(x)
  x_leads <- y_leads <- numeric()
  for (lag in seq_len(max_lag + 1) - 1) {
    x_leads[lag + 1] <- xi_routine(x[1:(n - lag)], y[(1 + lag):n])
    if (bidirectional) y_leads[lag + 1] <- xi_routine(y[1:(n - lag)], x[(1 + lag):n])
  }
  list(xi_emp_x_leads = matrix(x_leads, ncol = 1), xi_emp_y_leads = matrix(y_leads, ncol = 1))
}

test_that("the empirical ccf is xi of the lag pairs, value and draws, on tie-heavy series", {
  set.seed(20261218)
  for (i in 1:40) {
    n <- sample(c(2:12, 60), 1)
    x <- tie_heavy(n)
    y <- if (i %% 5 == 0) x else tie_heavy(n)
    x[!is.finite(x)] <- 2
    y[!is.finite(y)] <- -3
    max_lag <- sample(-1:min(n - 2, 5), 1)
    bidirectional <- i %% 2 == 0
    seed <- sample.int(1e6, 1)
    got <- run_from_seed(seed, ccf_routine(x, y, max_lag, 0L, 10L, bidirectional))
    want <- run_from_seed(seed, ccf_empirical(x, y, max_lag, bidirectional))
    expect_identical(got$value[1:2], want$value)
    expect_identical(got$value[3:4], list(max_dist_lag0 = matrix(0, 0, 1),
                                          max_dist_lagged = matrix(0, 0, 1)))
    expect_identical(got$seed, want$seed)
  }
})

test_that("x equal to y at n = max_lag + 2: equal directions, a last lag of 0, lag-0 xi of 0.5", {
  x <- c(0.3, 1.7, -0.4, 2.2, 0.9)
  got <- run_from_seed(2, ccf_routine(x, x, 3L, 4L, 20L, TRUE))
  out <- got$value
  expect_named(out, c("xi_emp_x_leads", "xi_emp_y_leads", "max_dist_lag0", "max_dist_lagged"))
  expect_identical(out$xi_emp_x_leads, out$xi_emp_y_leads)
  expect_identical(dim(out$xi_emp_x_leads), c(4L, 1L))
  expect_identical(out$xi_emp_x_leads[c(1, 4)], c(0.5, 0)) # 1 - 3 / (n + 1); two values
  # Equal columns stay equal in every surrogate: its lag-0 statistic is xi of a column with itself.
  expect_identical(out$max_dist_lag0, matrix(0.5, 4, 1))
  expect_identical(dim(out$max_dist_lagged), c(4L, 1L))
  expect_identical(got$seed, seed_after(2, 4 * 2))
})

test_that("shapes and draws at the edges of max_lag, n_surr and direction", {
  x <- c(0.3, -1.2, 2.5, 0.8, -0.1, 1.7, 0.05)
  y <- c(1.1, 0.4, -0.7, 2.9, 0.2, -1.5, 0.6)
  cases <- list(
    list(max_lag = 2L, n_surr = 3L, bidirectional = FALSE, emp = 3L),
    list(max_lag = 0L, n_surr = 3L, bidirectional = TRUE, emp = 1L),
    list(max_lag = -1L, n_surr = 3L, bidirectional = TRUE, emp = 0L),
    list(max_lag = 2L, n_surr = 0L, bidirectional = TRUE, emp = 3L)
  )
  for (case in cases) {
    got <- run_from_seed(5, ccf_routine(x, y, case$max_lag, case$n_surr, 10L, case$bidirectional))
    out <- got$value
    expect_identical(dim(out$xi_emp_x_leads), c(case$emp, 1L))
    expect_identical(dim(out$xi_emp_y_leads), c(if (case$bidirectional) case$emp else 0L, 1L))
    expect_identical(dim(out$max_dist_lag0), c(case$n_surr, 1L))
    expect_identical(dim(out$max_dist_lagged), c(case$n_surr, 1L))
    if (case$max_lag < 1) expect_true(all(out$max_dist_lagged == -1))
    expect_true(all(out$max_dist_lag0 > -1))
    expect_identical(got$seed, seed_after(5, case$n_surr * 3)) # floor((n - 1) / 2) per surrogate
  }
  out <- ccf_routine(x, y, 0L, 0L, 10L, TRUE)
  expect_identical(c(out$xi_emp_x_leads, out$xi_emp_y_leads), c(xi_routine(x, y), xi_routine(y, x)))
})

test_that("the same seed gives the same lists, and a logical NA asks for both directions", {
  x <- c(1, 3, 3, 2, 5, 1, 4, 4, 2, 6)
  y <- c(2, 2, 1, 5, 3, 3, 6, 1, 4, 2)
  first <- run_from_seed(13, ccf_routine(x, y, 3L, 5L, 30L, TRUE))
  expect_identical(run_from_seed(13, ccf_routine(x, y, 3L, 5L, 30L, TRUE)), first)
  expect_identical(run_from_seed(13, ccf_routine(x, y, 3L, 5L, 30L, NA)), first)
  expect_false(identical(run_from_seed(13, ccf_routine(x, y, 3L, 5L, 30L, FALSE)), first))
})

test_that("ccf failures carry their class and message and keep the draws made before them", {
  ties <- c(1, 1, 2, 2, 3)
  longer_y <- c(2, 2, 1, 1, 3, 7)
  cases <- list(
    list(args = list(1:4, 4:1, 3L, 2L, 5L, TRUE), class = "Rcpp::exception", draws = 0,
         message = "C++ Error: Time series length is too short."),
    list(args = list(1:4, 4:1, -2L, 2L, 5L, TRUE), class = "Rcpp::exception", draws = 0,
         message = "C++ Error: 'max_lag' must be between -1 and 2147483646."),
    list(args = list(1:4, 4:1, .Machine$integer.max, 2L, 5L, TRUE), class = "Rcpp::exception",
         draws = 0, message = "C++ Error: 'max_lag' must be between -1 and 2147483646."),
    list(args = list(1:4, 4:1, 1L, -1L, 5L, TRUE), class = "Rcpp::exception", draws = 0,
         message = "C++ Error: 'n_surr' must not be negative."),
    list(args = list(c("a", "b"), 1:2, 0L, 1L, 5L, TRUE), class = "Rcpp::not_compatible",
         draws = 0,
         message = "Not compatible with requested type: [type=character; target=double]."),
    list(args = list(1:5, c(1, 2, NA, 4, 5), 1L, 2L, 5L, TRUE), class = "std::logic_error",
         draws = 0, message = "sort_index(): detected NaN"),
    # xi(x, y) at lag 0 ranks the ties of y (two pairs: two draws) before ordering x
    list(args = list(c(NaN, 2, 3, 4, 5), ties, 1L, 2L, 5L, TRUE), class = "std::logic_error",
         draws = 2, message = "sort_index(): detected NaN"),
    list(args = list(1:5, ties[1:4], 1L, 2L, 5L, TRUE), class = "std::out_of_range", draws = 0,
         message = "Col::subvec(): indices out of bounds or incorrectly used"),
    # the empirical stage runs on y's first five values, then the pair cannot be built
    list(args = list(ties, longer_y, 1L, 2L, 5L, TRUE), class = "std::logic_error",
         after = run_from_seed(7, ccf_empirical(ties, longer_y[1:5], 1L, TRUE))$seed,
         message = "copy into submatrix: incompatible matrix dimensions: 5x1 and 6x1")
  )
  expect_failures(ccf_routine, cases, seed = 7)
})
