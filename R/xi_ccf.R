#' Xi cross-correlation with surrogate tests
#'
#' Measures how far one series is a function of the other at lags 0 to `max_lag`, in both lead
#' directions: the "x -> y" value at lag k is the xi of `x[t]` and `y[t + k]`, how far `y`, k steps
#' later, is a function of `x` now; the "y -> x" value is the xi of `y[t]` and `x[t + k]`. Since xi
#' is not symmetric, the two directions differ even at lag 0. The reported value is Chatterjee's
#' xi, computed on the values (`"values"`) and on their magnitudes (`"magnitudes"`, both series'
#' distances from their medians in ranks), which see a dependence of one series' volatility on the
#' other; the test uses the boosted xi of [xi_cor()] at a few neighbour counts, as [xi_acf()] does
#' (section *What is reported and what is tested*). With `portmanteau = TRUE` (the default) one
#' more family joins the global test: for each direction, the cross-correlations of the squared
#' normal scores of the lead at t and the follow at t + k summed over k = 1 to 10, whatever
#' `max_lag` (`"squares"` in `windows`), which finds volatility that spills over from one series to
#' the other through many small lags, where each lag's xi is weak.
#'
#' @section What is tested:
#' The **null hypothesis** of the default is that the two series are independent of each other:
#' each series gets `n_surr` surrogates of its own with its own random phases, so a surrogate pair
#' keeps each series' values and autocorrelation but has no dependence between the series. A series
#' of 10 or more distinct values gets IAAFT surrogates (see [iaaft()]; `null = "independent"` gives
#' them to both), a series of fewer latent-Gaussian surrogates (`null = "latent"` gives them to both;
#' see [xi_acf()], section *Series with few distinct values*, for what they are, and
#' `vignette("morva")`, section "Series with few distinct values", for their rates). A rejection
#' means that the series depend on each other (at some lag, in values or magnitudes) beyond what
#' their own serial dependence produces by chance. This is the null to use for the usual questions: is there any
#' simultaneous dependence, does one series lead the other, at which lags.
#'
#' `null = "shared_phases"` gives both series of each surrogate the same random phases
#' (multivariate IAAFT), as the package's registered routines do. Every surrogate pair is then as
#' tightly coupled at lag 0 as the two spectra allow, whatever the data's own coupling, and has
#' lost the data's lead-lag structure: the lag-0 test almost never fires, even on strong
#' simultaneous dependence, and the lagged test fires on any linear lagged coupling. Use it to
#' reproduce results obtained with it, not to decide whether two series depend on each other.
#' Measured with `bench/studies/null-rates.R` (n = 300, 5 lags, 99 surrogates, M = 20 neighbours, 100 pairs
#' a row, x an AR(1) with phi = 0.5 and noise of standard deviation 1 unless said otherwise): the
#' share of pairs with a lag-0 statistic declared / a later-lag statistic declared / a rejection
#' of the global test at 5 %:
#'
#' | pair of series | `"shared_phases"` | `"independent"` |
#' |---|---|---|
#' | two independent AR(1), phi = 0.5 (nothing to find) | 0.00 / 0.01 / 0.01 | 0.03 / 0.04 / 0.07 |
#' | two independent AR(1), phi = 0.9 (nothing to find) | 0.00 / 0.00 / 0.00 | 0.03 / 0.05 / 0.06 |
#' | `y[t] = 0.8 x[t] + noise` (lag 0) | 0.00 / 0.08 / 0.08 | 1.00 / 0.86 / 1.00 |
#' | `y[t] = 0.8 x[t - 2] + noise` (linear, lag 2) | 0.00 / 1.00 / 1.00 | 0.07 / 1.00 / 1.00 |
#' | `y[t] = 0.5 (x[t - 1]^2 - 1) + noise` (nonlinear, lag 1) | 0.00 / 1.00 / 1.00 | 0.14 / 1.00 / 1.00 |
#'
#' Where x is autocorrelated, a dependence at one lag is a real, weaker dependence at the
#' neighbouring lags too, which is why the independence null also declares later lags of the
#' lag-0 pair. The shared-phase null never found the lag-0 dependence.
#'
#' @section How the answer is given:
#' The statistics form families: lag 0 and the later lags apart (their null distributions
#' differ), each for the values and the magnitudes, over both directions. Each family is compared
#' with the surrogates' family maxima, and all are combined into **one global test**, `p_global`
#' of [summary()][xi_ccf-class], which rejects with probability at most `alpha` when the series are
#' independent. The **significant** lags (marked `*`) are those this one procedure declares, so
#' the chance that any lag is declared when there is nothing to find is at most `alpha`. The
#' pointwise p-values (each lag against the surrogates' values at the same lag and direction) are
#' kept too; a lag marked `.` is significant pointwise only. See [xi_acf()] for the details of the
#' global test, the surrogate scale, the end matching and the reproducibility of the draws.
#'
#' When both `x` and `y` are time series, their common time window is analysed (as
#' [stats::ccf()] does); series of different frequencies are refused. With `na.action =
#' na.pass` each series keeps its own gaps, each statistic uses the pairs whose two values are
#' present, and each series' surrogates carry that series' gaps (see [xi_acf()], section *Missing
#' values*); another `na.action` is applied to the two series together (`na.omit` drops the time
#' points where either is missing). The lags are steps; for time
#' series they are also given in the series' time units. zoo and xts series are merged on their
#' index (next section).
#'
#' @section Time indexes:
#' When `x` or `y` is a zoo or xts series (packages \pkg{zoo} and \pkg{xts}) and the other has times
#' too (zoo, xts or `ts`, which [zoo::as.zoo()] gives a `yearmon` or `yearqtr` index when monthly or
#' quarterly), the two are merged on their index, keeping the times both have: the inner merge
#' of `zoo::merge.zoo(all = FALSE)`. That is how two markets with different holidays meet. For
#' now a time that only one series has is dropped, and the printed result says which times were
#' analysed and how many values each series had: "common times 2021-03-29 to 2021-06-18, 57 of 60
#' and 58 values" means that `x` lost 3 values and `y` 1. A missing value at a shared time is
#' handled as `na.action` says. The indexes must be of one kind (both `Date`, both `POSIXct`,
#' ...) and without repeated times.
#'
#' Each index, and the times the two share, must be regular as [zoo::is.regular()] decides (see
#' [xi_acf()], section *Time indexes*): equally spaced times give lags in time units as for a `ts`;
#' times on a grid with gaps, such as trading days, make a lag count shared observations (lag 1 of
#' a Friday is the next day both markets traded), and the printed line says so. Any other index is
#' refused with a message that lags need equally spaced times; [xi_cor()] compares such series at
#' their shared times. A zoo or xts series and a series without times pair by position, at the
#' same length.
#'
#' Draws under `"independent"`: the data's statistics (which draw only for ties), then surrogate by
#' surrogate the phases of x's surrogate, then those of y's, then its statistics. Under
#' `"shared_phases"`: the data's statistics, then surrogate by surrogate its shared phases and its
#' statistics. With `ties = "position"`, `neighbours = 1`, `magnitudes = FALSE`, `surrogate_scale
#' = "data"` and `end_match = FALSE`, `null = "shared_phases"` gives the registered
#' cross-correlation routine's statistics exactly.
#'
#' @inheritParams xi_acf
#' @param portmanteau `TRUE` (the default) to test, besides the xi families, the squared normal
#'   scores' cross-correlations summed over lags 1 to 10 in each direction; `FALSE` gives the
#'   global test of the xi families alone, as before this family came in.
#' @param x,y Numeric vectors or univariate time series (`ts`, zoo or xts), at least `max_lag + 2`
#'   long; of equal length unless both have times (see the section *Time indexes*); missing values
#'   as `na.action` says.
#' @param max_lag Largest lag, a whole number >= 0; by default 5 (at most `n - 2`).
#' @param bidirectional `TRUE` (the default) to analyse both lead directions, `FALSE` for "x -> y"
#'   only.
#' @param null The surrogates the null distributions come from: `NULL` (the default), separate
#'   surrogates for each series, latent-Gaussian for a series of fewer than 10 distinct values and
#'   IAAFT otherwise; `"independent"`, separate univariate IAAFT surrogates for each series;
#'   `"latent"`, separate latent-Gaussian surrogates for each series; or `"shared_phases"`,
#'   multivariate IAAFT surrogates of the pair. See the section *What is tested*.
#' @return An object of class `xi_ccf` (see \link{xi_ccf-class}), a list with
#'   \describe{
#'     \item{`lag`}{the lags, `0:max_lag`.}
#'     \item{`xi`}{Chatterjee's xi of every lag and direction, an array lag x direction x family.}
#'     \item{`p_pointwise`, `p_adjusted`, `significant`, `threshold_pointwise`}{arrays of the same
#'       shape: the coefficients' p-values against the surrogates' coefficients at the same lag
#'       and direction, the smallest p-value of each cell's tested statistics in the global test
#'       (see [xi_acf()]), the cells the global test declares, and the coefficients' pointwise
#'       thresholds.}
#'     \item{`statistics`}{the boosted xi of every cell and neighbour count computed, an array
#'       lag x direction x neighbours x family.}
#'     \item{`windows`}{the squared normal scores' sums over lags 1 to 10, as in [xi_acf()]:
#'       one row per direction (`NULL` with `portmanteau = FALSE`).}
#'     \item{`tests`}{the families of the global test, as in [xi_acf()]; lag 0 and the later lags
#'       are tested against maxima of their own within each family.}
#'     \item{`p_global`}{the p-value of the global test.}
#'     \item{`null`}{the surrogate statistics: `pointwise`, an array lag x direction x family x
#'       `n_surr` of the coefficients, and `max`, an array `n_surr` x lag group x test of the
#'       maxima of every family of the global test.}
#'     \item{`series`}{the names of `x` and `y`; when they are the same, the second is told apart
#'       by a number, "x (2)".}
#'     \item{`refinement`}{how the IAAFT surrogates were refined: `rounds` and `discrepancy`,
#'       matrices with one row per surrogate and one column per series, the rounds each surrogate's
#'       refinement took and its spectral discrepancy (see [iaaft()]); `NA` for series whose
#'       surrogates are not refined (latent-Gaussian surrogates, permutations). `summary()` shows
#'       them in one line.}
#'     \item{`settings`}{the settings of the analysis, with `window`, the line describing the
#'       common times of two time series, and `rows`, the rows analysed.}
#'   }
#' @seealso [xi_acf()] for one series, [xi_matrix()] for several, [stats::ccf()] for the linear
#'   cross-correlation; `vignette("morva")`, section "Two series: monthly lung deaths of men and
#'   women", for a worked example.
#' @examples
#' # Daily log returns of the DAX and the FTSE
#' r <- diff(log(EuStockMarkets[1:600, ]))
#' set.seed(1)
#' cc <- xi_ccf(r[, "DAX"], r[, "FTSE"], n_surr = 39)
#' cc
#' summary(cc)
#' plot(cc)
#' head(as.data.frame(cc))
#' @export
xi_ccf <- function(x, y, max_lag = NULL, n_surr = 199, max_iter = 100, bidirectional = TRUE,
                   alpha = 0.05, null = NULL, neighbours = NULL,
                   ties = "chatterjee", magnitudes = TRUE, portmanteau = TRUE,
                   surrogate_scale = "normal_scores", end_match = TRUE,
                   backend = "threads", na.action = na.fail,
                   rank_tolerance = 1e-3) {
  call <- sys.call()
  if (missing(y)) {
    fail(call, "`y` is missing: xi_ccf() compares two series; use xi_acf() for one, xi_matrix() ",
         "for several")
  }
  args <- as.list(environment())
  # Every method finds a direction by its label, so xi_ccf(x, x) must not label both "x -> x".
  series <- distinct_labels(c(x = series_name(substitute(x), "x"),
                              y = series_name(substitute(y), "y")))
  lagged_index(x, "x", call)
  lagged_index(y, "y", call)
  na <- check_na_action(na.action, substitute(na.action), call)
  aligned <- align_series(x, y, call, keep_missing = na$kind != "fail")
  X <- cbind(aligned$x, aligned$y)
  colnames(X) <- series
  missing <- missing_record(X, na)
  if (na$kind == "apply") X <- applied_to_columns(X, na, "x and y", call)
  bidirectional <- check_flag(bidirectional, "bidirectional", call)
  opened <- open_analysis(call, X, args, serial = FALSE, c("x", "y"),
                          list(bidirectional = bidirectional, tsp = window_tsp(aligned$window),
                               window = lagged_window_label(aligned$window, c("x", "y"), call),
                               missing = missing))
  s <- opened$settings
  directions <- if (bidirectional) 2L else 1L
  lag <- 0:s$max_lag
  # Items run over the directions within each lag; cells over the lags within each direction.
  items <- expand.grid(direction = seq_len(directions), lag = lag)
  items <- data.frame(lead = items$direction, follow = 3L - items$direction, lag = items$lag,
                      group = as.integer(items$lag > 0),
                      cell = items$lag + 1L + length(lag) * (items$direction - 1L))
  layout <- list(cells = list(lag = lag, direction = direction_labels(series)[seq_len(directions)]),
                 empirical = items, surrogate = items, groups = lag_groups,
                 windows = window_layout(s$portmanteau_families, seq_len(directions),
                                         3L - seq_len(directions)))
  raw <- run_lagged_analysis(opened$data, layout, s, call)
  new_xi_analysis(raw, layout, s, series, "xi_ccf")
}

