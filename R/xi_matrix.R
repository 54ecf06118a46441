#' Lagged xi matrix of several series with surrogate tests
#'
#' Measures, for every ordered pair of series and every lag from 0 to `max_lag`, how far one series
#' is a function of the other: cell `[i, j, k]` is [xi_cor()] of series i at time t and series j
#' at time t + k, how far series j, k steps later, is a function of series i now. The matrix of
#' each lag is not symmetric. On the diagonal stand, at lag 0, each series against itself, and at
#' later lags its xi autocorrelation.
#'
#' All cross pairs (i different from j) are tested at once against surrogate maxima: every
#' surrogate set is analysed like the data, and two maxima over the cross pairs are kept, one at
#' lag 0 and one over lags 1 to `max_lag`. Lag-0 cells are tested against the first, the other
#' cells against the second, so the test is family-wise over all pairs (and lags); the diagonal
#' is not tested ([xi_acf()] tests serial dependence). By default (`null = "independent"`) each
#' series gets `n_surr` IAAFT surrogates of its own, so the test asks whether any series depends
#' on any other beyond what their own serial dependence produces by chance; `null =
#' "shared_phases"` draws multivariate IAAFT surrogates that give all series the same random
#' phases, under which the lag-0 test almost never fires and any linear lagged coupling counts as
#' dependence. The section *Choosing the null* of [xi_ccf()] explains the difference with measured
#' rejection rates.
#'
#' Under `"independent"` the draws from the random stream come in this order: the data's own xi
#' values (which draw only to break ties), then all surrogates of the first series, then all of
#' the second, and so on, then, surrogate by surrogate, the tie draws of the lagged xi matrix of
#' the s-th surrogates of all series, computed as for the data. The data's xi values are
#' identical under both nulls.
#'
#' Under `"shared_phases"`, when no series holds two equal values, the surrogates are made on
#' `getOption("morva.threads", 2)` threads (one on a single-core machine): their phases are drawn
#' in order on R's thread first, so the results and the random stream are exactly those of one
#' thread. Set `options(morva.threads = 1)` to keep to one.
#'
#' A p-value is `(1 + number of surrogate maxima >= the observed value) / (n_surr + 1)`; a cell is
#' significant when its p-value is at most `alpha`, the same as lying above its threshold.
#'
#' The surrogates are built on the normal scores of each series by default, for the reasons given
#' in the section *Surrogate scale* of [xi_acf()]; the xi values themselves are the same on either
#' scale.
#'
#' @inheritParams xi_acf
#' @param X A numeric matrix, multivariate time series or data frame of numeric columns: time
#'   along the rows, one series per column, at least two columns, no missing values and at least
#'   `max_lag + 2` rows.
#' @param max_lag Largest lag, a whole number >= 0. By default `10 * log10(n / k)` for n rows and k
#'   columns, as [stats::acf()] chooses it, and at most `n - 2`.
#' @param null The surrogates the null distributions come from: `"independent"` (the default),
#'   separate univariate IAAFT surrogates for each series, or `"shared_phases"`, multivariate
#'   IAAFT surrogates of all series together.
#' @return An object of class `xi_matrix` (see \link{xi_matrix-class}), a list with
#'   \describe{
#'     \item{`xi`}{the lagged xi matrix, an array of dimensions k x k x (`max_lag` + 1) with
#'       dimnames `lead`, `follow` (the column names) and `lag`.}
#'     \item{`p_value`}{an array of the same shape with the family-wise p-values of the cross
#'       pairs, `NA` on the diagonal.}
#'     \item{`threshold`}{the thresholds `lag0` and `lagged` (`NA` when `max_lag` is 0).}
#'     \item{`significant`}{a data frame of the cross pairs and lags whose xi exceeds its
#'       threshold, with columns `lead`, `follow`, `lag`, `xi`, `threshold` and `p_value`, by lag
#'       and then by decreasing xi.}
#'     \item{`null`}{the surrogate maxima, `lag0` and `lagged`, one value per surrogate.}
#'     \item{`settings`}{`n`, `max_lag`, `n_surr`, `max_iter`, `alpha`, `surrogate_scale` and
#'       `null`, the kind of surrogates.}
#'   }
#' @seealso [xi_ccf()] for two series in more detail.
#' @examples
#' # Daily log returns of four European stock indices
#' r <- diff(log(EuStockMarkets))
#' set.seed(1)
#' m <- xi_matrix(r, max_lag = 2, n_surr = 39)
#' m
#' round(m$xi[, , "1"], 3)
#' plot(m)
#' @export
xi_matrix <- function(X, max_lag = NULL, n_surr = 199, max_iter = 100, alpha = 0.05,
                      surrogate_scale = c("normal_scores", "data"),
                      null = c("independent", "shared_phases")) {
  surrogate_scale <- match.arg(surrogate_scale)
  null <- match.arg(null)
  M <- as_series_matrix(X, "X")
  s <- check_analysis_settings(nrow(M), ncol(M), max_lag, n_surr, max_iter, alpha, 0, "X")
  check_finite_for_scale(M, "X", surrogate_scale, s$n_surr)

  Ms <- on_surrogate_scale(M, surrogate_scale)
  shared <- null == "shared_phases"
  raw <- compute_xi_matrix_maxstat_cpp(Ms, s$max_lag, if (shared) s$n_surr else 0L, s$max_iter)
  xi <- raw$xi_emp
  dim(xi) <- c(ncol(M), ncol(M), s$max_lag + 1)
  dimnames(xi) <- list(lead = colnames(M), follow = colnames(M), lag = 0:s$max_lag)
  surrogate_max <- if (shared) {
    list(lag0 = as.vector(raw$max_dist_lag0), lagged = as.vector(raw$max_dist_lagged))
  } else {
    independence_null(Ms, distinct_pairs(ncol(M)), s$max_lag, s$n_surr, s$max_iter)
  }
  new_xi_matrix(xi, surrogate_max, c(s, surrogate_scale = surrogate_scale, null = null))
}

