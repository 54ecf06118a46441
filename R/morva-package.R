#' morva: nonlinear serial and cross dependence with xi rank correlation
#'
#' Chatterjee's xi coefficient measures how far one variable is a function of another, linear or
#' not. morva computes it between series and their lagged values and tests it against null
#' distributions drawn from IAAFT surrogates:
#'
#' * [xi_cor()]: the xi coefficient of two series;
#' * [xi_acf()]: the xi autocorrelation of one series, tested against IAAFT surrogates or, for
#'   nonlinearity, against permutations of the residuals of an autoregressive fit;
#' * [xi_ccf()]: the xi cross-correlation of two series in both lead directions;
#' * [xi_matrix()]: the lagged xi matrix of several series;
#' * [iaaft()]: IAAFT surrogates of a series.
#'
#' Every random draw, both for the surrogates and for breaking ties, comes from R's random
#' stream, so every result reproduces under [set.seed()].
#'
#' @section Options:
#' Both are read, and checked, before anything is drawn; a bad value is an error that names the
#' option.
#' * `morva.threads`: how many threads the surrogates of a call may run on, a whole number >= 1;
#'   unset, the cores R may use (`parallel::detectCores()`, capped by `getOption("mc.cores")`).
#'   Results and draws do not depend on it.
#' * `morva.max_memory`: the memory, in bytes, that a call may take at its peak beyond what R held
#'   before it. A single number > 0, `Inf` for no limit; unset, 4 GiB (`4 * 2^30`). A call
#'   estimates it before drawing anything, counting the surrogate statistics an analysis keeps (or
#'   the surrogates [iaaft()] returns) with their copies in C++ and in R, the surrogates' maxima,
#'   each thread's scratch (a few series as long as the data, per series and per thread, so long
#'   series on many threads need more), the draws, the copies of the data and its statistics, and
#'   up to 64 MiB of R's garbage; a call whose estimate is more than the option allows is refused
#'   at once, saying how much it needs, for example `options(morva.max_memory = 16 * 2^30)` to
#'   allow 16 GiB. Measured, a call estimated at more than 100 MiB took between 0.5 and 1.5 times
#'   its estimate at its peak; a smaller call can take much less.
#' @keywords internal
#' @useDynLib morva, .registration = TRUE
#' @importFrom Rcpp evalCpp
#' @importFrom stats na.fail na.pass
"_PACKAGE"

# The pronoun ggplot2's aesthetics read columns through, in the autoplot() methods.
utils::globalVariables(".data")
