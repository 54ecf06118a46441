#' @keywords internal
#' @useDynLib morva, .registration = TRUE
#' @importFrom Rcpp evalCpp
"_PACKAGE"
