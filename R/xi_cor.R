#' Chatterjee's xi rank correlation
#'
#' Measures how far `y` is a function of `x`: near 0 when the two are independent, approaching 1
#' when `y` is a measurable function of `x`, whether monotone or not. Unlike the Pearson or
#' Spearman correlation, xi is not symmetric: `xi_cor(x, y)` asks whether `y` depends on `x`,
#' `xi_cor(y, x)` the reverse.
#'
#' The pairs are ordered by `x` (ties in `x` keep their order of position) and `y` is ranked, ties
#' among the values of `y` being broken at random from R's random stream, so a result with ties in
#' `y` reproduces under [set.seed()]. For n pairs without ties the coefficient is
#' \deqn{\xi_n(x, y) = 1 - \frac{3 \sum_{i=1}^{n-1} |r_{i+1} - r_i|}{n^2 - 1},}{xi = 1 - 3 *
#' sum |r[i+1] - r[i]| / (n^2 - 1),}
#' where \eqn{r_i}{r[i]} is the rank of the `y` value paired with the i-th smallest `x`. Its values
#' lie between about -1/2 and 1; under independence it is approximately normal with mean 0 and
#' variance 2/(5n).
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
#' same frequency and at least 2 times in common. A series without a time axis can only be paired
#' with one of the same length.
#'
#' @param x,y Numeric vectors (or time series) of equal length, at least 2, without missing values.
#'   `x` supplies the order, `y` the ranks. Alternatively `x` a numeric matrix, multivariate time
#'   series or data frame with numeric columns only, and `y` missing or `NULL`.
#' @return A single number; for two time series with an attribute `"window"`, a line describing
#'   their common window. With a matrix or data frame `x`, a square matrix with one row and one
#'   column per column of `x`, named after them.
#' @references Chatterjee, S. (2021). A new coefficient of correlation. *Journal of the American
#'   Statistical Association*, 116(536), 2009-2022.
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
#' xi_acf(log(lynx), max_lag = 1, n_surr = 0)$xi
#' @export
xi_cor <- function(x, y = NULL) {
  if (is.null(y)) {
    return(xi_cor_columns(x, sys.call()))
  }
  aligned <- align_series(x, y)
  if (length(aligned$x) < 2) {
    fail(sys.call(), "`x` and `y` must have at least 2 values, not ", length(aligned$x))
  }
  xi <- xi_pair(aligned$x, aligned$y)
  if (!is.null(aligned$window)) attr(xi, "window") <- aligned$window$label
  xi
}

# xi of every ordered pair of columns of a matrix or data frame, row by row.
xi_cor_columns <- function(X, call) {
  if (!(is.matrix(X) || is.data.frame(X))) {
    fail(call, "`y` is missing: give two series `x` and `y`, or a matrix or data frame of series ",
         "as `x`")
  }
  if (NCOL(X) < 2) {
    fail(call, "`x` must have at least two columns when `y` is not given, not ", NCOL(X))
  }
  columns <- as_series_matrix(X, "x", call)
  if (nrow(columns) < 2) {
    fail(call, "`x` must have at least 2 rows, not ", nrow(columns))
  }
  k <- ncol(columns)
  out <- matrix(NA_real_, k, k, dimnames = list(colnames(columns), colnames(columns)))
  for (i in seq_len(k)) {
    for (j in seq_len(k)) {
      out[i, j] <- xi_pair(columns[, i], columns[, j])
    }
  }
  out
}

# The one place where xi of a checked pair is computed, for a single pair and for every pair of a
# matrix alike.
xi_pair <- function(x, y) {
  xi_coefficient_export(x, y)
}