# The result from the cube of empirical values and the surrogate maxima, whichever surrogates
# these came from.
new_xi_matrix <- function(xi, null, settings) {
  lag <- slice.index(xi, 3) - 1L
  p_value <- split_p_values(xi, lag, null)
  p_value[slice.index(xi, 1) == slice.index(xi, 2)] <- NA
  out <- list(
    xi = xi,
    p_value = p_value,
    threshold = split_thresholds(null, settings$alpha, dim(xi)[3] - 1),
    significant = NULL,
    null = null,
    settings = settings
  )
  cells <- cells_data_frame(out)
  hits <- cells[!is.na(cells$p_value) & cells$p_value <= settings$alpha, ]
  hits <- hits[order(hits$lag, -hits$xi), ]
  rownames(hits) <- NULL
  out$significant <- hits
  structure(out, class = "xi_matrix")
}

cells_data_frame <- function(x) {
  d <- dimnames(x$xi)
  lag <- as.integer(d$lag)
  grid <- expand.grid(lead = d$lead, follow = d$follow, lag = lag, stringsAsFactors = FALSE)
  threshold <- ifelse(grid$lag == 0, x$threshold[["lag0"]], x$threshold[["lagged"]])
  threshold[grid$lead == grid$follow] <- NA
  data.frame(grid, xi = as.vector(x$xi), threshold = threshold, p_value = as.vector(x$p_value))
}

#' Methods for lagged xi matrix results
#'
#' An `xi_matrix` object is what [xi_matrix()] returns. `print()` shows the thresholds and the
#' significant cross pairs; `summary()` counts the significant cross pairs per lag and names the
#' strongest; `as.data.frame()` gives one row per cell of the lagged matrix, the diagonal with `NA`
#' threshold and p-value; `plot()` draws one heat map per lag, leading series down the side and
#' following series along the top, with each cell's value written in it (up to 8 series) and the
#' significant cells framed. The diagonal at lag 0 (each series against itself) is left blank.
#'
#' @param x,object An `xi_matrix` object.
#' @param row.names,optional Ignored; present for compatibility with [as.data.frame()].
#' @param lags The lags to plot, by default all.
#' @param main Overall title.
#' @param col Colours of the heat maps, from low to high xi.
#' @param ... Further graphical parameters for [graphics::image()] in `plot()`; ignored otherwise.
#' @return `as.data.frame()`: a data frame with columns `lead`, `follow`, `lag`, `xi`, `threshold`
#'   and `p_value`. `summary()`: an object of class `summary.xi_matrix`. `print()` and `plot()`
#'   return `x` invisibly.
#' @name xi_matrix-class
#' @examples
#' set.seed(4)
#' m <- xi_matrix(cbind(mdeaths, fdeaths, ldeaths = log(ldeaths)), max_lag = 3, n_surr = 39)
#' summary(m)
#' head(as.data.frame(m))
#' plot(m, lags = 0:1)
NULL

#' @rdname xi_matrix-class
#' @export
as.data.frame.xi_matrix <- function(x, row.names = NULL, optional = FALSE, ...) {
  cells_data_frame(x)
}

#' @rdname xi_matrix-class
#' @export
print.xi_matrix <- function(x, ...) {
  s <- x$settings
  d <- dimnames(x$xi)
  cat(sprintf("Lagged xi matrix of %d series (%s)\n", length(d$lead),
              paste(d$lead, collapse = ", ")))
  cat(sprintf("n = %d, lags 0 to %s\n", s$n, d$lag[length(d$lag)]))
  cat(surrogate_line(s, null_kind(s$null)), "\n", sep = "")
  cat("Thresholds: lag 0", fmt_threshold(x$threshold[["lag0"]]), "| lags 1 and more",
      fmt_threshold(x$threshold[["lagged"]]), "\n\n")
  if (nrow(x$significant) == 0) {
    cat("No cross pair exceeds its threshold.\n")
  } else {
    cat("Cross pairs above their thresholds (p <= ", format(s$alpha), "):\n", sep = "")
    print_table(x$significant[c("lead", "follow", "lag", "xi", "p_value")])
  }
  invisible(x)
}

