# The scale the surrogates are built on.
#
# IAAFT surrogates keep a series' values and approximately its amplitude spectrum, which makes them
# a faithful null for a Gaussian linear process observed through a monotone transform only when the
# values themselves are near Gaussian: on skewed values the spectrum is distorted by the transform,
# and the surrogates' serial dependence no longer matches the data's, so the test rejects far too
# often on a skewed series that satisfies the null exactly (the rates measured on one are in the
# vignette, section "Surrogate scale").
#
# xi depends on the data only through ranks, and the normal scores are a strictly increasing
# function of the values that maps ties to ties. So a routine given the normal scores computes
# empirical statistics bit-identical to those of the data itself, with the same draws for ties,
# while its surrogates come from the near-Gaussian scale.

# Missing values stay missing; the others are scored by their ranks among the present values.
normal_scores <- function(v) {
  if (anyNA(v)) {
    present <- !is.na(v)
    v[present] <- normal_scores(v[present])
    return(v)
  }
  # average_ranks_cpp(v) is rank(v, ties.method = "average"), in a native sort, without the names.
  scores <- stats::qnorm(average_ranks_cpp(v) / (length(v) + 1))
  names(scores) <- names(v)
  scores
}

# The values handed to a routine: the normal scores of each series, or the series as given.
on_surrogate_scale <- function(v, scale) {
  if (scale == "data") {
    return(v)
  }
  if (is.matrix(v)) {
    out <- apply(v, 2, normal_scores)
    dim(out) <- dim(v)
    dimnames(out) <- dimnames(v)
    return(out)
  }
  normal_scores(v)
}

# The spectrum of a series with an infinite value is undefined, so its own values cannot carry
# surrogates; its normal scores can.
check_finite_for_scale <- function(v, arg, scale, n_surr, call = sys.call(-1)) {
  if (scale == "data" && n_surr > 0 && any(is.infinite(v))) {
    fail(call, "`", arg, "` has infinite values, on which no surrogate can be built; use ",
         "surrogate_scale = \"normal_scores\"")
  }
}

describe_scale <- function(scale) {
  if (scale == "data") "the data's own values" else "normal scores"
}

# IAAFT surrogates keep a series' values, ties included, but not the serial dependence of a
# coarsely discretised series, so their null is only approximate on heavily tied series. The
# rates that justify the criterion are in the vignette, sections "What breaks the null" and
# "Series with few distinct values".
# Series given latent-Gaussian surrogates (skip) are not warned about: that null holds on them.
few_values_limit <- 5

warn_if_heavily_tied <- function(v, arg, n_surr, call = sys.call(-1), skip = FALSE) {
  v <- as.matrix(v)
  tied <- distinct_counts(v) < few_values_limit & !skip
  if (n_surr > 0 && any(tied)) {
    names <- if (ncol(v) > 1) paste0(" (column ", paste(which(tied), collapse = ", "), ")") else ""
    warning(simpleWarning(paste0(
      "`", arg, "`", names, " takes fewer than ", few_values_limit, " distinct values: the ",
      "surrogates keep its values but not the serial dependence of such a coarsely discretised ",
      "series, so the test can reject too often; null = \"latent\" holds there (see ?xi_acf, ",
      "section 'Series with few distinct values')"
    ), call))
  }
}
