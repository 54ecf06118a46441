#' Xi autocorrelation with surrogate tests
#'
#' Measures, at every lag k from 1 to `max_lag`, how far the value of a series k steps ahead is a
#' function of its current value, with Chatterjee's xi coefficient ([xi_cor()] of `x[t]` and
#' `x[t + k]`). Where the ordinary autocorrelation sees only linear dependence, xi also sees
#' nonlinear dependence, for instance a series whose next value is the square of the current one.
#'
#' Each lag is tested against the null hypothesis of a (possibly monotonically transformed) linear
#' Gaussian process, whose distribution is drawn from `n_surr` IAAFT surrogates of the series (see
#' [iaaft()]): every surrogate is analysed exactly like the series.
#'
#' * The **pointwise** test compares the value at lag k with the surrogates' values at lag k. It
#'   controls the error at each lag separately: with 20 lags, about one lag in 20 exceeds its
#'   pointwise threshold even when there is nothing to find.
#' * The **family-wise** test compares it with the surrogates' largest value over all lags (the
#'   max statistic). It controls the probability that *any* lag is declared significant under the
#'   null, so a lag above the family-wise threshold is evidence even after looking at all lags.
#'
#' A p-value is `(1 + number of surrogate values >= the observed value) / (n_surr + 1)`. A lag is
#' significant when its p-value is at most `alpha`, which is the same as its xi lying above the
#' threshold; with fewer than `1 / alpha - 1` surrogates no lag can be significant and the
#' thresholds are `NA`.
#'
#' @section Surrogate scale:
#' IAAFT surrogates are an accurate null only for near-Gaussian values: on skewed data they
#' misrepresent the linear dependence, and the test rejects far too often. For example, on the
#' exponential of a Gaussian AR(1) series (n = 300, 10 lags, 99 surrogates), which has no
#' dependence beyond the null, the family-wise test at 5 % rejected 34 % of the time with
#' surrogates built on the values and 3.3 % with surrogates built on normal scores. So by default
#' (`surrogate_scale = "normal_scores"`) the surrogates are built on the normal scores
#' `qnorm(rank(x) / (n + 1))` (ties get their average rank). Because xi depends on the data only
#' through ranks, and normal scores keep the order and the ties of the values, the reported xi
#' values are identical either way: only the null distributions change. `surrogate_scale =
#' "data"` builds the surrogates on the values themselves.
#'
#' @param x A numeric vector or univariate time series without missing values, at least `max_lag +
#'   2` long.
#' @param max_lag Largest lag, a whole number >= 1. By default `10 * log10(n)`, as [stats::acf()]
#'   chooses it, and at most `n - 2`.
#' @param n_surr Number of surrogates, a whole number >= 0. The smallest attainable p-value is `1 /
#'   (n_surr + 1)`, so `n_surr` must be at least `1 / alpha - 1` for any lag to be significant.
#' @param max_iter Largest number of IAAFT refinement rounds per surrogate, a whole number >= 0.
#' @param alpha Significance level of the thresholds, strictly between 0 and 1.
#' @param surrogate_scale The scale the surrogates are built on: `"normal_scores"` (the default)
#'   or `"data"`, the values as given. See the section *Surrogate scale*.
#' @return An object of class `xi_acf` (see \link{xi_acf-class}), a list with
#'   \describe{
#'     \item{`lag`}{the lags, `1:max_lag`.}
#'     \item{`xi`}{the xi autocorrelation at each lag.}
#'     \item{`threshold_pointwise`, `p_pointwise`}{per lag, the pointwise threshold and p-value.}
#'     \item{`threshold_familywise`}{the family-wise threshold, one value for all lags.}
#'     \item{`p_familywise`}{per lag, the family-wise p-value.}
#'     \item{`null`}{the surrogate distributions: `pointwise`, a `max_lag` x `n_surr` matrix of
#'       every surrogate's xi at every lag, and `max`, each surrogate's largest xi over the lags.}
#'     \item{`series`}{the name of the series.}
#'     \item{`settings`}{`n`, `max_lag`, `n_surr`, `max_iter`, `alpha` and `surrogate_scale`.}
#'   }
#' @seealso [xi_ccf()] for two series, [xi_matrix()] for several, [stats::acf()] for the linear
#'   autocorrelation.
#' @examples
#' set.seed(1)
#' a <- xi_acf(log(lynx), max_lag = 12, n_surr = 99)
#' a
#' summary(a)
#' plot(a)
#' head(as.data.frame(a))
#'
#' # The empirical xi values do not depend on the scale of the surrogates
#' b <- xi_acf(log(lynx), max_lag = 12, n_surr = 99, surrogate_scale = "data")
#' identical(a$xi, b$xi)
#' @export
xi_acf <- function(x, max_lag = NULL, n_surr = 199, max_iter = 100, alpha = 0.05,
                   surrogate_scale = c("normal_scores", "data")) {
  series <- deparse1(substitute(x))
  surrogate_scale <- match.arg(surrogate_scale)
  v <- as_series(x, "x")
  s <- check_analysis_settings(length(v), 1, max_lag, n_surr, max_iter, alpha, 1, "x")
  check_finite_for_scale(v, "x", surrogate_scale, s$n_surr)

  raw <- compute_xi_acf_maxstat_cpp(on_surrogate_scale(v, surrogate_scale), s$max_lag, s$n_surr,
                                    s$max_iter)
  xi <- as.vector(raw$xi_empirical)
  null_max <- as.vector(raw$max_statistic_dist)
  structure(
    list(
      lag = seq_len(s$max_lag),
      xi = xi,
      threshold_pointwise = mc_threshold_rows(raw$pointwise_dist, s$alpha),
      p_pointwise = mc_p_value_rows(xi, raw$pointwise_dist),
      threshold_familywise = mc_threshold(null_max, s$alpha),
      p_familywise = mc_p_value(xi, null_max),
      null = list(pointwise = raw$pointwise_dist, max = null_max),
      series = series,
      settings = c(s, surrogate_scale = surrogate_scale)
    ),
    class = "xi_acf"
  )
}

