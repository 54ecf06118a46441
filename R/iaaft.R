#' IAAFT surrogates of a series
#'
#' Draws surrogates by the iterative amplitude-adjusted Fourier transform (IAAFT): each surrogate is
#' a reordering of the values of `x` whose amplitude spectrum (and so autocorrelation function)
#' approximately matches that of `x`, with the Fourier phases drawn at random. Surrogates keep the
#' linear serial dependence and the distribution of a series and destroy everything else; they are
#' the null model of [xi_acf()].
#'
#' Each surrogate starts from random phases and alternates between imposing the amplitude spectrum
#' of `x` and restoring its values by rank, for at most `max_iter` rounds (fewer once a round
#' changes no point by more than 1e-6). With `max_iter = 0` a surrogate is the rank-order remap
#' of a random-phase series onto the values of `x`. All phases are drawn from R's random stream,
#' so the surrogates reproduce under [set.seed()].
#'
#' The surrogates are built on the values of `x` as given. The analyses build theirs on normal
#' scores by default; see the `surrogate_scale` argument of [xi_acf()].
#'
#' `iaaft()` tests nothing itself: its surrogates are draws of the **null hypothesis** of
#' [xi_acf()], a linear Gaussian process observed through a monotone transform, with the series'
#' values and approximately its spectrum. A rejection by [xi_acf()] means that the series is unlike
#' its surrogates: dependence beyond what such a process explains. `vignette("morva")`, sections
#' "What each analysis tests" and "Surrogate scale", says when these surrogates are an accurate
#' null.
#'
#' @param x A numeric vector or univariate time series without missing or infinite values. The
#'   spectrum of a series with an infinite value is undefined; its normal scores `qnorm(rank(x) /
#'   (length(x) + 1))` keep its order and have surrogates.
#' @param n_surr Number of surrogates, a whole number >= 0. A request that would need more memory
#'   than `options(morva.max_memory)` allows (see [morva-package]) is refused.
#' @param max_iter Largest number of refinement rounds per surrogate, a whole number >= 0.
#' @return A numeric matrix with one surrogate per column, `length(x)` rows and `n_surr` columns
#'   named `surrogate_1`, `surrogate_2`, ... When `x` is a time series the matrix is a time series
#'   with the same start, end and frequency.
#' @references Schreiber, T. and Schmitz, A. (1996). Improved surrogate data for nonlinearity
#'   tests. *Physical Review Letters*, 77(4), 635-638.
#' @examples
#' set.seed(1)
#' s <- iaaft(log(lynx), n_surr = 2)
#' plot(cbind(data = log(lynx), s), main = "log(lynx) and two IAAFT surrogates")
#'
#' # The values are kept exactly, the autocorrelation approximately
#' all.equal(sort(s[, 1]), sort(as.numeric(log(lynx))))
#' round(cbind(data = acf(log(lynx), 5, plot = FALSE)$acf[-1],
#'             surrogate = acf(s[, 1], 5, plot = FALSE)$acf[-1]), 2)
#' @export
iaaft <- function(x, n_surr = 1, max_iter = 100) {
  v <- as_series(x, "x")
  n_surr <- check_count(n_surr, "n_surr")
  max_iter <- check_count(max_iter, "max_iter")
  if (length(v) == 0) {
    fail(sys.call(), "`x` has no values")
  }
  if (n_surr > 0 && any(is.infinite(v))) {
    fail(sys.call(), "`x` has infinite values, on which no surrogate can be built: remove or ",
         "replace them, or build surrogates of rank-preserving values such as ",
         "qnorm(rank(x) / (length(x) + 1))")
  }
  # Checked like every call's, though the surrogates are made on the calling thread alone.
  morva_threads(n_surr, sys.call())
  check_memory(memory_needed("iaaft", length(v), n_surr = n_surr, kept = length(v)), sys.call(),
               what = "the surrogates", advice = "ask for fewer at a time")
  if (as.numeric(length(v)) * n_surr >= 2^32) {
    fail(sys.call(), "`n_surr` = ", n_surr, " surrogates of ", length(v), " values are more ",
         "than one matrix holds (2^32 - 1 values); ask for fewer at a time")
  }
  out <- surrogate_iaaft_cpp(v, n_surr, max_iter)
  colnames(out) <- if (n_surr > 0) paste0("surrogate_", seq_len(n_surr)) else character()
  if (stats::is.ts(x)) {
    out <- stats::ts(out, start = stats::start(x), frequency = stats::frequency(x))
  }
  out
}
