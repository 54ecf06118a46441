# The native lagged analysis of the R face against a plain composition, and its threads.

no_windows <- matrix(integer(), 0, 4)

native_analysis <- function(X, empirical, surrogate, groups, keep, magnitudes, ties, neighbours,
                            null, n_surr, max_iter, threads = 1L) {
  zero_based <- function(items) {
    m <- cbind(items[, 1:3, drop = FALSE] - c(1L, 1L, 0L)[col(items[, 1:3, drop = FALSE])],
               items[, 4])
    storage.mode(m) <- "integer"
    m
  }
  items <- list(empirical = zero_based(empirical), surrogate = zero_based(surrogate),
                groups = groups, keep_every = keep, windows = no_windows,
                window_families = character())
  settings <- list(ties = ties, scales = neighbours,
                   families = c("values", if (magnitudes) "magnitudes"), scores = numeric(),
                   radius = 1, null_kind = null, max_iter = max_iter, rank_share = 0)
  morva:::lagged_analysis_cpp(X, items, settings, n_surr, threads, NULL)
}

random_items <- function(k, n, count) {
  cbind(sample(k, count, TRUE), sample(k, count, TRUE), sample(0:(n - 3), count, TRUE),
        sample(0:1, count, TRUE))
}

test_that("statistics and draws are those of the plain composition, on tied and untied data", {
  set.seed(70)
  cases <- list(
    list(k = 2, n = 30, null = "independent", ties = "chatterjee", neighbours = 3, tied = TRUE),
    list(k = 3, n = 25, null = "independent", ties = "position", neighbours = 2, tied = TRUE),
    list(k = 1, n = 40, null = "permutation", ties = "chatterjee", neighbours = 1, tied = TRUE),
    list(k = 2, n = 33, null = "independent", ties = "chatterjee", neighbours = 5, tied = FALSE),
    list(k = 1, n = 28, null = "permutation", ties = "position", neighbours = 4, tied = FALSE),
    list(k = 3, n = 31, null = "independent", ties = "chatterjee", neighbours = 1, tied = FALSE),
    list(k = 2, n = 50, null = "independent", ties = "chatterjee", neighbours = 40, tied = FALSE),
    list(k = 4, n = 90, null = "independent", ties = "chatterjee", neighbours = 64, tied = FALSE),
    list(k = 4, n = 90, null = "permutation", ties = "chatterjee", neighbours = 70, tied = FALSE)
  )
  for (i in seq_along(cases)) {
    case <- cases[[i]]
    X <- matrix(if (case$tied) sample(c(-1, 0, 0.5, 2), case$n * case$k, TRUE) else
                  stats::rnorm(case$n * case$k), case$n)
    empirical <- random_items(case$k, case$n, 6)
    surrogate <- random_items(case$k, case$n, 4)
    for (magnitudes in c(TRUE, FALSE)) {
      got <- run_from_seed(71, native_analysis(X, empirical, surrogate, 2L, TRUE, magnitudes,
                                               case$ties, case$neighbours, case$null, 3L, 8L))
      want <- run_from_seed(71, lagged_analysis_oracle(X, empirical, surrogate, 3, 8, case$ties,
                                                       case$neighbours, magnitudes, case$null))
      label <- paste("case", i, magnitudes)
      expect_identical(as.vector(got$value$empirical), want$value$empirical, label = label)
      expect_identical(as.vector(got$value$every), want$value$every, label = label)
      expect_identical(got$seed, want$seed, label = label)
      families <- if (magnitudes) 2 else 1
      every <- array(got$value$every, c(nrow(surrogate), families, 3))
      for (g in 1:2) {
        in_group <- surrogate[, 4] == g - 1
        expected <- apply(every[in_group, , , drop = FALSE], c(2, 3), function(v) {
          if (all(is.na(v))) NA_real_ else max(v, na.rm = TRUE)
        })
        expect_identical(got$value$maxima[g, , , drop = FALSE], array(expected, c(1, families, 3)),
                         label = label)
      }
    }
  }
})

test_that("any number of threads gives the same statistics and leaves the same stream", {
  set.seed(72)
  X <- matrix(stats::rnorm(60 * 3), 60)
  empirical <- random_items(3, 60, 5)
  surrogate <- random_items(3, 60, 7)
  for (null in c("independent", "shared_phases", "permutation")) {
    runs <- lapply(1:3, function(threads) {
      run_from_seed(73, native_analysis(X, empirical, surrogate, 2L, TRUE, TRUE, "chatterjee", 5L,
                                        null, 300L, 5L, threads))
    })
    expect_identical(runs[[2]], runs[[1]], label = null)
    expect_identical(runs[[3]], runs[[1]], label = null)
  }
})

test_that("a constant series has NA statistics that never enter a maximum", {
  X <- cbind(stats::rnorm(30), 0)
  items <- cbind(c(1, 1, 1), c(2, 2, 1), c(0, 1, 2), c(0, 0, 1))
  set.seed(74)
  out <- native_analysis(X, items, items, 2L, TRUE, TRUE, "chatterjee", 2L, "independent", 4L, 5L)
  expect_true(all(is.na(out$empirical[1:2, ])))
  expect_false(anyNA(out$empirical[3, ]))
  expect_true(all(is.na(out$maxima[1, , ])))
  expect_false(anyNA(out$maxima[2, , ]))
})

test_that("the native analysis refuses settings that the R code cannot mean, naming them", {
  X <- matrix(c(0.3, -1.2, 2.5, 0.8, -0.1, 1.7, 0.4, -0.6), 4)
  call_with <- function(...) {
    settings <- modifyList(list(ties = "chatterjee", scales = 1L,
                                families = c("values", "magnitudes"), scores = numeric(),
                                radius = 1, null_kind = "independent", max_iter = 10L,
                                rank_share = 0), list(...))
    items <- matrix(c(0L, 1L, 1L, 0L), 1)
    morva:::lagged_analysis_cpp(X, list(empirical = items, surrogate = items, groups = 1L,
                                        keep_every = TRUE, windows = no_windows,
                                        window_families = character()),
                                settings, 2L, 1L, NULL)
  }
  families <- "'families' must name the values, then other families in order"
  cases <- list(
    list(list(families = "magnitudes"), families),
    list(list(families = c("magnitudes", "values")), families),
    list(list(families = c("values", "values")), families),
    list(list(families = c("values", "squares")), families),
    list(list(scales = c(1L, morva:::most_neighbours() + 1L)), "'neighbours' must be strictly"),
    list(list(families = NULL), "the settings have no 'families'"),
    list(list(rank_share = 1), "'rank_tolerance' must be at least 0 and less than 1"),
    list(list(rank_share = NaN), "'rank_tolerance' must be at least 0 and less than 1")
  )
  for (case in cases) {
    set.seed(1)
    expect_error(do.call(call_with, case[[1]]), case[[2]], fixed = TRUE)
    expect_identical(.Random.seed, { set.seed(1); .Random.seed })
  }
  expect_false(inherits(try(call_with(families = "values"), silent = TRUE), "try-error"))
})
