#' Xi cross-correlation with surrogate tests
#'
#' Measures how far one series is a function of the other at lags 0 to `max_lag`, in both lead
#' directions: the "x leads y" value at lag k is [xi_cor()] of `x[t]` and `y[t + k]`, how far `y`,
#' k steps later, is a function of `x` now; the "y leads x" value is [xi_cor()] of `y[t]` and `x[t +
#' k]`. Since xi is not symmetric, the two directions differ even at lag 0.
#'
#' The null distributions come from surrogates, and the argument `null` chooses which (see the
#' section *Choosing the null*). Every surrogate pair is analysed like the data, and two maxima are
#' kept per surrogate: the lag-0 value (the larger of the two directions when `bidirectional`) and
#' the largest value over lags 1 to `max_lag` (and over both directions when `bidirectional`). Lag
#' 0 is tested against the first, every other lag against the second, so both tests are
#' family-wise: over the directions at lag 0, and over all directions and lags beyond.
#' Simultaneous and lead-lag dependence are tested apart because their null distributions differ.
#'
#' A p-value is `(1 + number of surrogate maxima >= the observed value) / (n_surr + 1)`; a value is
#' significant when its p-value is at most `alpha`, the same as lying above its threshold.
#'
#' The surrogates are built on the normal scores of each series by default, for the reasons given
#' in the section *Surrogate scale* of [xi_acf()]; the xi values themselves are the same on either
#' scale.
#'
#' @section Choosing the null:
#' * `null = "independent"` (the default) asks: **do the two series depend on each other at all**,
#'   beyond what each one's own serial dependence produces by chance? Each series gets `n_surr`
#'   IAAFT surrogates of its own (see [iaaft()]), with its own random phases, so a surrogate pair
#'   keeps each series' values and autocorrelation but has no dependence between the series. This
#'   is the null to use for the usual questions: is there any simultaneous dependence, does one
#'   series lead the other, at which lags.
#' * `null = "shared_phases"` gives both series of each surrogate the same random phases
#'   (multivariate IAAFT), in place of their own. Every surrogate pair is then as tightly coupled
#'   at lag 0 as the two spectra allow, whatever the data's own coupling, and has lost the data's
#'   lead-lag structure: the lag-0 test almost never fires, even on strong simultaneous
#'   dependence, and the lagged test fires on any linear lagged coupling, not only on nonlinear
#'   ones. It is the null of the package's native routines; use it to reproduce results obtained
#'   with it, or as a deliberately strict lag-0 test, not to decide whether two series depend on
#'   each other.
#'
#' Measured rejection rates of the family-wise tests at 5 % (n = 300, 5 lags, 99 surrogates,
#' 100 pairs of series per row; lag-0 test / lagged test):
#'
#' | pair of series | `"shared_phases"` | `"independent"` |
#' |---|---|---|
#' | two independent AR(1), phi = 0.5 (nothing to find) | 0.00 / 0.00 | 0.08 / 0.04 |
#' | two independent AR(1), phi = 0.9 (nothing to find) | - | 0.03 / 0.04 |
#' | `y[t] = 0.8 x[t] + noise` (lag 0) | 0.00 / 0.04 | - |
#' | `y[t] = 0.8 x[t - 2] + noise` (linear, lag 2) | 0.00 / 1.00 | - |
#' | `y[t] = 0.5 (x[t - 1]^2 - 1) + noise` (nonlinear, lag 1) | 0.00 / 0.98 | 0.06 / 0.99 |
#'
#' Measured again with this package, every row complete (x an AR(1) with phi = 0.5, noise of
#' standard deviation 1, default `max_iter`; `bench/null-rates.R` in the source repository):
#'
#' | pair of series | `"shared_phases"` | `"independent"` |
#' |---|---|---|
#' | two independent AR(1), phi = 0.5 (nothing to find) | 0.00 / 0.00 | 0.03 / 0.07 |
#' | two independent AR(1), phi = 0.9 (nothing to find) | 0.00 / 0.00 | 0.05 / 0.04 |
#' | `y[t] = 0.8 x[t] + noise` (lag 0) | 0.00 / 0.02 | 1.00 / 0.26 |
#' | `y[t] = 0.8 x[t - 2] + noise` (linear, lag 2) | 0.00 / 0.99 | 0.18 / 1.00 |
#' | `y[t] = 0.5 (x[t - 1]^2 - 1) + noise` (nonlinear, lag 1) | 0.00 / 0.82 | 0.06 / 0.86 |
#'
#' The independence null holds its level, within Monte Carlo noise, where there is nothing to
#' find, and finds dependence at lag 0 and at later lags. Where x is autocorrelated, a dependence
#' at one lag is a real, weaker dependence at the neighbouring lags too, which is why its lagged
#' test sometimes fires on the lag-0 pair and its lag-0 test on the lag-2 pair. The shared-phase
#' null never found the lag-0 dependence.
#'
#' Under `"independent"` the draws from the random stream come in this order, so results reproduce
#' under [set.seed()]: the data's own xi values (which draw only to break ties), then all
#' surrogates of `x`, then all surrogates of `y`, then, surrogate by surrogate, the tie draws of
#' the lagged xi matrix of that surrogate pair (as [xi_matrix()] computes it, each series against
#' itself included). Under `"shared_phases"` the
#' surrogates and their xi values are drawn surrogate by surrogate after the data's xi values. The
#' data's xi values, drawn first, are identical under both nulls.
#'
#' @inheritParams xi_acf
#' @param x,y Numeric vectors or univariate time series of equal length, without missing values,
#'   at least `max_lag + 2` long.
#' @param max_lag Largest lag, a whole number >= 0. By default `10 * log10(n / 2)`, as
#'   [stats::ccf()] chooses it, and at most `n - 2`.
#' @param bidirectional `TRUE` (the default) to analyse both lead directions, `FALSE` for "x leads
#'   y" only.
#' @param null The surrogates the null distributions come from: `"independent"` (the default),
#'   separate univariate IAAFT surrogates for each series, or `"shared_phases"`, multivariate
#'   IAAFT surrogates of the pair. See the section *Choosing the null*.
#' @return An object of class `xi_ccf` (see \link{xi_ccf-class}), a list with
#'   \describe{
#'     \item{`lag`}{the lags, `0:max_lag`.}
#'     \item{`xi`, `p_value`}{matrices with one row per lag and one column per direction, named
#'       like `"x -> y"`: the xi cross-correlation and its p-value.}
#'     \item{`threshold`}{the thresholds `lag0` and `lagged` (`NA` when `max_lag` is 0).}
#'     \item{`null`}{the surrogate maxima, `lag0` and `lagged`, one value per surrogate.}
#'     \item{`series`}{the names of `x` and `y`.}
#'     \item{`settings`}{`n`, `max_lag`, `n_surr`, `max_iter`, `alpha`, `surrogate_scale`,
#'       `bidirectional` and `null`, the kind of surrogates.}
#'   }
#' @seealso [xi_acf()] for one series, [xi_matrix()] for several, [stats::ccf()] for the linear
#'   cross-correlation.
#' @examples
#' # Daily log returns of the DAX and the FTSE
#' r <- diff(log(EuStockMarkets))
#' set.seed(1)
#' cc <- xi_ccf(r[, "DAX"], r[, "FTSE"], max_lag = 5, n_surr = 39)
#' cc
#' summary(cc)
#' plot(cc)
#' as.data.frame(cc)
#' @export
xi_ccf <- function(x, y, max_lag = NULL, n_surr = 199, max_iter = 100, bidirectional = TRUE,
                   alpha = 0.05, surrogate_scale = c("normal_scores", "data"),
                   null = c("independent", "shared_phases")) {
  series <- c(x = deparse1(substitute(x)), y = deparse1(substitute(y)))
  surrogate_scale <- match.arg(surrogate_scale)
  null <- match.arg(null)
  v <- as_series(x, "x")
  w <- as_series(y, "y")
  check_same_length(v, w)
  s <- check_analysis_settings(length(v), 2, max_lag, n_surr, max_iter, alpha, 0, "x")
  bidirectional <- check_flag(bidirectional, "bidirectional")
  check_finite_for_scale(v, "x", surrogate_scale, s$n_surr)
  check_finite_for_scale(w, "y", surrogate_scale, s$n_surr)

  vs <- on_surrogate_scale(v, surrogate_scale)
  ws <- on_surrogate_scale(w, surrogate_scale)
  shared <- null == "shared_phases"
  raw <- compute_xi_ccf_maxstat_cpp(vs, ws, s$max_lag, if (shared) s$n_surr else 0L, s$max_iter,
                                    bidirectional)
  xi <- cbind(as.vector(raw$xi_emp_x_leads))
  if (bidirectional) xi <- cbind(xi, as.vector(raw$xi_emp_y_leads))
  colnames(xi) <- direction_labels(series)[seq_len(ncol(xi))]
  surrogate_max <- if (shared) {
    list(lag0 = as.vector(raw$max_dist_lag0), lagged = as.vector(raw$max_dist_lagged))
  } else {
    directions <- rbind(c(1L, 2L), c(2L, 1L))[seq_len(1 + bidirectional), , drop = FALSE]
    independence_null(cbind(vs, ws), directions, s$max_lag, s$n_surr, s$max_iter)
  }
  new_xi_ccf(xi, surrogate_max, series,
             c(s, surrogate_scale = surrogate_scale, bidirectional = bidirectional, null = null))
}

