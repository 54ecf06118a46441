# options(morva.max_memory) is compared with an estimate of all that a call takes at its peak,
# made in R before anything is drawn: what it keeps of every surrogate with its copies, every
# thread's scratch, the draws, the data's copies. The peak over R's baseline of each call below was
# measured (as in bench/speed/memory-estimate.R) at 0.5 to 1.5 times its estimate, so a call of
# peak P (MiB, in its comment) is refused at a limit under P / 1.5 and accepted at one above 2 P.

with_limit <- function(bytes, threads, expr) {
  old <- options(morva.max_memory = bytes, morva.threads = threads)
  on.exit(options(old))
  expr
}

test_that("a call is refused under its peak memory, before any draw, and accepted over twice it", {
  set.seed(1)
  short <- rnorm(2000)
  long <- rnorm(2e5)
  x <- rnorm(1e5)
  y <- rnorm(1e5)
  wide <- matrix(rnorm(2e5), 2e4, 10)
  tiny <- rnorm(10)
  refused <- "would need [0-9.]+ MiB of memory \\(more than options\\(morva.max_memory\\) allows"
  cases <- list(
    # 424: the statistics of many surrogates, copied on their way into R
    list(quote(with_limit(1e8, 1, xi_acf(short, n_surr = 20000, max_lag = 100, max_iter = 1))),
         refused),
    # 102: the scratch of two threads on a long series
    list(quote(with_limit(7e7, 2, xi_acf(long, n_surr = 2, max_lag = 5, max_iter = 1))), refused),
    # 59
    list(quote(with_limit(4e7, 1, xi_ccf(x, y, n_surr = 2, max_lag = 2, max_iter = 1))), refused),
    # 56: ten long series
    list(quote(with_limit(3.7e7, 1, xi_matrix(wide, n_surr = 2, max_lag = 2, max_iter = 1))),
         refused),
    # 288: a million short surrogates and their names
    list(quote(with_limit(2e8, 1, iaaft(tiny, n_surr = 1e6, max_iter = 0))), refused),
    # 33: two long surrogates and the workspace they are refined in
    list(quote(with_limit(2.3e7, 1, iaaft(long, n_surr = 2, max_iter = 1))), refused)
  )
  expect_refused_before_drawing(cases)
  # 64, 59 and 33
  expect_s3_class(with_limit(1.34e8, 1, xi_acf(long, n_surr = 2, max_lag = 5, max_iter = 0)),
                  "xi_acf")
  expect_s3_class(with_limit(1.24e8, 1, xi_ccf(x, y, n_surr = 2, max_lag = 2, max_iter = 0)),
                  "xi_ccf")
  expect_identical(dim(with_limit(6.9e7, 1, iaaft(long, n_surr = 2, max_iter = 1))),
                   c(2e5L, 2L))
})
