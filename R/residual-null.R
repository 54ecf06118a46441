# The residuals the residual null tests: those of an autoregressive fit (stats::ar(), order by
# AIC) to the series on its surrogate scale.

# The residuals and the fit's order. A constant series has nothing to fit: it is its own residual
# (order 0), so it gives what the surrogate null gives. Values whose squares overflow or vanish in
# doubles are first divided by a power of two (at most 2^1023, the largest finite one), which
# scales every value exactly and so keeps the residuals' order, all xi sees.
ar_residuals <- function(v, scale, call) {
  if (scale == "data" && any(is.infinite(v))) {
    fail(call, "`x` has infinite values, to which no autoregressive model can be fitted; use ",
         "surrogate_scale = \"normal_scores\"")
  }
  values <- on_surrogate_scale(v, scale)
  if (all(values == values[1])) {
    return(list(residuals = values, order = 0L))
  }
  largest <- max(abs(values))
  if (largest > 1e100 || largest < 1e-100) {
    values <- values / 2^min(round(log2(largest)), 1023)
  }
  fit <- stats::ar(values, aic = TRUE)
  list(residuals = as.vector(stats::na.omit(fit$resid)), order = fit$order)
}