direction_labels <- function(series) {
  c(paste(series[["x"]], "->", series[["y"]]), paste(series[["y"]], "->", series[["x"]]))
}

#' Methods for xi cross-correlation results
#'
#' An `xi_ccf` object is what [xi_ccf()] returns. `print()` shows, for each direction, the
#' statistics of both families with their p-values in the global test and marks; `summary()` gives the global
#' test and the significant lags of each direction and family; `as.data.frame()` gives one row per
#' direction, lag and family; `plot()` draws one panel per direction and family with the
#' coefficients as vertical bars, the pointwise thresholds as dashed lines and significant lags in
#' their own colour, with the answer of the global test under the figure's title and one legend below the
#' panels. In the figure, series names are shortened around "..." to at most 20 characters, fewer
#' where the panels are too narrow for them.
#'
#' @param x An `xi_ccf` object.
#' @param ... Further graphical parameters (`col`, `lwd`, `ylim`, `cex`, ...) for
#'   [plot.default()] in every panel of `plot()`, where `main` titles the figure (the panels keep
#'   their names); ignored otherwise.
#' @return `plot()` returns `x` invisibly. The methods shared with the other analyses
#'   (`print()`, `summary()` and `as.data.frame()`, one row per direction, lag and family) are
#'   described in [xi_analysis-class].
#' @name xi_ccf-class
#' @examples
#' set.seed(3)
#' cc <- xi_ccf(mdeaths, fdeaths, max_lag = 6, n_surr = 39)
#' summary(cc)
#' head(as.data.frame(cc))
#' plot(cc)
NULL

