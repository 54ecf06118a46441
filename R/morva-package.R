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
#' @keywords internal
#' @useDynLib morva, .registration = TRUE
#' @importFrom Rcpp evalCpp
"_PACKAGE"

# The pronoun ggplot2's aesthetics read columns through, in the autoplot() methods.
utils::globalVariables(".data")