#' @rdname xi_matrix-class
#' @export
summary.xi_matrix <- function(object, ...) {
  cells <- cells_data_frame(object)
  cross <- cells[cells$lead != cells$follow, ]
  lags <- as.integer(dimnames(object$xi)$lag)
  counts <- vapply(lags, function(l) sum(object$significant$lag == l), integer(1))
  structure(
    list(
      settings = object$settings,
      series = dimnames(object$xi)$lead,
      threshold = object$threshold,
      per_lag = data.frame(lag = lags, significant = counts, cross_pairs = nrow(cross) %/%
                             length(lags)),
      strongest = utils::head(cross[order(-cross$xi), ], 5)
    ),
    class = "summary.xi_matrix"
  )
}

#' @rdname xi_matrix-class
#' @export
print.summary.xi_matrix <- function(x, ...) {
  s <- x$settings
  cat(sprintf("Lagged xi matrix of %d series (n = %d)\n", length(x$series), s$n))
  cat(surrogate_line(s, null_kind(s$null)), "\n", sep = "")
  cat(p_floor_line(s), "\n", sep = "")
  cat("Thresholds: lag 0", fmt_threshold(x$threshold[["lag0"]]), "| lags 1 and more",
      fmt_threshold(x$threshold[["lagged"]]), "\n\n")
  cat("Significant cross pairs per lag:\n")
  print_table(x$per_lag)
  cat("\nStrongest cross pairs:\n")
  print_table(x$strongest)
  invisible(x)
}

#' @rdname xi_matrix-class
#' @export
plot.xi_matrix <- function(x, lags = NULL, main = "Lagged xi matrix",
                           col = grDevices::hcl.colors(64, "YlOrRd", rev = TRUE), ...) {
  all_lags <- as.integer(dimnames(x$xi)$lag)
  if (is.null(lags)) lags <- all_lags
  unknown <- setdiff(lags, all_lags)
  if (length(unknown) > 0) {
    fail(sys.call(), "`lags` not in the result: ", paste(unknown, collapse = ", "))
  }
  names <- dimnames(x$xi)$lead
  k <- length(names)
  shown <- x$xi
  shown[, , 1][diag(k) == 1] <- NA
  zlim <- range(0, shown[, , as.character(lags)], na.rm = TRUE)
  old <- graphics::par(mfrow = grDevices::n2mfrow(length(lags)), oma = c(1.5, 0, 2, 0),
                       mar = c(1, 5, 5, 1))
  on.exit(graphics::par(old))
  for (l in lags) {
    heat_panel(shown[, , as.character(l)], x$p_value[, , as.character(l)] <= x$settings$alpha,
               names, zlim, col, paste("lag", l), ...)
  }
  graphics::mtext(main, outer = TRUE, cex = 1.2, font = 2)
  graphics::mtext("rows: leading series at time t; columns: following series at time t + lag",
                  side = 1, outer = TRUE, cex = 0.8)
  invisible(x)
}

# One lag's matrix drawn as it prints: leading series as rows from the top, following series as
# columns from the left.
heat_panel <- function(z, significant, names, zlim, col, title, ...) {
  k <- length(names)
  graphics::image(seq_len(k), seq_len(k), t(z)[, k:1, drop = FALSE], zlim = zlim, col = col,
                  axes = FALSE, xlab = "", ylab = "", ...)
  graphics::axis(3, at = seq_len(k), labels = names, las = 2, cex.axis = 0.8, tick = FALSE)
  graphics::axis(2, at = seq_len(k), labels = rev(names), las = 1, cex.axis = 0.8, tick = FALSE)
  graphics::title(title, line = 3.5)
  graphics::box()
  hit <- which(!is.na(significant) & significant, arr.ind = TRUE)
  if (nrow(hit) > 0) {
    graphics::rect(hit[, 2] - 0.5, k - hit[, 1] + 0.5, hit[, 2] + 0.5, k - hit[, 1] + 1.5,
                   lwd = 3, border = "black")
  }
  if (k <= 8) {
    at <- which(!is.na(z), arr.ind = TRUE)
    dark <- (z[at] - zlim[1]) > 0.6 * diff(zlim)
    graphics::text(at[, 2], k - at[, 1] + 1, fmt(z[at], 2), cex = 0.75,
                   col = ifelse(dark, "white", "black"))
  }
}
