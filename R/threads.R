# How many threads a call's surrogates may run on, read from getOption("morva.threads") before
# anything is drawn, so that a bad option costs no draw.
#
# Unset, it is the number of cores R may use: parallel::detectCores() (1 when it cannot tell),
# capped by getOption("mc.cores") when that holds a count. Set, it must be a single whole number
# >= 1 (anything else fails, naming the option and the value, with the caller's call); more than
# `cores` is capped to `cores` with a warning. Never more than max(n_surr, 1): a thread without a
# surrogate would have nothing to do. Returns an integer.
morva_threads <- function(n_surr, call = sys.call(-1), cores = detected_cores()) {
  option <- getOption("morva.threads")
  wanted <- if (is.null(option)) {
    min(cores, mc_cores(cores))
  } else {
    ok <- is.numeric(option) && length(option) == 1 && is.null(dim(option)) && !is.na(option) &&
      is.finite(option) && option == round(option) && option >= 1
    if (!ok) {
      fail(call, "option `morva.threads` must be a single whole number >= 1, not ",
           describe_value(option))
    }
    if (option > cores) {
      warning(simpleWarning(
        paste0("option `morva.threads` = ", format(option), " is more than the ", cores,
               " core(s) of this machine; using ", cores),
        call
      ))
    }
    min(option, cores)
  }
  as.integer(min(wanted, max(n_surr, 1)))
}

# The cores parallel::detectCores() finds, or 1 when it cannot tell.
detected_cores <- function() {
  cores <- parallel::detectCores()
  if (is.na(cores) || cores < 1) 1L else as.integer(cores)
}

# getOption("mc.cores") as a count of cores, or `cores` when it holds none.
mc_cores <- function(cores) {
  limit <- getOption("mc.cores")
  usable <- is.numeric(limit) && length(limit) == 1 && !is.na(limit) && limit >= 1
  if (usable) floor(limit) else cores
}