heading.xi_ccf <- function(x, summary = FALSE) {
  list(title = paste("Xi cross-correlation of", x$series[["x"]], "and", x$series[["y"]], ""),
       lags = sprintf("lags 0 to %d", x$settings$max_lag))
}

cell_frame.xi_ccf <- function(x) {
  directions <- seq_along(dimnames(x$xi)$direction)
  leads <- c(x$series[["x"]], x$series[["y"]])[directions]
  follows <- c(x$series[["y"]], x$series[["x"]])[directions]
  direction <- rep(directions, each = length(x$lag))
  data.frame(lead = leads[direction], follow = follows[direction], lag = x$lag)
}

print_body.xi_ccf <- function(x) {
  directions <- dimnames(x$xi)$direction
  for (d in directions) {
    cat(if (d != directions[1]) "\n", d, "\n", sep = "")
    print_lag_table(x, function(field, f) field[, d, f])
  }
  windows <- window_lines(x)
  if (length(windows) > 0) cat("\n", paste0(windows, "\n"), sep = "")
  cat(marks_legend(x$settings$alpha), sep = "")
}

summary_parts.xi_ccf <- function(object) {
  d <- dimnames(object$xi)
  significant <- list()
  for (dir in d$direction) {
    for (f in d$family) {
      significant[[paste0(dir, ", ", f)]] <- object$lag[object$significant[, dir, f]]
    }
  }
  top <- arrayInd(which.max(object$xi), dim(object$xi))
  if (nrow(top) == 0) top <- matrix(NA_integer_, 1, 3)
  list(significant = significant,
       largest = list(xi = object$xi[top], direction = d$direction[top[2]],
                      family = d$family[top[3]], lag = object$lag[top[1]]),
       windows = window_lines(object))
}