#' Methods for xi autocorrelation results
#'
#' An `xi_acf` object is what [xi_acf()] returns. `print()` shows the xi value, both thresholds
#' and both p-values at every lag; `summary()` condenses this into the global test (the largest xi
#' over all lags against its surrogate distribution) and the lists of significant lags;
#' `as.data.frame()` gives one row per lag; `plot()` draws the xi autocorrelation as vertical bars
#' in the manner of [stats::plot.acf()], with the pointwise thresholds as a dashed line and the
#' family-wise threshold as a solid line, lags above the family-wise threshold in its colour.
#'
#' @param x,object An `xi_acf` object.
#' @param row.names,optional Ignored; present for compatibility with [as.data.frame()].
#' @param main,xlab,ylab,ylim Title, axis labels and vertical range of the plot; `main` defaults to
#'   a title naming the series.
#' @param ... Further graphical parameters for [plot.default()] in `plot()`; ignored otherwise.
#' @return `as.data.frame()`: a data frame with columns `lag`, `xi`, `threshold_pointwise`,
#'   `p_pointwise`, `threshold_familywise` and `p_familywise`. `summary()`: an object of class
#'   `summary.xi_acf`. `print()` and `plot()` return `x` invisibly.
#' @name xi_acf-class
#' @examples
#' set.seed(2)
#' a <- xi_acf(sunspot.year, max_lag = 15, n_surr = 99)
#' summary(a)
#' subset(as.data.frame(a), p_familywise <= 0.05)
#' plot(a)
NULL

