# One test per analysis over all its families of statistics.
#
# An analysis computes several families of statistics (the values and their magnitudes; in the
# cross analyses lag 0 and the later lags apart), each tested family-wise against the surrogates'
# family maxima. The families are combined by the smallest of their family p-values, calibrated on
# the surrogates themselves: the data and the B surrogates are pooled, every member gets its family
# p-values against the B others, and the global p-value is the share of members whose smallest
# p-value is at most the data's. Under the null the data is one more exchangeable member of the
# pool, so rejecting when p_global <= alpha has size at most alpha.
#
# Family p-values take only B + 1 values, so several members often share the smallest one (one
# member per family reaches 1 / (B + 1)), which would make the test conservative and, with few
# surrogates and several families, unable to reject at all. Ties are broken by the family maximum
# standardised by the mean and standard deviation of the family's pool: of two members with the
# same smallest p-value, the one whose standardised maximum is larger counts as more extreme.
#
# Each statistic gets an adjusted p-value, (1 + number of surrogates whose most extreme family is
# at least as extreme as the statistic) / (B + 1), and is declared significant when it is at most
# alpha. The global p-value is the smallest adjusted p-value of the data's statistics, so the
# global test rejects exactly when some statistic is declared, and the chance of declaring any
# statistic significant when nothing is there is at most alpha.

# For each member of `pool`, (1 + number of other members >= it) / length(pool); NA members get 1.
pooled_p_values <- function(pool) {
  defined <- !is.na(pool)
  p <- rep(1, length(pool))
  p[defined] <- mc_p_value(pool[defined], pool[defined], length(pool) - 1, among = TRUE)
  p
}

# A family's standardisation: the mean and standard deviation of its pool's defined members.
standardisation <- function(pool) {
  defined <- pool[!is.na(pool)]
  centre <- if (length(defined) > 0) mean(defined) else 0
  spread <- if (length(defined) > 1) stats::sd(defined) else 0
  c(centre = centre, spread = if (is.finite(spread) && spread > 0) spread else 1)
}

standardised <- function(v, scale) {
  z <- (v - scale[["centre"]]) / scale[["spread"]]
  z[is.na(z)] <- -Inf
  z
}

# For statistics with keys (p, z), how many of the reference keys (p_ref, z_ref) are at least as
# extreme: a smaller p, or the same p and a z at least as large.
at_least_as_extreme <- function(p, z, p_ref, z_ref) {
  vapply(seq_along(p), function(i) {
    sum(p_ref < p[i] | (p_ref == p[i] & z_ref >= z[i]))
  }, numeric(1))
}

# observed: one maximum per family (NA where a family has no defined statistic); null: a B x
# families matrix of the surrogates' family maxima. Returns the global p-value, each family's
# standardisation and the surrogates' keys: their smallest family p-value in the pool and the
# largest standardised maximum among the families that reach it.
global_test <- function(observed, null, alpha) {
  null <- matrix(null, ncol = length(observed))
  members <- nrow(null) + 1
  pools <- lapply(seq_along(observed), function(f) c(observed[f], null[, f]))
  scales <- lapply(pools, standardisation)
  family_p <- matrix(vapply(pools, pooled_p_values, numeric(members)), nrow = members)
  family_z <- matrix(vapply(seq_along(pools), function(f) standardised(pools[[f]], scales[[f]]),
                            numeric(members)), nrow = members)
  smallest <- apply(family_p, 1, min)
  largest_z <- vapply(seq_len(members), function(i) {
    max(family_z[i, family_p[i, ] == smallest[i]])
  }, numeric(1))
  surrogates <- list(p = smallest[-1], z = largest_z[-1])
  list(
    p_global = (1 + at_least_as_extreme(smallest[1], largest_z[1], surrogates$p, surrogates$z)) /
      members,
    scales = scales,
    surrogates = surrogates
  )
}

# The surrogate key a statistic's key must be strictly more extreme than to be declared at alpha:
# the (K + 1)-th most extreme, K = floor(alpha * (B + 1)) - 1 being how many may be at least as
# extreme. p = 0 where nothing can be declared, p = Inf where everything is.
critical_key <- function(surrogates, alpha) {
  members <- length(surrogates$p) + 1
  allowed <- floor(alpha * members + 1e-9) - 1
  if (allowed < 0) return(c(p = 0, z = Inf))
  if (allowed >= length(surrogates$p)) return(c(p = Inf, z = -Inf))
  ranked <- order(surrogates$p, -surrogates$z)[allowed + 1]
  c(p = surrogates$p[ranked], z = surrogates$z[ranked])
}

# The family p-value of each statistic against its family's surrogate maxima, as in the pool:
# (1 + number of surrogate maxima >= it) / (B + 1); NA statistics get NA.
family_p_values <- function(statistics, null_max) {
  p <- mc_p_value(statistics, null_max[!is.na(null_max)], length(null_max))
  p[is.na(statistics)] <- NA_real_
  p
}

# The statistic a member of a family must exceed to be declared significant, for plots and prints:
# above the surrogate maxima that leave its p-value below the critical one, or, at the critical
# p-value, above the critical standardised value. NA when no statistic can be declared, or when no
# surrogate has a defined one (a constant series).
global_threshold <- function(null_max, critical, scale) {
  size <- length(null_max) + 1
  sorted <- sort(null_max, decreasing = TRUE, na.last = TRUE)
  # p <= q needs fewer than q * size surrogate maxima at or above the statistic.
  exceeds <- function(q) {
    allowed <- floor(q * size + 1e-9) - 1
    if (allowed < 0) return(Inf)
    if (allowed + 1 > length(sorted) || is.na(sorted[allowed + 1])) return(-Inf)
    sorted[allowed + 1]
  }
  if (critical[["p"]] <= 0 || all(is.na(null_max))) return(NA_real_)
  if (is.infinite(critical[["p"]])) return(-Inf)
  at_critical <- exceeds(critical[["p"]])
  below_critical <- exceeds(critical[["p"]] - 1 / size)
  reach <- scale[["centre"]] + critical[["z"]] * scale[["spread"]]
  max(at_critical, min(below_critical, reach))
}

# The global test of an analysis whose families are given as lists: statistics[[f]] holds family
# f's statistics (any shape), null_max[[f]] its surrogate maxima (one per surrogate). Returns the
# global p-value and, per family, each statistic's family p-value, whether it is declared
# significant, and the family's threshold.
test_families <- function(statistics, null_max, alpha) {
  observed <- vapply(statistics, function(v) {
    if (all(is.na(v))) NA_real_ else max(v, na.rm = TRUE)
  }, numeric(1))
  global <- global_test(observed, do.call(cbind, null_max), alpha)
  members <- length(global$surrogates$p) + 1
  p_family <- Map(function(v, null) {
    p <- v
    p[] <- family_p_values(as.vector(v), null)
    p
  }, statistics, null_max)
  p_adjusted <- Map(function(v, p, scale) {
    adjusted <- p
    defined <- !is.na(p)
    adjusted[defined] <- (1 + at_least_as_extreme(p[defined], standardised(v[defined], scale),
                                                  global$surrogates$p, global$surrogates$z)) /
      members
    adjusted
  }, statistics, p_family, global$scales)
  critical <- critical_key(global$surrogates, alpha)
  list(
    p_global = global$p_global,
    p_family = p_family,
    p_adjusted = p_adjusted,
    significant = lapply(p_adjusted, function(p) !is.na(p) & p <= alpha),
    threshold = vapply(seq_along(null_max), function(f) {
      global_threshold(null_max[[f]], critical, global$scales[[f]])
    }, numeric(1))
  )
}
