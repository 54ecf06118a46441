#' Lagged xi matrix of several series with surrogate tests
#'
#' Measures, for every ordered pair of series and every lag from 0 to `max_lag`, how far one series
#' is a function of the other: cell `[i, j, k, family]` is Chatterjee's xi ([xi_cor()]) of series i
#' at time t and series j at time t + k, how far series j, k steps later, is a function of series i
#' now, on the values (`"values"`) or on their magnitudes (`"magnitudes"`). The matrix of each lag
#' is not symmetric. On the diagonal stand, at lag 0, each series against itself, and at later
#' lags its xi autocorrelation. The test uses the boosted xi at a few neighbour counts, as
#' [xi_acf()] does (section *What is reported and what is tested*).
#'
#' @section What is tested:
#' All cross pairs (i different from j) are tested at once. The **null hypothesis** of the default
#' is that the series are independent of each other: each series gets `n_surr` surrogates of its
#' own (IAAFT surrogates, or latent-Gaussian ones for a series of fewer than 10 distinct values, as
#' in [xi_ccf()]; `null = "independent"` gives every series IAAFT surrogates, `null = "latent"`
#' latent-Gaussian ones), so a rejection means that some series depends on some
#' other (at some lag, in values or magnitudes) beyond what their own serial dependence produces by
#' chance. `null = "shared_phases"` draws multivariate IAAFT surrogates that give all series the
#' same random phases, under which the lag-0 test almost never fires and any linear lagged coupling
#' counts as dependence; the section *What is tested* of [xi_ccf()] explains the difference with
#' measured rejection rates. The diagonal is not tested ([xi_acf()] tests serial dependence).
#'
#' The cross pairs form families (lag 0 and the later lags apart, values and magnitudes apart),
#' each compared with the surrogates' family maxima over all cross pairs, and all are combined into
#' **one global test**, `p_global`, which rejects with probability at most `alpha` when the series
#' are independent. The **significant** cells are those this one procedure declares, so the chance
#' that any cell is declared when there is nothing to find is at most `alpha`. See [xi_acf()] for
#' the details of the global test, the surrogate scale, the end matching and the reproducibility of
#' the draws: the data's statistics first, then surrogate by surrogate its draws (the phases of
#' each series in turn, or the shared phases) and its statistics. With `ties = "position"`,
#' `neighbours = 1`, `magnitudes = FALSE`, `surrogate_scale = "data"` and `end_match = FALSE`,
#' `null = "shared_phases"` gives the registered matrix routine's statistics exactly.
#'
#' The surrogate statistics are reduced to their family maxima as they are made, so memory grows
#' with the number of series times their length, not with the number of surrogates; each thread
#' holds one surrogate set with its orders.
#'
#' @inheritParams xi_acf
#' @param portmanteau `TRUE` (the default) to test, besides the xi families, the squared normal
#'   scores' cross-correlations summed over lags 1 to 10 of every ordered pair of series (one
#'   family of the global test); `FALSE` gives the global test of the xi families alone.
#' @param X A numeric matrix, multivariate time series (`ts`, zoo or xts) or data frame of numeric
#'   columns: time along the rows, one series per column, at least two columns and at least
#'   `max_lag + 2` rows; missing values as `na.action` says (with `na.pass` each series keeps its
#'   own gaps, as in [xi_ccf()]; another function is applied to the matrix). Or a list of
#'   univariate series with times (zoo, xts or `ts`), merged on their index as [xi_ccf()] merges
#'   two (section *Time indexes*), keeping the times all of them have; the series are named after
#'   the list, or else after their own column names. A zoo or xts index must be regular as
#'   [xi_acf()], section *Time indexes*, says.
#' @param max_lag Largest lag, a whole number >= 0; by default 5 (at most `n - 2`).
#' @param null The surrogates the null distributions come from: `NULL` (the default), separate
#'   surrogates for each series, latent-Gaussian for a series of fewer than 10 distinct values and
#'   IAAFT otherwise; `"independent"`, separate univariate IAAFT surrogates for each series;
#'   `"latent"`, separate latent-Gaussian surrogates for each series; or `"shared_phases"`,
#'   multivariate IAAFT surrogates of all series together.
#' @return An object of class `xi_matrix` (see \link{xi_matrix-class}), a list with
#'   \describe{
#'     \item{`xi`}{the lagged matrices of Chatterjee's xi, an array of dimensions k x k x (`max_lag` + 1) x
#'       families with dimnames `lead`, `follow` (the column names), `lag` and `family`.}
#'     \item{`p_adjusted`, `significant`}{arrays of the same shape: the smallest p-value of each
#'       cross pair's tested statistics in the global test (see [xi_acf()]; `NA` on the
#'       diagonal), and the cells the global test declares.}
#'     \item{`statistics`}{the boosted xi of every cell and neighbour count computed, an array k x
#'       k x (`max_lag` + 1) x neighbours x family.}
#'     \item{`windows`}{the squared normal scores' sums over lags 1 to 10, as in [xi_acf()]:
#'       one row per ordered pair of series (`NULL` with `portmanteau = FALSE`).}
#'     \item{`tests`}{the families of the global test, as in [xi_acf()].}
#'     \item{`p_global`}{the p-value of the global test.}
#'     \item{`null`}{`max`, an array `n_surr` x lag group x test of the surrogates' maxima in
#'       every family of the global test.}
#'     \item{`refinement`}{how the IAAFT surrogates were refined: `rounds` and `discrepancy`,
#'       matrices with one row per surrogate and one column per series, the rounds each surrogate's
#'       refinement took and its spectral discrepancy (see [iaaft()]); `NA` for series whose
#'       surrogates are not refined (latent-Gaussian surrogates, permutations). `summary()` shows
#'       them in one line.}
#'     \item{`settings`}{the settings of the analysis, with `rows`, the rows analysed, and for zoo
#'       or xts series `window`, the line describing the times analysed.}
#'   }
#' @seealso [xi_ccf()] for two series in more detail; `vignette("morva")`, section "Several
#'   series: European stock indices", for a worked example.
#' @examples
#' # Daily log returns of four European stock indices
#' r <- diff(log(EuStockMarkets[1:500, ]))
#' set.seed(1)
#' m <- xi_matrix(r, max_lag = 2, n_surr = 39)
#' m
#' round(m$xi[, , "1", "values"], 3)
#' plot(m)
#' @export
xi_matrix <- function(X, max_lag = NULL, n_surr = 199, max_iter = 100, alpha = 0.05,
                      null = NULL, neighbours = NULL,
                      ties = "chatterjee", magnitudes = TRUE, portmanteau = TRUE,
                      surrogate_scale = "normal_scores", end_match = TRUE,
                      backend = "threads", na.action = na.fail,
                      rank_tolerance = 1e-3) {
  call <- sys.call()
  args <- as.list(environment())
  na <- check_na_action(na.action, substitute(na.action), call)
  keep <- na$kind != "fail"
  if (is.list(X) && !is.data.frame(X)) {
    aligned <- align_series_list(X, call)
    M <- as_series_matrix(aligned$values, "X", call, keep_missing = keep)
    time_base <- list(tsp = window_tsp(aligned$window), window = aligned$label)
  } else {
    M <- as_series_matrix(X, "X", call, keep_missing = keep)
    time_base <- single_time_base(X, "X", call)
  }
  missing <- missing_record(M, na)
  if (na$kind == "apply") M <- applied_to_columns(M, na, "X", call)
  opened <- open_analysis(call, M, args, serial = FALSE, "X", c(time_base, list(missing = missing)))
  s <- opened$settings
  k <- ncol(M)
  lag <- 0:s$max_lag
  # Items run over the lags within follows within leads, every pair's statistics on the data and
  # the cross pairs' on the surrogates; cells over leads within follows within lags.
  items <- expand.grid(lag = lag, follow = seq_len(k), lead = seq_len(k))
  items <- data.frame(items[c("lead", "follow", "lag")], group = as.integer(items$lag > 0),
                      cell = items$lead + k * (items$follow - 1L) + k * k * items$lag)
  layout <- list(cells = list(lead = colnames(M), follow = colnames(M), lag = lag),
                 empirical = items, surrogate = items[items$lead != items$follow, ],
                 groups = lag_groups, windows = with(
                   items[items$lag == 0 & items$lead != items$follow, ],
                   window_layout(s$portmanteau_families, lead, follow)))
  raw <- run_lagged_analysis(opened$data, layout, s, call)
  new_xi_analysis(raw, layout, s, colnames(M), "xi_matrix")
}