direction_labels <- function(series) {
  c(paste(series[["x"]], "->", series[["y"]]), paste(series[["y"]], "->", series[["x"]]))
}

# The result from the empirical values (one column per direction, one row per lag from 0) and
# the surrogate maxima, whichever surrogates these came from.
new_xi_ccf <- function(xi, null, series, settings) {
  lag <- seq_len(nrow(xi)) - 1L
  structure(
    list(
      lag = lag,
      xi = xi,
      p_value = split_p_values(xi, row(xi) - 1L, null),
      threshold = split_thresholds(null, settings$alpha, max(lag)),
      null = null,
      series = series,
      settings = settings
    ),
    class = "xi_ccf"
  )
}

#' Methods for xi cross-correlation results
#'
#' An `xi_ccf` object is what [xi_ccf()] returns. `print()` shows the xi value and p-value of every
#' lag in each direction with the two thresholds; `summary()` lists the significant lags of each
#' direction and the strongest value; `as.data.frame()` gives one row per direction and lag;
#' `plot()` draws one panel per direction with the xi cross-correlation as vertical bars, the lag-0
#' threshold over lag 0 and the lagged threshold over lags 1 to `max_lag`, significant lags in the
#' thresholds' colour.
#'
#' @param x,object An `xi_ccf` object.
#' @param row.names,optional Ignored; present for compatibility with [as.data.frame()].
#' @param main,xlab,ylab,ylim Titles (one per direction), axis labels and vertical range of the
#'   plot; `main` defaults to the directions' names.
#' @param ... Further graphical parameters for [plot.default()] in `plot()`; ignored otherwise.
#' @return `as.data.frame()`: a data frame with columns `lead`, `follow`, `lag`, `xi`, `threshold`
#'   and `p_value`. `summary()`: an object of class `summary.xi_ccf`. `print()` and `plot()`
#'   return `x` invisibly.
#' @name xi_ccf-class
#' @examples
#' set.seed(3)
#' cc <- xi_ccf(mdeaths, fdeaths, max_lag = 6, n_surr = 39)
#' summary(cc)
#' head(as.data.frame(cc))
#' plot(cc)
NULL

