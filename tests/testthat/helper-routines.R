# Calls the registered routine `_morva_<routine>` with the argument list `args`.
routine_call <- function(routine, args) {
  do.call(.Call, c(list(paste0("_morva_", routine)), args, list(PACKAGE = "morva")))
}
