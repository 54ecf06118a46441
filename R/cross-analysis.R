# What the two cross analyses, xi_ccf() and xi_matrix(), share: the families
# of their global test, and the thresholds drawn and printed.
#
# Their statistics fall into families by lag group (lag 0, simultaneous dependence; lags 1 and
# more, lead-lag dependence, whose null distributions differ, so that pooling them would let the
# usually larger lag-0 values mask the others) and by family of statistic (values, magnitudes).
# Each family is tested against the surrogates' family maxima, and all are combined into one
# global test (R/global-test.R).

lag_groups <- c("lag0", "lagged")

# The global test of a cross analysis. xi: an array of statistics whose last dimension is the
# family (values, magnitudes); lag: an array of the same shape with each statistic's lag; tested:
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
  threshold <- matrix(NA_real_, 2, length(fams), dimnames = list(lag_groups, fams))
  threshold[cbind(keys$group, keys$family)] <- result$threshold
  null_max <- aperm(maxima, c(3, 1, 2))
  dimnames(null_max) <- list(NULL, lag_groups[seq_len(dim(maxima)[1])], fams)
  list(p_global = result$p_global, p_family = p_family, p_adjusted = p_adjusted,
       significant = significant,
       threshold = threshold, null_max = null_max)
}

# The lines of a lag panel of one lead direction and family: the pointwise thresholds (when there
# are any) and the thresholds of the global test over lag 0 and over the later lags.
cross_threshold_lines <- function(lag, threshold, family, pointwise = NULL) {
  max_lag <- max(lag)
  at <- function(group) {
    if (group %in% rownames(threshold) && family %in% colnames(threshold)) {
      threshold[[group, family]]
    }
  }
  c(
    if (!is.null(pointwise)) list(list(kind = "pointwise", x = lag, y = pointwise)),
    list(list(kind = "global", from = 0, to = 0, y = at("lag0"))),
    if (max_lag >= 1) list(list(kind = "global", from = 1, to = max_lag, y = at("lagged")))
  )
}

cross_threshold_text <- function(threshold) {
  parts <- vapply(colnames(threshold), function(f) {
    sprintf("%s: lag 0 %s, lags 1+ %s", f, fmt_threshold(threshold[["lag0", f]]),
            fmt_threshold(threshold[["lagged", f]]))
  }, "")
  paste0("Thresholds of the global test, ", paste(parts, collapse = "; "))
}
