# The latent-Gaussian null for series with few distinct values (binary, ordinal, counts).
#
# IAAFT surrogates keep the linear autocorrelation of a coarse series' codes, but a Gaussian process
# seen through a step function, which is what the null "a linear Gaussian process through a
# monotone transform" is on such data, has a different joint law at every lag, so the IAAFT null
# rejects far too often there. Latent-Gaussian surrogates are such processes: a stationary Gaussian
# series whose image under the data's own step function (thresholds at the data's cumulative level
# frequencies) has the data's autocorrelation lag by lag, mapped onto the data's values by rank
# (src/surrogates/latent_gaussian.h). bench/studies/latent-null.R measures both nulls.

# Series with fewer distinct values than this get latent-Gaussian surrogates by default; the
# choice and the rates behind it are in ?xi_acf, section 'Series with few distinct values'.
latent_levels_limit <- 10

distinct_counts <- function(v) {
  apply(as.matrix(v), 2, function(column) length(unique(column)))
}

# Whether each series (column of v) is coarse enough for the latent null to be its default.
coarse_series <- function(v) {
  distinct_counts(v) < latent_levels_limit
}

# The null of xi_acf(): the one asked for, or by default (NULL) the latent null for a coarse series
# and IAAFT surrogates otherwise.
serial_null <- function(null, v) {
  if (is.null(null)) {
    return(if (coarse_series(v)) "latent" else "surrogates")
  }
  match.arg(null, c("surrogates", "latent", "residuals"))
}

# The null of the cross analyses, and which series get latent-Gaussian surrogates: all under
# "latent", the coarse ones by default (NULL, reported as "independent"), none otherwise.
cross_null <- function(null, M) {
  if (is.null(null)) {
    return(list(null = "independent", latent = unname(coarse_series(M))))
  }
  null <- match.arg(null, c("independent", "latent", "shared_phases"))
  list(null = null, latent = rep(null == "latent", ncol(as.matrix(M))))
}

# What the native analysis is told: one null, or one per series.
native_null_kind <- function(null, latent) {
  if (null %in% c("independent", "latent")) ifelse(latent, "latent", "independent") else null
}
