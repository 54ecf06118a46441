# The gap-free version of a series with gaps that its surrogates are made from, and only they: the
# data's statistics use the pairs present, and every surrogate gets the data's gaps back before its
# statistics (R/missing-values.R). The fill draws each missing value from its conditional
# distribution given the present ones under a model of the null's kind, so that the surrogates'
# serial dependence is the data's:
#
#   gaussian  the normal scores of the present values are taken as a stationary Gaussian
#             autoregression (stats::ar(), Yule-Walker, order by AIC, fitted to the series filled
#             by the previous round: fill_rounds); the missing scores are drawn from their joint
#             conditional distribution given the present ones, and mapped back to the series'
#             scale through the quantiles of its present values.
#   markov    a series of fewer than 10 distinct values is taken as a first-order Markov chain on
#             its values (transitions counted over the adjacent pairs present, half a count added
#             to each): each run of missing values is drawn given the values on either side of it,
#             from its last value back to its first. Its values stay among the series' own.
#
# bench/studies/gaps.R measures the sizes that result. The draws come from R's stream (rnorm(),
# one per missing value and round, for the gaussian fill; runif(), one per missing value, for the
# markov fill), series by series, before any other draw of the analysis.

# X (rows analysed x series, NA at the gaps) with every gap filled; fill: the fill of each gapped
# series (settings$missing$fill); latent: whether each series gets latent-Gaussian surrogates,
# whose values must stay among the series' own.
fill_gaps <- function(X, fill, latent) {
  gapped <- which(colSums(is.na(X)) > 0)
  for (k in seq_along(gapped)) {
    j <- gapped[k]
    X[, j] <- if (fill[[k]] == "markov") markov_fill(X[, j]) else
      gaussian_fill(X[, j], own_values = latent[j])
  }
  X
}

gaussian_fill <- function(v, own_values = FALSE) {
  z <- normal_scores(v)
  missing <- which(is.na(z))
  filled <- stats::approx(seq_along(z), z, seq_along(z), rule = 2)$y
  for (round in seq_len(fill_rounds)) {
    model <- stats::ar(filled, aic = TRUE, method = "yule-walker")
    filled[missing] <- model$x.mean + conditional_draws(z - model$x.mean, missing,
                                                        as.vector(model$ar), model$var.pred)
  }
  v[missing] <- stats::quantile(v[-missing], stats::pnorm(filled[missing]),
                                type = if (own_values) 1 else 6, names = FALSE)
  v
}

# The rounds of the gaussian fill: the autoregression is fitted to the series filled by the
# previous round (the first round's by linear interpolation), which a stochastic EM would iterate
# to convergence; three rounds already left the autocorrelations of the filled series within
# 0.005 of the complete series' (AR(1) and AR(2) series, 20 % missing or a block of 10 %).
fill_rounds <- 3

# Draws of y[missing] from their distribution given the other values of y under a stationary
# AR(p) process with coefficients phi and innovation variance sigma2. Its precision matrix Q is
# banded, so the conditional precision Q[missing, missing] is banded too (in the order of the
# missing positions), and the draw is its mean plus t(L)^-1 e, with L its Cholesky factor and e
# standard normal, computed natively in O(length(missing) p^2).
conditional_draws <- function(y, missing, phi, sigma2) {
  p <- length(phi)
  noise <- stats::rnorm(length(missing))
  if (p == 0) return(sqrt(sigma2) * noise)
  n <- length(y)
  psi <- c(1, -phi)
  start <- solve(start_covariance(phi, sigma2))
  known <- y
  known[missing] <- 0
  # Q %*% known: the start block, then t(A) %*% A %*% known / sigma2 with A the innovations' filter.
  rows <- (p + 1):n
  innovations <- numeric(n)
  for (k in 0:p) innovations[rows] <- innovations[rows] + psi[k + 1] * known[rows - k]
  pulled <- numeric(n)
  for (k in 0:p) pulled[rows - k] <- pulled[rows - k] + psi[k + 1] * innovations[rows]
  pulled <- pulled / sigma2
  pulled[1:p] <- pulled[1:p] + start %*% known[1:p]
  band <- missing_precision(missing, psi, sigma2, start, n)
  as.vector(banded_conditional_cpp(band, -pulled[missing], noise))
}

# The covariance of p consecutive values of the AR(p) process.
start_covariance <- function(phi, sigma2) {
  p <- length(phi)
  rho <- stats::ARMAacf(ar = phi, lag.max = p)
  gamma0 <- sigma2 / (1 - sum(phi * rho[2:(p + 1)]))
  stats::toeplitz(gamma0 * rho[1:p])
}

# Q[missing, missing] as a band: row i holds Q[m_i, m_(i+e)] in column e + 1, e = 0..p.
missing_precision <- function(missing, psi, sigma2, start, n) {
  p <- length(psi) - 1
  count <- length(missing)
  band <- matrix(0, count, p + 1)
  for (e in 0:min(p, count - 1)) {
    i <- seq_len(count - e)
    s <- missing[i]
    t <- missing[i + e]
    d <- t - s
    value <- numeric(length(i))
    for (j in 0:p) {
      u <- t + j
      term <- ifelse(j + d <= p, psi[pmin(j + d, p) + 1] * psi[j + 1], 0)
      value <- value + term * (u >= p + 1 & u <= n)
    }
    value <- ifelse(d <= p, value / sigma2, 0)
    early <- t <= p
    value[early] <- value[early] + start[cbind(s[early], t[early])]
    band[i, e + 1] <- value
  }
  band
}

markov_fill <- function(v) {
  levels <- sort(unique(v[!is.na(v)]))
  codes <- match(v, levels)
  K <- length(levels)
  n <- length(v)
  from <- codes[-n]
  to <- codes[-1]
  both <- !is.na(from) & !is.na(to)
  counts <- 0.5 + unclass(table(factor(from[both], seq_len(K)), factor(to[both], seq_len(K))))
  P <- counts / rowSums(counts)
  gaps <- which(is.na(codes))
  runs <- split(gaps, cumsum(c(1, diff(gaps) != 1)))
  for (run in runs) codes[run] <- markov_run(P, codes[run[1] - 1], codes[run[length(run)] + 1],
                                             length(run))
  levels[codes]
}

# A run of `size` states of the chain P between the states `before` and `after`: filtered
# forward from `before`, drawn backward from `after`.
markov_run <- function(P, before, after, size) {
  K <- nrow(P)
  forward <- matrix(0, size, K)
  state <- P[before, ]
  for (t in seq_len(size)) {
    if (t > 1) state <- as.vector(forward[t - 1, ] %*% P)
    forward[t, ] <- state / sum(state)
  }
  out <- integer(size)
  following <- after
  for (t in rev(seq_len(size))) {
    weights <- forward[t, ] * P[, following]
    out[t] <- min(K, 1L + sum(cumsum(weights) / sum(weights) < stats::runif(1)))
    following <- out[t]
  }
  out
}
