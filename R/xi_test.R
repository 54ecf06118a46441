#' Test of independence with Chatterjee's xi
#'
#' Tests whether `y` is independent of `x` with Chatterjee's xi coefficient ([xi_cor()]), and
#' returns an `"htest"` object like [cor.test()].
#'
#' @section Null hypothesis:
#' The null hypothesis is that `x` and `y` are independent: the n pairs are independent draws of a
#' pair (X, Y) whose two members are independent. xi is near 0 then, and grows towards 1 the more
#' `y` is a function of `x`, whatever the shape of the function; its population value is 0 only
#' under independence. A rejection therefore means that `y` depends on `x` in some way, not
#' necessarily monotone, linear or smooth; it says nothing of the form or the direction of the
#' dependence. The test is one-sided: negative values of xi are no evidence of anything, so the only
#' alternative is `"greater"`.
#'
#' The pairs must be exchangeable under the null: two autocorrelated series are no independent
#' draws even when they are independent of each other, and the test then rejects too often; for
#' time series use [xi_ccf()], whose surrogates keep each series' serial dependence.
#'
#' @section Methods:
#' `method = "asymptotic"` refers \eqn{\sqrt{n}\,\xi_n}{sqrt(n) * xi} to the normal law with mean 0
#' and variance \eqn{\tau^2}{tau^2}, the one-sided p-value being \eqn{1 - \Phi(\sqrt{n}\,\xi_n /
#' \tau)}{1 - pnorm(sqrt(n) * xi / tau)} (Chatterjee 2021, Theorems 2.1 and 2.2). Without ties
#' among the `y` values, \eqn{\tau^2 = 2/5}{tau^2 = 2/5}. With ties under Chatterjee's tie rule,
#' \eqn{\tau^2}{tau^2} depends on the law of `y` and is estimated from the data, as Chatterjee
#' does: with u_1 <= ... <= u_n the sorted r_i = #\{j: y_j <= y_i\} and l_i = #\{j: y_j >= y_i\},
#' \deqn{a_n = \frac{1}{n^4}\sum_{i=1}^n (2n - 2i + 1) u_i^2,}{a = sum((2n - 2i + 1) u_i^2) / n^4,}
#' \deqn{b_n = \frac{1}{n^5}\sum_{i=1}^n
#' \Big(\sum_{j=1}^i u_j + (n - i) u_i\Big)^2,}{b = sum((u_1 + ... + u_i + (n - i) u_i)^2) / n^5,}
#' \deqn{c_n = \frac{1}{n^3}\sum_{i=1}^n (2n - 2i + 1) u_i,}{c = sum((2n - 2i + 1) u_i) / n^3,}
#' \deqn{d_n = \frac{1}{n^3}\sum_{i=1}^n l_i (n - l_i),}{d = sum(l_i (n - l_i)) / n^3,}
#' \deqn{\tau_n^2 = \frac{a_n - 2 b_n + c_n^2}{d_n^2},}{tau^2 = (a - 2b + c^2) / d^2,}
#' the plug-in estimate of Chatterjee's formula for \eqn{\tau^2}{tau^2} under the empirical law of
#' `y`.
#' With `ties = "position"` the tied `y` values are ranked by random draws, which makes them
#' continuous for the test, and \eqn{\tau^2 = 2/5}{tau^2 = 2/5}. Ties among the `x` values do not
#' change the null law; under either rule they are broken as [xi_cor()] breaks them (with
#' Chatterjee's rule, by draws from R's random stream).
#'
#' `method = "permutation"` compares xi with its values on `B` random permutations of `y`, drawn
#' from R's random stream (so the result reproduces under [set.seed()]); the p-value is `(1 +
#' #{permutation values >= xi}) / (B + 1)`, never below `1 / (B + 1)`. It is exact at every n and
#' under any ties, up to the Monte Carlo error of B draws.
#'
#' @section Level, and when to prefer permutations:
#' The rejection rates at 5 % under independence below come from the seeded study
#' `bench/studies/xi-test-level.R` of the source repository (its output,
#' `bench/studies/results/xi-test-level.md`, is where these tables are read from). The asymptotic
#' test keeps close to 5 % from n = 50 on (a little above it when `y` takes two values), and at
#' n = 20 unless `y` takes two values; then it rejects too often, the more so the rarer one of the
#' two values. The permutation test never
#' exceeds its level, but where xi takes few values, as with a `y` of two values (xi is then a
#' function of the number of runs of `y` in the order of `x`), it counts the many permutations
#' that tie with the observed xi against it and rejects less often than 5 %, at n = 20 far less.
#'
#' ```{r, echo = FALSE, results = "asis"}
#' study <- readLines("bench/studies/results/xi-test-level.md")
#' starts <- which(startsWith(study, "| n |"))
#' show <- function(start) {
#'   end <- start + which(!startsWith(study[-seq_len(start)], "|"))[1] - 1
#'   cat("", study[start - 2], "", gsub("\u00b1", "+/-", study[start:end]), "", sep = "\n")
#' }
#' show(starts[1])
#' ```
#'
#' Prefer permutations in short samples where exceeding the level matters, above all when `y`
#' takes only two values; in samples shorter than those of the study (below 20 pairs, where
#' nothing was measured); and for the boosted xi, which has more power against smooth dependence:
#'
#' ```{r, echo = FALSE, results = "asis"}
#' show(starts[2])
#' ```
#'
#' Elsewhere the asymptotic test is as good and takes no draws: for Chatterjee's xi the two methods
#' had the same power in the study. B = 999 permutations of 10^4 pairs took about 3 s here (a loop
#' in R over the native coefficient, which draws a permutation and ranks it each time).
#'
#' @section Boosted xi:
#' With `neighbours = M` above 1 the statistic is the boosted xi of Lin and Han (2023), as
#' `xi_cor(x, y, neighbours = M)` computes it, which has more power against smooth dependence. Its
#' limiting null law depends on how M grows with n and is derived for a continuous `y`, while the
#' permutation null is exact for every M, n and tie pattern; so the boosted xi is tested by
#' permutation only: without a `method`, `neighbours > 1` selects `"permutation"`, and `method =
#' "asymptotic"` with it is an error.
#'
#' @param x,y Numeric vectors of equal length, at least 2 complete pairs (or two time series,
#'   `ts`, zoo or xts, compared over the times they share as in [xi_cor()]). `x` supplies the
#'   order, `y` the ranks: the test asks whether `y` depends on `x`. Pairs with a missing value are
#'   dropped, as [cor.test()] drops them; `parameter` gives the pairs used and `data.name` says how
#'   many were dropped. Matrices of several series are refused; use `xi_cor(X)` for the
#'   coefficients of all pairs of columns.
#' @param alternative The alternative hypothesis: `"greater"`, the only one (see *Null hypothesis*).
#' @param method `"asymptotic"` (the default with `neighbours = 1`) or `"permutation"` (the
#'   default, and the only method, with `neighbours > 1`). See *Methods*.
#' @param B The number of permutations of `method = "permutation"`, a whole number >= 1 (checked,
#'   but unused, by the asymptotic method).
#' @param ties How ties are handled, as in [xi_cor()]: `"chatterjee"` (the default) or
#'   `"position"`.
#' @param neighbours The number M of right nearest neighbours, a whole number from 1 to 1024; 1 (the
#'   default) is Chatterjee's xi. See *Boosted xi*.
#' @return A list of class `"htest"` with components `statistic` (xi), `parameter` (the number n of
#'   pairs, and `neighbours` when above 1), `p.value`, `estimate` (xi), `null.value` (0),
#'   `alternative` (`"greater"`), `method` (a description of the test, its null law and tie rule)
#'   and `data.name`; when `x` and `y` are time series also `window`, their common window.
#' @references Chatterjee, S. (2021). A new coefficient of correlation. *Journal of the American
#'   Statistical Association*, 116(536), 2009-2022.
#'
#'   Lin, Z. and Han, F. (2023). On boosting the power of Chatterjee's rank correlation.
#'   *Biometrika*, 110(2), 283-299.
#' @seealso [xi_cor()] for the coefficient alone, [cor.test()] for the classical tests,
#'   [xi_ccf()] for the lagged cross-dependence of two time series; `vignette("morva")`, section
#'   "Xi: how far one variable is a function of another", for examples.
#' @examples
#' # Old Faithful: does the eruption's length depend on the waiting time before it?
#' xi_test(faithful$waiting, faithful$eruptions)
#'
#' # A dependence that the Pearson correlation does not see
#' set.seed(1)
#' x <- runif(100, -1, 1)
#' y <- cos(4 * x) + rnorm(100, sd = 0.8)
#' cor.test(x, y)$p.value
#' xi_test(x, y)
#'
#' # Small samples, many ties: permutations, and the boosted coefficient
#' xi_test(x[1:20], round(y[1:20]), method = "permutation")
#' xi_test(x, y, neighbours = 5, B = 499)
#' @export
xi_test <- function(x, y, alternative = "greater", method = c("asymptotic", "permutation"),
                    B = 999, ties = "chatterjee", neighbours = 1) {
  call <- sys.call()
  data_name <- paste(deparse1(substitute(x)), "and", deparse1(substitute(y)))
  check_test_pair(x, y, call)
  check_alternative(alternative, call)
  ties <- match_choice(ties, "ties", call, analysis_choices$ties)
  neighbours <- check_neighbours(neighbours, call)
  method <- if (missing(method) && neighbours > 1) "permutation" else
    match_choice(method, "method", call)
  if (method == "asymptotic" && neighbours > 1) {
    fail(call, "`method = \"asymptotic\"` is only for Chatterjee's xi (`neighbours = 1`); the ",
         "boosted xi with `neighbours = ", neighbours, "` is tested by `method = \"permutation\"`")
  }
  B <- check_count(B, "B", 1, call)
  aligned <- complete_pairs(align_series(x, y, call, keep_missing = TRUE))
  n <- length(aligned$x)
  if (n < 2) fail(call, "`x` and `y` must have at least 2 values, not ", n)
  check_neighbours_for_pairs(neighbours, n, call)
  if (length(unique(aligned$y)) < 2) {
    fail(call, "`y` is constant, so xi is undefined and there is nothing to test")
  }
  xi <- xi_pair(aligned$x, aligned$y, ties, neighbours)
  null <- if (method == "asymptotic") {
    xi_asymptotic_null(aligned$y, ties)
  } else {
    xi_permutation_null(aligned$x, aligned$y, ties, neighbours, B)
  }
  p_value <- if (method == "asymptotic") {
    stats::pnorm(sqrt(n / null$variance) * xi, lower.tail = FALSE)
  } else {
    mc_p_value(xi, null$values)
  }
  parameter <- c(n = n)
  if (neighbours > 1) parameter <- c(parameter, neighbours = neighbours)
  test <- list(
    statistic = c(xi = xi), parameter = parameter, p.value = p_value, estimate = c(xi = xi),
    null.value = c(xi = 0), alternative = "greater",
    method = xi_test_description(neighbours, null$label, ties), data.name = data_name
  )
  dropped <- if (aligned$dropped > 0) {
    sprintf("%d pairs with a missing value dropped", aligned$dropped)
  }
  notes <- c(aligned$window$label, dropped)
  if (length(notes) > 0) {
    test$data.name <- paste0(data_name, " (", paste(notes, collapse = "; "), ")")
  }
  test$window <- aligned$window$label
  structure(test, class = "htest")
}