#' Methods for lagged xi matrix results
#'
#' An `xi_matrix` object is what [xi_matrix()] returns. `print()` shows the global test and the
#' significant cells; `summary()` counts the significant cross pairs per lag and family and names
#' the strongest; `as.data.frame()` gives one row per cell of the lagged matrices, the diagonal with
#' `NA` p-value; `plot()` draws, for each family, a heat map of the cross pairs (rows,
#' "lead -> follow", grouped by the leading series) by lag (columns), with a colour key, the answer
#' of the global test under the title, a dot on the significant cells and a cross on cells without
#' a statistic (a constant series). The default colours (`hcl.colors(64, "viridis")`) are
#' sequential, readable by colour-blind readers and in greyscale, and the dots are black or white,
#' whichever stands out on their tile. With more cross pairs than fit, only every few rows are
#' labelled, at a readable size. Each series against itself is not shown (see [xi_acf()]).
#'
#' @param x An `xi_matrix` object.
#' @param col Colours of the heat maps, from low to high xi.
#' @param ... Further graphical parameters for [graphics::image()] in `plot()`: `zlim` sets one
#'   range for the tiles and the key (values beyond it take the colour of its nearest end), `main`
#'   replaces the overall title; ignored otherwise.
#' @return `plot()` returns `x` invisibly. The methods shared with the other analyses
#'   (`print()`, `summary()` and `as.data.frame()`, one row per cell and family) are described in
#'   [xi_analysis-class].
#' @name xi_matrix-class
#' @examples
#' set.seed(4)
#' m <- xi_matrix(cbind(mdeaths, fdeaths, ldeaths = log(ldeaths)), max_lag = 3, n_surr = 39)
#' summary(m)
#' head(as.data.frame(m))
#' plot(m)
NULL

