# The memory a call may ask for, read from getOption("morva.max_memory") before anything is drawn,
# so that a request far beyond the machine is refused at once, saying what it needs, instead of
# failing inside an allocation (or swapping for minutes).

# 4 GiB: more than any analysis of ordinary size needs, less than the memory of most machines.
default_max_memory <- 4 * 2^30

# The limit in bytes: getOption("morva.max_memory"), a single number > 0 (Inf for none), or the
# default when unset. Anything else fails, naming the option and the value, with the caller's call.
max_memory <- function(call = sys.call(-1)) {
  option <- getOption("morva.max_memory")
  if (is.null(option)) {
    return(default_max_memory)
  }
  ok <- is.numeric(option) && length(option) == 1 && is.null(dim(option)) && !is.na(option) &&
    option > 0
  if (!ok) {
    fail(call, "option `morva.max_memory` must be a single number of bytes > 0 (Inf for no ",
         "limit), not ", describe_value(option))
  }
  as.double(option)
}

# A number of bytes in readable units: "800 B", "3.7 MiB", "7.5 GiB".
format_bytes <- function(bytes) {
  format(structure(bytes, class = "object_size"), units = "auto", standard = "IEC", digits = 1)
}

# Refuses up front a request whose `values` doubles (`what`) would need more memory than the
# option allows, saying how much they need and what to reduce (`advice`).
check_memory <- function(values, call, what = "the surrogate statistics",
                         advice = "use fewer surrogates or lags") {
  bytes <- 8 * values
  limit <- max_memory(call)
  if (bytes > limit) {
    fail(call, what, " would need ", format_bytes(bytes), " of memory (more than ",
         "options(morva.max_memory) allows, ", format_bytes(limit), "); ", advice)
  }
}