#' @rdname xi_ccf-class
#' @export
as.data.frame.xi_ccf <- function(x, row.names = NULL, optional = FALSE, ...) {
  leads <- c(x$series[["x"]], x$series[["y"]])[seq_len(ncol(x$xi))]
  follows <- c(x$series[["y"]], x$series[["x"]])[seq_len(ncol(x$xi))]
  threshold <- ifelse(x$lag == 0, x$threshold[["lag0"]], x$threshold[["lagged"]])
  data.frame(lead = rep(leads, each = length(x$lag)), follow = rep(follows, each = length(x$lag)),
             lag = rep(x$lag, ncol(x$xi)), xi = as.vector(x$xi),
             threshold = rep(threshold, ncol(x$xi)), p_value = as.vector(x$p_value))
}

#' @rdname xi_ccf-class
#' @export
print.xi_ccf <- function(x, ...) {
  s <- x$settings
  cat("Xi cross-correlation of", x$series[["x"]], "and", x$series[["y"]], "\n")
  cat(sprintf("n = %d, lags 0 to %d\n", s$n, max(x$lag)))
  cat(surrogate_line(s, null_kind(s$null)), "\n", sep = "")
  cat("Thresholds: lag 0", fmt_threshold(x$threshold[["lag0"]]), "| lags 1 and more",
      fmt_threshold(x$threshold[["lagged"]]), "\n\n")
  df <- as.data.frame(x)
  df$sig <- ifelse(df$p_value <= s$alpha, "*", "")
  for (i in seq_len(ncol(x$xi))) {
    cat(colnames(x$xi)[i], "\n", sep = "")
    print_table(df[(i - 1) * length(x$lag) + seq_along(x$lag), c("lag", "xi", "threshold",
                                                                  "p_value", "sig")])
  }
  cat(sprintf("\n  * p_value <= %s\n", format(s$alpha)))
  invisible(x)
}