heading.xi_matrix <- function(x, summary = FALSE) {
  names <- if (summary) "" else sprintf(" (%s)", paste(x$series, collapse = ", "))
  list(title = sprintf("Lagged xi matrix of %d series%s", length(x$series), names),
       lags = sprintf("lags 0 to %d", x$settings$max_lag))
}

# The significant cells, by lag and then by decreasing statistic.
significant_cells <- function(x) {
  cells <- as.data.frame(x)
  hits <- cells[cells$significant, ]
  hits <- hits[order(hits$lag, -hits$xi), ]
  rownames(hits) <- NULL
  hits
}

print_body.xi_matrix <- function(x) {
  hits <- significant_cells(x)
  if (nrow(hits) == 0) {
    cat("No cross pair is declared significant.\n")
  } else {
    cat("Cross pairs declared significant by the global test:\n")
    hits$lag <- lag_labels(hits$lag, x$settings$tsp)
    print_table(hits[c("lead", "follow", "lag", "family", "xi", "p_adjusted")])
  }
  windows <- window_lines(x, declared_only = TRUE)
  if (length(windows) > 0) {
    cat("Declared over windows of lags:\n", paste0("  ", windows, "\n"), sep = "")
  }
}

summary_parts.xi_matrix <- function(object) {
  cells <- as.data.frame(object)
  cross <- cells[cells$lead != cells$follow, ]
  per_lag <- stats::aggregate(significant ~ lag + family, data = cross, FUN = sum)
  per_lag$cross_pairs <- nrow(cross) %/% nrow(per_lag)
  list(per_lag = per_lag[order(per_lag$family != "values", per_lag$lag), ],
       strongest = utils::head(cross[order(-cross$xi), ], 5),
       windows = if (!is.null(object$windows)) {
         utils::head(object$windows[order(object$windows$p_adjusted, -object$windows$statistic),
                                    c("family", "lead", "follow", "statistic", "p_adjusted",
                                      "significant")], 5)
       })
}

print_summary_body.summary.xi_matrix <- function(x) {
  cat("\nCross pairs declared significant, per lag and family:\n")
  print_table(x$per_lag)
  cat("\nStrongest cross pairs:\n")
  print_table(x$strongest[c("lead", "follow", "lag", "family", "xi", "p_adjusted", "significant")])
  if (NROW(x$windows) > 0) {
    cat(sprintf("\nStrongest pairs over lags 1 to %d (squared normal scores):\n", window_lags))
    print_table(x$windows)
  }
}

#' @rdname xi_matrix-class
#' @export
plot.xi_matrix <- function(x, col = heat_colours(), ...) {
  heat_figure(x, col, ...)
  invisible(x)
}