print_summary_body.summary.xi_ccf <- function(x) {
  s <- x$settings
  if (!is.na(x$largest$xi)) {
    cat(sprintf("Largest statistic: %s, %s (%s) at %s\n", fmt(x$largest$xi), x$largest$direction,
                x$largest$family, lag_list(x$largest$lag, s$tsp)))
  }
  for (key in names(x$significant)) {
    cat(sprintf("Significant, %s: %s\n", key, lag_list(x$significant[[key]], s$tsp)))
  }
  cat(sprintf("%s\n", x$windows), sep = "")
}

#' @rdname xi_ccf-class
#' @export
plot.xi_ccf <- function(x, ...) {
  panel_title <- function(direction, family) paste0(direction, " (", family, ")")
  shown <- with_fitting_names(x, function(shown) {
    d <- dimnames(shown$xi)
    panel_titles_fit(outer(d$direction, d$family, panel_title), length(d$family))
  })
  d <- dimnames(shown$xi)
  panels <- list()
  for (dir in d$direction) {
    for (f in d$family) {
      panels[[length(panels) + 1]] <- list(
        title = panel_title(dir, f), xi = shown$xi[, dir, f],
        significant = shown$significant[, dir, f],
        thresholds = list(list(kind = "pointwise", x = shown$lag,
                               y = shown$threshold_pointwise[, dir, f]))
      )
    }
  }
  bar_figure(shown, panels, c(length(d$direction), length(d$family)),
             paste("Xi cross-correlation of", shown$series[["x"]], "and", shown$series[["y"]]),
             ...)
  invisible(x)
}
