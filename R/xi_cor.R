#' Chatterjee's xi rank correlation
#'
#' Measures how far `y` is a function of `x`: near 0 when the two are independent, approaching 1
#' when `y` is a measurable function of `x`, whether monotone or not. Unlike the Pearson or
#' Spearman correlation, xi is not symmetric: `xi_cor(x, y)` asks whether `y` depends on `x`,
#' `xi_cor(y, x)` the reverse.
#'
#' The pairs are ordered by `x` and, with r_i the rank of the `y` paired with the i-th smallest `x`,
#' for n pairs without ties
#' \deqn{\xi_n(x, y) = 1 - \frac{3 \sum_{i=1}^{n-1} |r_{i+1} - r_i|}{n^2 - 1}.}{xi = 1 - 3 *
#' sum |r[i+1] - r[i]| / (n^2 - 1).}
#' Its values lie between about -1/2 and 1; under independence it is approximately normal with
#' mean 0 and variance 2/(5n).
#'
#' `xi_cor()` tests nothing: [xi_test()] tests the coefficient, under the **null
#' hypothesis** that `y` is independent of `x`, a rejection meaning that `y` depends on `x` in some
#' way; for time series, [xi_acf()], [xi_ccf()] and [xi_matrix()] test lagged xi against
#' surrogates.
#'
#' @section Ties:
#' With `ties = "chatterjee"` (the default) ties are handled as Chatterjee (2021) defines xi: ties
#' among the `x` values are broken at random (from R's random stream, so results reproduce under
#' [set.seed()]), and with r_i = #\{j: y_j <= y_i\} and l_i = #\{j: y_j >= y_i\}
#' \deqn{\xi_n = 1 - \frac{n \sum_{i=1}^{n-1} |r_{i+1} - r_i|}{2 \sum_{i=1}^n l_i (n - l_i)},}{xi
#' = 1 - n * sum |r[i+1] - r[i]| / (2 * sum l[i] (n - l[i])),}
#' which is the formula above when `y` has no ties. A constant `y` has no xi: the result is `NA`
#' with a warning, as [cor()] gives for a zero standard deviation. With `ties = "position"` (the
#' rule of the package's registered routines) ties in `x` keep their order of position, so that the
#' order of a tied `x` carries time (`xi_cor(rep(0, 100), 1:100)` is then 0.97), and ties in `y`
#' are broken at random, which pulls xi towards 0 when `y` takes few values.
#'
#' @section Boosted xi:
#' With `neighbours = M` above 1, each point in x-order is compared with its M right nearest
#' neighbours (Lin and Han, 2023): with S_M the sum over d = 1..M of sum_i |r_{i+d} - r_i|, xi_M
#' = 1 - S_M / E(S_M), E(S_M) being its value under independence ((n + 1) / 3 times the number of
#' compared pairs without ties in `y`; under Chatterjee's rule with ties, 2 sum l_i (n - l_i) / (n
#' (n - 1)) times it). `neighbours = 1` is Chatterjee's xi. The boosted xi estimates the same
#' dependence, with more power against smooth alternatives; the lagged analyses test it at a few
#' neighbour counts and report Chatterjee's xi.
#'
#' @section Heavily tied series:
#' xi is defined under any ties, but the surrogate tests of lagged xi need care on coarse series:
#' IAAFT surrogates keep a series' values, ties included, but not the serial dependence of a
#' coarsely discretised series, and their test then rejects far too often. So the lagged analyses
#' give a series of fewer than 10 distinct values latent-Gaussian surrogates by default (see
#' [xi_acf()], section *Series with few distinct values*), and warn where IAAFT surrogates are
#' chosen explicitly for a series of fewer than 5 distinct values. The measured rates are in
#' `vignette("morva")`, sections "What breaks the null" and "Series with few distinct values".
#'
#' With a matrix or data frame of series as `x` and no `y`, `xi_cor()` returns the matrix of xi
#' over all ordered pairs of its columns, like [cor()]: the cell in row i and column j is
#' `xi_cor(x[, i], x[, j])`, column i supplying the order and column j the ranks. The matrix is not
#' symmetric, and its diagonal is what xi gives for a column against itself: `(n - 2) / (n + 1)`
#' for a column without ties. The pairs are computed row by row, which fixes the order of the tie
#' draws.
#'
#' When `x` and `y` are both time series, they are compared over the times they share, as
#' [stats::ccf()] does (through [stats::ts.intersect()]): the result is xi of the values in the
#' common window, and carries an attribute `"window"` describing it. The two series must have the
#' same frequency and at least 2 times in common. When either is a zoo or xts series and the other
#' has times too, the two are merged on their index, keeping the times both have (see [xi_ccf()],
#' section *Time indexes*); the index may be irregular, since xi of pairs has no lags. A series
#' without a time axis can only be paired with one of the same length.
#'
#' @param x,y Numeric vectors of equal length, at least 2, or two time series (`ts`, zoo or xts)
#'   with at least 2 times in common. `x` supplies the order, `y` the ranks. Alternatively `x` a
#'   numeric matrix, multivariate time series or data frame with numeric columns only, and `y`
#'   missing or `NULL`. Missing values are handled as `use` says.
#' @param ties How ties are handled: `"chatterjee"` (the default) or `"position"`; see the section
#'   *Ties*.
#' @param neighbours The number M of right nearest neighbours, a whole number from 1 to 1024 and,
#'   above 1, at most n - 2 for n pairs (with n - 1 every point is compared with every other and
#'   xi is 0 whatever the data); 1 (the default) is Chatterjee's xi. See the section *Boosted xi*.
#' @param use What to do with missing values (`NA` or `NaN`), as in [cor()]: `"everything"` (the
#'   default) refuses them, since an `NA` coefficient would pass unnoticed where the analyses
#'   refuse them too; `"complete.obs"` drops the pairs (for a matrix, the rows) that hold one;
#'   `"pairwise.complete.obs"` computes each coefficient of a matrix over the rows complete in its
#'   two columns (for two series it is `"complete.obs"`). Dropping pairs of a time series joins
#'   values that were not neighbours, which xi of a pair does not mind, but lagged analyses would.
#' @return A single number; for two time series with an attribute `"window"`, a line describing
#'   their common times. With a matrix or data frame `x`, a square matrix with one row and one
#'   column per column of `x`, named after them.
#' @references Chatterjee, S. (2021). A new coefficient of correlation. *Journal of the American
#'   Statistical Association*, 116(536), 2009-2022.
#'
#'   Lin, Z. and Han, F. (2023). On boosting the power of Chatterjee's rank correlation.
#'   *Biometrika*, 110(2), 283-299.
#' @seealso [xi_acf()], [xi_ccf()] and [xi_matrix()] for lagged xi with surrogate tests.
#' @examples
#' # Old Faithful: the waiting time says more about the eruption than the reverse?
#' xi_cor(faithful$waiting, faithful$eruptions)
#' xi_cor(faithful$eruptions, faithful$waiting)
#'
#' # A dependence that no correlation coefficient sees
#' x <- seq(-1, 1, length.out = 200)
#' c(pearson = cor(x, x^2), xi = xi_cor(x, x^2))
#'
#' # Every ordered pair of columns, like cor()
#' round(xi_cor(diff(log(EuStockMarkets))), 3)
#'
#' # Two time series over the years they share: log(lynx) one year earlier against log(lynx) is
#' # its xi autocorrelation at lag 1 (lynx has tied values, ranked by draws: hence the seeds)
#' set.seed(1)
#' xi_cor(stats::lag(log(lynx), -1), log(lynx))
#' set.seed(1)
#' xi_acf(log(lynx), max_lag = 1, n_surr = 0, neighbours = 1, end_match = FALSE)$xi[, "values"]
#' @export
xi_cor <- function(x, y = NULL, ties = "chatterjee", neighbours = 1, use = "everything") {
  call <- sys.call()
  ties <- match_choice(ties, "ties", call, analysis_choices$ties)
  neighbours <- check_neighbours(neighbours, call)
  use <- match_choice(use, "use", call, missing_uses)
  if (is.null(y)) {
    return(xi_cor_columns(x, ties, neighbours, use, call))
  }
  aligned <- complete_pairs(align_series(x, y, call, keep_missing = use != "everything"))
  if (length(aligned$x) < 2) {
    fail(call, "`x` and `y` must have at least 2 values, not ", length(aligned$x))
  }
  check_neighbours_for_pairs(neighbours, length(aligned$x), call)
  xi <- xi_pair(aligned$x, aligned$y, ties, neighbours)
  if (is.na(xi)) {
    warning(simpleWarning("`y` is constant, so xi is undefined: NA", call))
  }
  if (!is.null(aligned$window)) attr(xi, "window") <- aligned$window$label
  xi
}



