#' Methods shared by the results of the lagged analyses
#'
#' [xi_acf()], [xi_ccf()] and [xi_matrix()] return objects of class `xi_analysis` beside their
#' own (`xi_acf`, `xi_ccf`, `xi_matrix`), with the same fields where the meaning is the same:
#' `lag`, `xi` (Chatterjee's xi of every cell and family), `p_pointwise`, `p_adjusted`,
#' `significant`, `threshold_pointwise`, `statistics` (every tested neighbour count), `tests`,
#' `joint`, `p_global`, `null`, `refinement`, `series` and `settings`. `print()` opens with what
#' was analysed, the statistics tested, the null and the answer of the global test, then shows
#' what is the analysis' own; `summary()` gives the same opening with how the IAAFT surrogates'
#' refinements went (median and largest rounds, how many the cap `max_iter` stopped, the largest
#' spectral discrepancy; see [iaaft()]) and the smallest attainable p-value, then the analysis'
#' own summary; `as.data.frame()` gives one row per cell (lag, and for the cross
#' analyses lead and follow) and family. The pages of the three classes ([xi_acf-class],
#' [xi_ccf-class], [xi_matrix-class]) say what each shows.
#'
#' @param x,object A result of [xi_acf()], [xi_ccf()] or [xi_matrix()].
#' @param row.names,optional Ignored; present for compatibility with [as.data.frame()].
#' @param ... Ignored.
#' @return `as.data.frame()`: a data frame with the cell's columns (`lag`, for the cross analyses
#'   also `lead` and `follow`; `lag_time`, the lag in the time units of a time series), `family`,
#'   `xi`, `p_pointwise`, `p_adjusted`, `significant` and `threshold_pointwise`. `summary()`: an
#'   object of class `summary.xi_acf`, `summary.xi_ccf` or `summary.xi_matrix`, and
#'   `summary.xi_analysis`. `print()` returns `x` invisibly.
#' @name xi_analysis-class
#' @keywords internal
NULL

#' @rdname xi_analysis-class
#' @export
print.xi_analysis <- function(x, ...) {
  s <- x$settings
  cat(heading(x)$title, s$window, header_lines(s, heading(x)$lags, x$p_global, x$tests,
                                               cross = !inherits(x, "xi_acf")),
      "", sep = "\n")
  print_body(x)
  invisible(x)
}

#' @rdname xi_analysis-class
#' @export
summary.xi_analysis <- function(object, ...) {
  top <- heading(object, summary = TRUE)
  structure(
    c(list(series = object$series, settings = object$settings, p_global = object$p_global,
           tests = object$tests, refinement = object$refinement, title = top$title, lags = top$lags,
           cross = !inherits(object, "xi_acf")),
      summary_parts(object)),
    class = c(paste0("summary.", class(object)[1]), "summary.xi_analysis")
  )
}

#' @rdname xi_analysis-class
#' @export
print.summary.xi_analysis <- function(x, ...) {
  s <- x$settings
  cat(x$title, s$window, header_lines(s, x$lags, x$p_global, x$tests, summary = TRUE,
                                      cross = x$cross, refinement = x$refinement),
      sep = "\n")
  print_summary_body(x)
  invisible(x)
}

#' @rdname xi_analysis-class
#' @export
as.data.frame.xi_analysis <- function(x, row.names = NULL, optional = FALSE, ...) {
  fams <- dimnames(x$xi)$family
  cells <- cell_frame(x)
  out <- cells[rep(seq_len(nrow(cells)), length(fams)), , drop = FALSE]
  rownames(out) <- NULL
  statistic_columns(out, x, rep(fams, each = nrow(cells)),
                    c("xi", "p_pointwise", "p_adjusted", "significant", "threshold_pointwise"))
}

# What a printed result or summary opens with: its title and its lags in words.
heading <- function(x, summary = FALSE) UseMethod("heading")

# What a printed result shows after the opening lines, and a summary after its own.
print_body <- function(x) UseMethod("print_body")
print_summary_body <- function(x) UseMethod("print_summary_body")

# The fields a summary has beside the ones all summaries share.
summary_parts <- function(object) UseMethod("summary_parts")

# One row per cell of the result's arrays, in their order, with the cell's keys.
cell_frame <- function(x) UseMethod("cell_frame")

cell_frame.default <- function(x) {
  d <- dimnames(x$xi)
  d$lag <- x$lag
  expand.grid(d[names(d) != "family"], KEEP.OUT.ATTRS = FALSE, stringsAsFactors = FALSE)
}