#' @rdname xi_acf-class
#' @export
as.data.frame.xi_acf <- function(x, row.names = NULL, optional = FALSE, ...) {
  data.frame(lag = x$lag, xi = x$xi, threshold_pointwise = x$threshold_pointwise,
             p_pointwise = x$p_pointwise, threshold_familywise = x$threshold_familywise,
             p_familywise = x$p_familywise)
}

#' @rdname xi_acf-class
#' @export
print.xi_acf <- function(x, ...) {
  s <- x$settings
  cat("Xi autocorrelation of", x$series, "\n")
  cat(sprintf("n = %d, lags 1 to %d\n", s$n, max(x$lag)))
  cat(surrogate_line(s, "IAAFT"), "\n", sep = "")
  cat("Family-wise threshold:", fmt_threshold(x$threshold_familywise), "\n\n")
  df <- as.data.frame(x)[c("lag", "xi", "threshold_pointwise", "p_pointwise", "p_familywise")]
  df$sig <- significance_marks(x$p_pointwise, x$p_familywise, s$alpha)
  print_table(df)
  cat(sprintf("\n  * p_familywise <= %s; . p_pointwise <= %s only\n", format(s$alpha),
              format(s$alpha)))
  invisible(x)
}

significance_marks <- function(p_pointwise, p_familywise, alpha) {
  ifelse(p_familywise <= alpha, "*", ifelse(p_pointwise <= alpha, ".", ""))
}

#' @rdname xi_acf-class
#' @export
summary.xi_acf <- function(object, ...) {
  alpha <- object$settings$alpha
  top <- which.max(object$xi)
  structure(
    list(
      series = object$series,
      settings = object$settings,
      max_xi = object$xi[top],
      max_lag_at = object$lag[top],
      p_global = min(object$p_familywise),
      threshold_familywise = object$threshold_familywise,
      lags_familywise = object$lag[object$p_familywise <= alpha],
      lags_pointwise = object$lag[object$p_pointwise <= alpha],
      n_lags = length(object$lag)
    ),
    class = "summary.xi_acf"
  )
}

#' @rdname xi_acf-class
#' @export
print.summary.xi_acf <- function(x, ...) {
  s <- x$settings
  cat("Xi autocorrelation of", x$series, sprintf("(n = %d, %d lags)\n", s$n, x$n_lags))
  cat(surrogate_line(s, "IAAFT"), "\n", sep = "")
  cat(p_floor_line(s), "\n\n", sep = "")
  cat(sprintf("Global test, largest xi over all lags: %s at lag %d, p = %s\n", fmt(x$max_xi),
              x$max_lag_at, fmt(x$p_global)))
  cat("Family-wise threshold:", fmt_threshold(x$threshold_familywise), "\n")
  cat("Lags significant family-wise:", list_or_none(x$lags_familywise), "\n")
  cat(sprintf("Lags significant pointwise: %s (%d of %d; about %s expected by chance)\n",
              list_or_none(x$lags_pointwise), length(x$lags_pointwise), x$n_lags,
              format(round(s$alpha * x$n_lags, 1))))
  invisible(x)
}

#' @rdname xi_acf-class
#' @export
plot.xi_acf <- function(x, main = NULL, xlab = "Lag", ylab = "xi", ylim = NULL, ...) {
  if (is.null(main)) main <- paste("Xi autocorrelation of", x$series)
  significant <- x$p_familywise <= x$settings$alpha
  lag_panel(x$lag, x$xi, c(x$threshold_pointwise, x$threshold_familywise), significant, main,
            xlab, ylab, ylim, ...)
  graphics::lines(x$lag, x$threshold_pointwise, lty = 2, lwd = 2,
                  col = threshold_colours[["pointwise"]])
  threshold_segment(min(x$lag), max(x$lag), x$threshold_familywise)
  level <- sprintf("%g%%", 100 * (1 - x$settings$alpha))
  threshold_legend(paste(level, c("pointwise", "family-wise")), c("pointwise", "familywise"))
  invisible(x)
}