#' @rdname xi_ccf-class
#' @export
summary.xi_ccf <- function(object, ...) {
  alpha <- object$settings$alpha
  significant <- lapply(colnames(object$xi), function(d) object$lag[object$p_value[, d] <= alpha])
  names(significant) <- colnames(object$xi)
  top <- arrayInd(which.max(object$xi), dim(object$xi))
  structure(
    list(
      series = object$series,
      settings = object$settings,
      threshold = object$threshold,
      significant = significant,
      max_xi = object$xi[top],
      max_direction = colnames(object$xi)[top[2]],
      max_lag_at = object$lag[top[1]],
      max_p = object$p_value[top]
    ),
    class = "summary.xi_ccf"
  )
}

#' @rdname xi_ccf-class
#' @export
print.summary.xi_ccf <- function(x, ...) {
  s <- x$settings
  cat("Xi cross-correlation of", x$series[["x"]], "and", x$series[["y"]],
      sprintf("(n = %d)\n", s$n))
  cat(surrogate_line(s, null_kind(s$null)), "\n", sep = "")
  cat(p_floor_line(s), "\n\n", sep = "")
  cat(sprintf("Largest xi: %s, %s at lag %d, p = %s\n", fmt(x$max_xi), x$max_direction,
              x$max_lag_at, fmt(x$max_p)))
  cat("Thresholds: lag 0", fmt_threshold(x$threshold[["lag0"]]), "| lags 1 and more",
      fmt_threshold(x$threshold[["lagged"]]), "\n")
  for (d in names(x$significant)) {
    cat(sprintf("Significant lags, %s: %s\n", d, list_or_none(x$significant[[d]])))
  }
  invisible(x)
}

#' @rdname xi_ccf-class
#' @export
plot.xi_ccf <- function(x, main = NULL, xlab = "Lag", ylab = "xi", ylim = NULL, ...) {
  directions <- colnames(x$xi)
  if (is.null(main)) main <- directions
  main <- rep_len(main, length(directions))
  if (is.null(ylim)) {
    ylim <- range(0, x$xi, x$threshold, na.rm = TRUE)
    ylim[2] <- ylim[2] + 0.08 * diff(ylim)
  }
  old <- graphics::par(mfrow = c(length(directions), 1))
  on.exit(graphics::par(old))
  max_lag <- max(x$lag)
  for (i in seq_along(directions)) {
    lag_panel(x$lag, x$xi[, i], x$threshold, x$p_value[, i] <= x$settings$alpha, main[i], xlab,
              ylab, ylim, ...)
    threshold_segment(0, 0, x$threshold[["lag0"]])
    if (max_lag >= 1) threshold_segment(1, max_lag, x$threshold[["lagged"]])
    threshold_legend(sprintf("%g%% family-wise thresholds", 100 * (1 - x$settings$alpha)),
                     "familywise")
  }
  invisible(x)
}
