# Plain R readings of the ranking and xi rules, drawing with runif(), used as oracles: run from the
# same seed as a routine they must give the same values and leave the same .Random.seed behind.

shuffle_oracle <- function(v) {
  m <- length(v)
  if (m > 1) {
    for (i in (m - 1):1) {
      j <- min(floor((i + 1) * runif(1)), i)
      v[c(i + 1, j + 1)] <- v[c(j + 1, i + 1)]
    }
  }
  v
}

rank_ties_oracle <- function(x) {
  n <- length(x)
  if (n == 0) return(integer())
  if (anyNA(x)) stop("sort_index(): detected NaN")
  o <- order(x + 0) # x + 0 turns -0 into +0; order() keeps ties in position order
  s <- x[o]
  b <- 1
  while (b < n) {
    i <- b + 1
    while (i <= n && s[i] == s[b]) i <- i + 1
    if (i - 1 > b) o[b:(i - 1)] <- shuffle_oracle(o[b:(i - 1)])
    b <- i
  }
  r <- integer(n)
  r[o] <- seq_len(n)
  r
}

xi_oracle <- function(x, y) {
  n <- length(x)
  if (n < 2) return(NA_real_)
  r <- rank_ties_oracle(y)
  if (anyNA(x)) stop("sort_index(): detected NaN")
  s <- r[order(x + 0)]
  total <- sum(abs(diff(as.double(s))))
  1 - (total * 3) / (n * n - 1)
}

# The state of R's random stream after `draws` uniform draws from `seed`.
seed_after <- function(seed, draws) {
  set.seed(seed)
  if (draws > 0) runif(draws)
  .Random.seed
}

# Runs `expr` from `seed` and returns its value (or condition) with the stream state it leaves.
run_from_seed <- function(seed, expr) {
  set.seed(seed)
  value <- tryCatch(expr, error = function(e) e)
  list(value = value, seed = .Random.seed)
}

# Random series with many ties, signed zeros and infinities.
tie_heavy <- function(n) {
  pool <- c(-Inf, -2.5, -1, -0, 0, 0.5, 1, 3, Inf, stats::rnorm(3))
  sample(pool, n, replace = TRUE)
}

xi_routine <- function(x, y) .Call("_morva_xi_coefficient_export", x, y, PACKAGE = "morva")

# The xi statistic of the R face, read plainly: Chatterjee's tie rule (ties in x broken by the
# order of rank_ties_oracle(x), y entering through r = #{y_j <= y_i} and l = #{y_j >= y_i}) or the
# position rule, with the jumps to the M right nearest neighbours in x-order; one value per count
# of `neighbours`, all from one ordering.
xi_rule_oracle <- function(x, y, ties = "chatterjee", neighbours = 1) {
  n <- length(x)
  if (n < 2) return(rep(NA_real_, length(neighbours)))
  if (ties == "position") {
    r <- rank_ties_oracle(y)
    o <- order(x + 0)
  } else {
    o <- order(rank_ties_oracle(x))
    r <- rank(y, ties.method = "max")
  }
  s <- as.double(r[o])
  vapply(neighbours, function(m) {
    m <- min(m, n - 1)
    jumps <- sum(vapply(seq_len(m), function(d) sum(abs(s[(d + 1):n] - s[seq_len(n - d)])), 0))
    pairs <- m * n - m * (m + 1) / 2
    if (ties == "position" || !anyDuplicated(y)) {
      if (m == 1) return(1 - (jumps * 3) / (n * n - 1))
      return(1 - (3 * jumps) / ((n + 1) * pairs))
    }
    l <- rank(-y, ties.method = "max")
    spread <- sum(l * (n - l))
    if (spread == 0) return(NA_real_)
    if (m == 1) return(1 - n * jumps / (2 * spread))
    1 - jumps * n * (n - 1) / (2 * spread * pairs)
  }, numeric(1))
}

# Magnitude keys read plainly: twice the distance of the average rank from the middle, the upper
# side counted one more.
magnitude_keys_oracle <- function(v) {
  twice_rank <- 2 * rank(v, ties.method = "average")
  2 * abs(twice_rank - (length(v) + 1)) + (twice_rank > length(v) + 1)
}

# The statistics of lag items (rows lead, follow, lag, 1-based series) of the columns of S: the
# values family in item order, then the magnitudes family.
lagged_statistics_oracle <- function(S, items, ties, neighbours, magnitudes) {
  families <- list(S)
  if (magnitudes) families[[2]] <- apply(S, 2, magnitude_keys_oracle)
  n <- nrow(S)
  unlist(lapply(families, function(F) {
    vapply(seq_len(nrow(items)), function(i) {
      lag <- items[i, 3]
      xi_rule_oracle(F[seq_len(n - lag), items[i, 1]], F[(lag + 1):n, items[i, 2]], ties,
                     neighbours)
    }, numeric(1))
  }))
}

# The same with gaps (NA in S): each item over the pairs whose members are both present, the
# magnitudes being those of each column's present values; every count of `neighbours` per item
# (items x counts per family, column-major), as the native analysis lays them out.
gapped_statistics_oracle <- function(S, items, ties, neighbours, magnitudes) {
  present_keys <- function(v) {
    v[!is.na(v)] <- magnitude_keys_oracle(v[!is.na(v)])
    v
  }
  families <- list(S)
  if (magnitudes) families[[2]] <- apply(S, 2, present_keys)
  n <- nrow(S)
  unlist(lapply(families, function(F) {
    per_item <- lapply(seq_len(nrow(items)), function(i) {
      lag <- items[i, 3]
      a <- F[seq_len(n - lag), items[i, 1]]
      b <- F[(lag + 1):n, items[i, 2]]
      both <- !is.na(a) & !is.na(b)
      xi_rule_oracle(a[both], b[both], ties, neighbours)
    })
    as.vector(do.call(rbind, per_item))
  }))
}

# A whole lagged analysis read plainly: the data's statistics, then surrogate by surrogate its
# series (an IAAFT surrogate of each column in turn, drawn as iaaft() draws it, or a permutation
# of each column by the shuffle above) and their statistics.
lagged_analysis_oracle <- function(X, empirical, surrogate, n_surr, max_iter, ties, neighbours,
                                   magnitudes, null) {
  data <- lagged_statistics_oracle(X, empirical, ties, neighbours, magnitudes)
  every <- lapply(seq_len(n_surr), function(s) {
    S <- vapply(seq_len(ncol(X)), function(j) {
      if (null == "independent") {
        as.vector(iaaft(X[, j], 1, max_iter))
      } else {
        X[shuffle_oracle(seq_len(nrow(X))), j]
      }
    }, numeric(nrow(X)))
    lagged_statistics_oracle(S, surrogate, ties, neighbours, magnitudes)
  })
  list(empirical = data, every = unlist(every))
}
