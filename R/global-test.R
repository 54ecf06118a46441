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
# A statistic is declared significant when its own (p-value, standardised value) is at least as
# extreme as that of the least extreme member that still rejects: then the global test rejects
# whenever any statistic is declared, and declares at least the statistic that made it reject. So
# the chance of declaring any statistic significant when nothing is there is at most alpha.

# For each member of `pool`, (1 + number of other members >= it) / length(pool); NA members get 1.
pooled_p_values <- function(pool) {
  size <- length(pool)
  defined <- !is.na(pool)
  p <- rep(1, size)
  if (any(defined)) {
    sorted <- sort(pool[defined])
    at_least <- length(sorted) - findInterval(pool[defined], sorted, left.open = TRUE)
    p[defined] <- at_least / size
  }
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

# Whether key (p, z) is at least as extreme as key (p_ref, z_ref): a smaller p, or the same p and
# a z at least as large.
as_extreme <- function(p, z, p_ref, z_ref) {
  !is.na(p) & (p < p_ref | (p == p_ref & z >= z_ref))
}

# observed: one maximum per family (NA where a family has no defined statistic); null: a B x
# families matrix of the surrogates' family maxima.
global_test <- function(observed, null, alpha) {
  null <- matrix(null, ncol = length(observed))
  members <- nrow(null) + 1
  pools <- lapply(seq_along(observed), function(f) c(observed[f], null[, f]))
  scales <- lapply(pools, standardisation)
  family_p <- matrix(vapply(pools, pooled_p_values, numeric(members)), nrow = members)
  family_z <- matrix(vapply(seq_along(pools), function(f) standardised(pools[[f]], scales[[f]]),
                            numeric(members)), nrow = members)
  # Each member's most extreme family: its smallest p, and among those its largest z.
  smallest <- apply(family_p, 1, min)
  largest_z <- vapply(seq_len(members), function(i) {
    max(family_z[i, family_p[i, ] == smallest[i]])
  }, numeric(1))
  order_key <- order(smallest, -largest_z)
  sorted_p <- smallest[order_key]
  sorted_z <- largest_z[order_key]
  same <- c(FALSE, sorted_p[-1] == sorted_p[-members] & sorted_z[-1] == sorted_z[-members])
  group <- cumsum(!same)
  at_most <- numeric(members)
  at_most[order_key] <- tapply(seq_len(members), group, max)[group]
  p_members <- at_most / members
  rejecting <- which(p_members <= alpha)
  critical <- if (length(rejecting) > 0) {
    last <- rejecting[order(smallest[rejecting], -largest_z[rejecting])][length(rejecting)]
    c(p = smallest[last], z = largest_z[last])
  } else {
    c(p = 0, z = Inf)
  }
  list(p_global = p_members[1], critical = critical, scales = scales)
}

# The family p-value of each statistic against its family's surrogate maxima, as in the pool:
# (1 + number of surrogate maxima >= it) / (B + 1); NA statistics get NA.
family_p_values <- function(statistics, null_max) {
  p <- mc_p_value(statistics, null_max[!is.na(null_max)], length(null_max))
  p[is.na(statistics)] <- NA_real_
  p
}

# The statistic a member of a family must reach to be declared significant, for plots and prints:
# above the surrogate maxima that a p-value below the critical one leaves, or, at the critical
# p-value, at the critical standardised value. NA when no statistic can be declared.
global_threshold <- function(null_max, critical, scale) {
  size <- length(null_max) + 1
  sorted <- sort(null_max, decreasing = TRUE, na.last = TRUE)
  # p <= q needs more than q * size - 1 surrogate maxima below the statistic.
  exceeds <- function(q) {
    allowed <- round(q * size) - 1
    if (allowed < 0) return(Inf)
    if (allowed + 1 > length(sorted) || is.na(sorted[allowed + 1])) return(-Inf)
    sorted[allowed + 1]
  }
  if (critical[["p"]] <= 0) return(NA_real_)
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
  p_family <- Map(function(v, null) {
    p <- v
    p[] <- family_p_values(as.vector(v), null)
    p
  }, statistics, null_max)
  significant <- Map(function(v, p, scale) {
    as_extreme(p, standardised(v, scale), global$critical[["p"]], global$critical[["z"]])
  }, statistics, p_family, global$scales)
  list(
    p_global = global$p_global,
    p_family = p_family,
    significant = significant,
    threshold = vapply(seq_along(null_max), function(f) {
      global_threshold(null_max[[f]], global$critical, global$scales[[f]])
    }, numeric(1))
  )
}

# test_families for the columns of a matrix of statistics, with an n_surr x families matrix of
# surrogate maxima; the results keep the matrix's shape.
family_tests <- function(xi, null_max, alpha) {
  fams <- colnames(xi)
  tested <- test_families(lapply(fams, function(f) xi[, f]), lapply(fams, function(f) null_max[, f]),
                          alpha)
  shaped <- function(parts) matrix(unlist(parts), ncol = length(fams), dimnames = dimnames(xi))
  list(p_global = tested$p_global, p_family = shaped(tested$p_family),
       significant = shaped(tested$significant),
       threshold = stats::setNames(tested$threshold, fams))
}