# One pair of series, not a matrix of them: the pairwise coefficients belong to xi_cor(X).
check_test_pair <- function(x, y, call) {
  if (missing(y) || is.null(y)) {
    fail(call, "`y` is missing: xi_test() tests one pair of series `x` and `y`")
  }
  for (arg in c("x", "y")) {
    v <- if (arg == "x") x else y
    if (is.data.frame(v) || (is.matrix(v) && ncol(v) > 1)) {
      fail(call, "`", arg, "` must be a single series, not a matrix or data frame of ", NCOL(v),
           " columns; xi_test() tests one pair, use xi_cor(X) for every pair of columns")
    }
  }
}

# "greater", or an abbreviation of it as match.arg() would take.
check_alternative <- function(alternative, call) {
  ok <- is.character(alternative) && length(alternative) == 1 && !is.na(alternative) &&
    !is.na(pmatch(alternative, "greater"))
  if (!ok) {
    fail(call, "`alternative` must be \"greater\", not ", describe_value(alternative), ": xi ",
         "is about 0 under independence and positive under dependence, so only large values are ",
         "evidence against the null")
  }
}

# The asymptotic null of sqrt(n) * xi: N(0, 2/5) when y has no ties or its ties are ranked by
# draws, N(0, tau^2) with Chatterjee's estimate of tau^2 otherwise.
xi_asymptotic_null <- function(y, ties) {
  if (ties == "position" || !anyDuplicated(y)) {
    return(list(variance = 2 / 5, label = "asymptotic normal null"))
  }
  list(variance = xi_tie_variance(y),
       label = "asymptotic normal null, variance estimated for the ties in y")
}

