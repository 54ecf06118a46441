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
# choice and the rates behind it are in vignette("morva"), section 'Series with few distinct
# values'.
latent_levels_limit <- 10

# The most distinct values a series may have under the latent null when it is asked for: the
# inversion of its autocorrelation grows with the square of the number of levels and the square
# root of the series' length (measured on one core, bench/speed/latent-interrupts.R: at 500 levels
# 3 to 5 s for 2000 values and 8 to 16 s for 20000; at 2000 levels, minutes). It answers interrupts
# and time limits throughout.
latent_levels_most <- 500

# Refuses the latent null asked for on a series (column of v) with too many distinct values.
check_latent_levels <- function(v, call) {
  levels <- distinct_counts(v)
  if (any(levels > latent_levels_most)) {
    fail(call, sprintf(paste0("null = \"latent\" takes series of at most %d distinct values (its ",
                              "set-up grows with the square of their number), not %d"),
                       latent_levels_most, max(levels)))
  }
}

# The distinct present values of each series (column of v).
distinct_counts <- function(v) {
  # distinct_count_cpp(x) is length(unique(x)), in a native sort.
  apply(as.matrix(v), 2, function(column) as.integer(distinct_count_cpp(column[!is.na(column)])))
}

# Whether each series (column of v) is coarse enough for the latent null to be its default.
coarse_series <- function(v) {
  distinct_counts(v) < latent_levels_limit
}
