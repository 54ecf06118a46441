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
#' @param x,y Numeric vectors (or time series) of equal length, at least 2, without missing values.
#'   `x` supplies the order, `y` the ranks.
#' @return A single number.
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
#' @export
xi_cor <- function(x, y) {
  x <- as_series(x, "x")
  y <- as_series(y, "y")
  check_same_length(x, y)
  if (length(x) < 2) {
    fail(sys.call(), "`x` and `y` must have at least 2 values, not ", length(x))
  }
  xi_coefficient_export(x, y)
}
