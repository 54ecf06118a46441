# What the two cross analyses, xi_ccf() and xi_matrix(), share: the families of their global
# test.
#
# Their statistics fall into families by lag group (lag 0, simultaneous dependence; lags 1 and
# more, lead-lag dependence, whose null distributions differ, so that pooling them would let the
# usually larger lag-0 values mask the others) and by family of statistic (values, magnitudes).
# Each family is tested against the surrogates' family maxima, and all are combined into one
# global test (R/global-test.R).

lag_groups <- c("lag0", "lagged")

# The global test of a cross analysis. xi: an array of statistics whose last dimension is the
# family of the test (a family of statistic at one neighbour count); lag: an array of the same shape with each statistic's lag; tested:
# a logical array of the same shape, FALSE where a statistic is not tested (the matrix diagonal);
# maxima: the native groups x families x n_surr surrogate maxima.
cross_tests <- function(xi, lag, tested, maxima, alpha) {
  fams <- dimnames(xi)[[length(dim(xi))]]
  fam <- slice.index(xi, length(dim(xi)))
  group <- ifelse(lag == 0, 1L, 2L)
  present <- sort(unique(group[tested]))
  keys <- expand.grid(group = present, family = seq_along(fams))
  members <- lapply(seq_len(nrow(keys)), function(i) {
    which(tested & group == keys$group[i] & fam == keys$family[i])
  })
  result <- test_families(lapply(members, function(m) xi[m]),
                          lapply(seq_len(nrow(keys)), function(i) {
                            maxima[keys$group[i], keys$family[i], ]
                          }), alpha)
  p_family <- array(NA_real_, dim(xi), dimnames(xi))
  p_adjusted <- p_family
  significant <- array(FALSE, dim(xi), dimnames(xi))
  for (i in seq_along(members)) {
    p_family[members[[i]]] <- result$p_family[[i]]
    p_adjusted[members[[i]]] <- result$p_adjusted[[i]]
    significant[members[[i]]] <- result$significant[[i]]
  }
  null_max <- aperm(maxima, c(3, 1, 2))
  dimnames(null_max) <- list(NULL, lag_groups[seq_len(dim(maxima)[1])], fams)
  list(p_global = result$p_global, p_family = p_family, p_adjusted = p_adjusted,
       significant = significant, null_max = null_max)
}

# The global test of a cross analysis over every family and neighbour count tested. stats: the
# statistics, an array whose last two dimensions are the neighbour count (s$scales) and the family;
# lag, tested: arrays of the shape of one count and family's statistics; maxima: the native groups x
# counts x families x n_surr surrogate maxima. Returns the global p-value and, per family, each
# statistic's smallest p-value in the global test and whether it is declared, the table of the
# tests and the surrogate maxima of every test.
cross_scale_tests <- function(stats, lag, tested, maxima, s) {
  tests <- tested_statistics(s)
  fams <- unique(tests$family)
  d <- dim(stats)
  cell_dims <- d[seq_len(length(d) - 2)]
  cell_names <- dimnames(stats)[seq_len(length(d) - 2)]
  columns <- (match(tests$family, families) - 1L) * length(s$scales) + tests$scale
  flat <- matrix(stats, nrow = prod(cell_dims))[, columns, drop = FALSE]
  xi <- array(flat, c(cell_dims, nrow(tests)), dimnames = c(cell_names, list(tests$name)))
  flat_maxima <- array(maxima, c(dim(maxima)[1], prod(dim(maxima)[2:3]), dim(maxima)[4]))
  result <- cross_tests(xi, array(lag, dim(xi)), array(tested, dim(xi)),
                        flat_maxima[, columns, , drop = FALSE], s$alpha)
  by_test <- function(a) {
    lapply(seq_len(nrow(tests)), function(t) matrix(a, ncol = nrow(tests))[, t])
  }
  per_family <- function(parts) {
    array(unlist(parts[fams]), c(cell_dims, length(fams)), dimnames = c(cell_names,
                                                                          list(family = fams)))
  }
  p_adjusted <- per_family(by_family(by_test(result$p_adjusted), tests, pmin))
  statistics_of <- by_test(xi)
  keep <- as.vector(tested)
  list(
    p_global = result$p_global,
    p_adjusted = p_adjusted,
    significant = !is.na(p_adjusted) & p_adjusted <= s$alpha,
    tests = test_table(tests, lapply(statistics_of, `[`, keep),
                       list(p_family = lapply(by_test(result$p_family), `[`, keep),
                            p_adjusted = lapply(by_test(result$p_adjusted), `[`, keep),
                            significant = lapply(by_test(result$significant), `[`, keep)),
                       NULL),
    null_max = result$null_max
  )
}