# Chatterjee's (2021, Theorem 2.2) estimate of the variance of the limiting law of sqrt(n) * xi
# under independence when y has ties; it is 2/5 + O(1/n^2) on a y without ties.
xi_tie_variance <- function(y) {
  n <- length(y)
  i <- seq_len(n)
  u <- sort(as.double(rank(y, ties.method = "max")))
  l <- n + 1 - as.double(rank(y, ties.method = "min"))
  weight <- 2 * n - 2 * i + 1
  a <- sum(weight * u^2) / n^4
  b <- sum((cumsum(u) + (n - i) * u)^2) / n^5
  c <- sum(weight * u) / n^3
  d <- sum(l * (n - l)) / n^3
  (a - 2 * b + c^2) / d^2
}

# xi on B permutations of y, one after another on R's random stream: each permutation is drawn,
# then its xi computed (which draws for ties in x under Chatterjee's rule).
xi_permutation_null <- function(x, y, ties, neighbours, B) {
  n <- length(y)
  values <- vapply(seq_len(B), function(b) {
    xi_pair(x, y[sample.int(n)], ties, neighbours)
  }, numeric(1))
  list(values = values, label = paste(B, "permutations of y"))
}

xi_test_description <- function(neighbours, null_label, ties) {
  coefficient <- if (neighbours > 1) {
    paste0("Boosted xi test of independence with ", neighbours, " neighbours")
  } else {
    "Chatterjee's xi test of independence"
  }
  rule <- if (ties == "chatterjee") "Chatterjee's tie rule" else "ties by position"
  paste0(coefficient, " (", null_label, "; ", rule, ")")
}