# With n - 1 neighbours every point is compared with every other, whose jumps add up to the same
# sum in any order: xi is 0 whatever the data, so n pairs allow at most n - 2 neighbours.
check_neighbours_for_pairs <- function(neighbours, n, call) {
  if (neighbours > 1 && neighbours > n - 2) {
    fail(call, "`neighbours` must be at most n - 2 = ", n - 2, " for ", n, " pairs, not ",
         neighbours, ": with n - 1 or more every pair of points is compared, and xi is 0 ",
         "whatever the data")
  }
}

# What xi_cor(use =) does with missing values, as cor() does: "everything" refuses them (a
# coefficient of NA would pass unnoticed where the analyses refuse), the others drop the pairs
# (rows, for "complete.obs" of a matrix) that hold one.
missing_uses <- c("everything", "complete.obs", "pairwise.complete.obs")

# Two aligned series without the pairs where either is missing; `dropped` counts those.
complete_pairs <- function(aligned) {
  complete <- !is.na(aligned$x) & !is.na(aligned$y)
  aligned$dropped <- sum(!complete)
  aligned$x <- aligned$x[complete]
  aligned$y <- aligned$y[complete]
  aligned
}

# xi of every ordered pair of columns of a matrix or data frame, row by row: over the rows
# complete in both columns under use = "pairwise.complete.obs", in every column otherwise.
xi_cor_columns <- function(X, ties, neighbours, use, call) {
  if (length(dim(X)) > 2) {
    fail(call, "`x` must be a vector, matrix or data frame, not ", kind_of_array(X))
  }
  if (!(is.matrix(X) || is.data.frame(X))) {
    fail(call, "`y` is missing: give two series `x` and `y`, or a matrix or data frame of series ",
         "as `x`")
  }
  if (NCOL(X) < 2) {
    fail(call, "`x` must have at least two columns when `y` is not given, not ", NCOL(X))
  }
  columns <- as_series_matrix(X, "x", call, keep_missing = use != "everything")
  if (use == "complete.obs") columns <- columns[stats::complete.cases(columns), , drop = FALSE]
  present <- !is.na(columns)
  pairs <- crossprod(present)
  if (min(pairs) < 2) {
    fail(call, "`x` must have at least 2 ", if (use == "everything") "rows" else "complete rows",
         if (use == "pairwise.complete.obs") " in every pair of columns", ", not ", min(pairs))
  }
  check_neighbours_for_pairs(neighbours, min(pairs), call)
  k <- ncol(columns)
  out <- matrix(NA_real_, k, k, dimnames = list(colnames(columns), colnames(columns)))
  for (i in seq_len(k)) {
    for (j in seq_len(k)) {
      rows <- present[, i] & present[, j]
      out[i, j] <- xi_pair(columns[rows, i], columns[rows, j], ties, neighbours)
    }
  }
  constant <- colnames(columns)[colSums(is.na(out)) == k]
  if (length(constant) > 0) {
    warning(simpleWarning(paste0("column(s) ", paste(constant, collapse = ", "), " of `x` are ",
                                 "constant, so xi with them as `y` is undefined: NA"), call))
  }
  out
}

# The one place where xi of a checked pair is computed, for a single pair and for every pair of a
# matrix alike.
xi_pair <- function(x, y, ties, neighbours) {
  xi_statistic_cpp(x, y, ties, neighbours)
}
