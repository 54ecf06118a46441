#' IAAFT surrogates of a series
#'
#' Draws surrogates by the iterative amplitude-adjusted Fourier transform (IAAFT): each surrogate is
#' a reordering of the values of `x` whose amplitude spectrum (and so autocorrelation function)
#' approximately matches that of `x`, with the Fourier phases drawn at random. Surrogates keep the
#' linear serial dependence and the distribution of a series and destroy everything else; they are
#' the null model of [xi_acf()].
#'
#' Each surrogate starts from random phases and alternates between imposing the amplitude spectrum
#' of `x` and restoring its values by rank, for at most `max_iter` rounds. With `max_iter = 0` a
#' surrogate is the rank-order remap of a random-phase series onto the values of `x`. All phases
#' are drawn from R's random stream, so the surrogates reproduce under [set.seed()].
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
#' @section When the refinement stops:
#' A round ends with restoring the values by rank. The refinement stops once a round gives fewer
#' than `rank_tolerance * n` of the `n` time points a value other than the last round gave them:
#' later rounds would move only that few ranks, which no rank statistic such as xi can see, while
#' each costs two Fourier transforms. It also stops when a round changes no rank at all, or moves
#' no point of the spectrally adjusted series by 1e-6 or more, and after `max_iter` rounds at most.
#' With `rank_tolerance = 0` only these rules remain: the rule of the package's registered
#' routines and of morva before the rank rule came in, which gives the surrogates of those
#' versions under the same seed. On a series of at most `1 / rank_tolerance` values the rank rule
#' stops only where no value changes, as the old rule does but for series with tied values.
#'
#' The default, 1e-3, was chosen in a study of the global tests of [xi_acf()] and [xi_ccf()]
#' (`bench/studies/refinement-rule.R`), on one model (AR(2), 10,000 values), as the largest share
#' that moved the p-values by less than one surrogate's step on average; on that model and three
#' others, at 1,000 to 100,000 values, no test decided differently than under `rank_tolerance =
#' 0`. At 100,000 values it halves the rounds (about 50, where the old rule ran into the cap of 100
#' on more than half of the surrogates) and takes about 40 % off the time of `iaaft()` and a third
#' off that of an analysis. Each surrogate's rounds and its final spectral discrepancy are
#' returned with it (see *Value*); the analyses keep them in their results' `refinement` and show
#' them in their summaries.
#'
#' @param x A numeric vector or univariate time series without missing or infinite values. The
#'   spectrum of a series with an infinite value is undefined; its normal scores `qnorm(rank(x) /
#'   (length(x) + 1))` keep its order and have surrogates.
#' @param n_surr Number of surrogates, a whole number >= 0. A request that would need more memory
#'   than `options(morva.max_memory)` allows (see [morva-package]) is refused.
#' @param max_iter Largest number of refinement rounds per surrogate, a whole number >= 0.
#' @param rank_tolerance When the refinement stops: once a round changes the values of fewer than
#'   `rank_tolerance * length(x)` time points (see *When the refinement stops*). A single
#'   number >= 0 and < 1; `0` gives the rule of the registered routines and of earlier versions.
#' @return A numeric matrix with one surrogate per column, `length(x)` rows and `n_surr` columns
#'   named `surrogate_1`, `surrogate_2`, ... When `x` is a time series the matrix is a time series
#'   with the same start, end and frequency. Its attributes `rounds` (an integer vector) and
#'   `discrepancy` give, per surrogate, the rounds its refinement took and the relative distance
#'   of its amplitude spectrum S from that of `x`, A: `sqrt(sum((S - A)^2) / sum(A^2))` over the
#'   frequencies but 0 (whose amplitude, the sum of the values, every surrogate keeps).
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
iaaft <- function(x, n_surr = 1, max_iter = 100, rank_tolerance = 1e-3) {
  v <- as_series(x, "x")
  n_surr <- check_count(n_surr, "n_surr")
  max_iter <- check_count(max_iter, "max_iter")
  rank_tolerance <- check_rank_tolerance(rank_tolerance)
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
  made <- iaaft_cpp(v, n_surr, max_iter, rank_tolerance)
  out <- made$surrogates
  colnames(out) <- if (n_surr > 0) paste0("surrogate_", seq_len(n_surr)) else character()
  if (stats::is.ts(x)) {
    out <- stats::ts(out, start = stats::start(x), frequency = stats::frequency(x))
  }
  attr(out, "rounds") <- as.integer(made$rounds)
  attr(out, "discrepancy") <- as.vector(made$discrepancy)
  out
}
