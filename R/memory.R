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

# R's own work in a call leaves garbage that R frees only once it has piled up: at most the 64 MiB
# at which its collector first runs.
r_garbage_limit <- 64 * 2^20

# The memory a call takes at its peak over what R held before it, in bytes: the one estimate that
# options(morva.max_memory) is compared with, made before anything is drawn. `kind` is "analysis",
# the native analysis of a lagged xi analysis (its statistics kept in C++, copied into R and
# reshaped there), or "iaaft", iaaft()'s surrogates. The series are `n` rows of `series` columns;
# each of `n_surr` surrogates (sets of surrogates) keeps `kept` values, computes `set_values`
# statistics on one of `threads` threads and is compared with the data's `tested` statistics; `null`
# is the analysis' native null kind. It counts, in doubles (an index counts as one):
# - the values kept of every surrogate: an analysis' statistics and group maxima 4 times over (the
#   native result, its copy into R, the copies of the R code that joins and reshapes them), the
#   surrogates of iaaft() twice (the native matrix and R's) and a name of about 8 doubles each;
# - each thread's scratch, per row: the surrogate workspace (12 for an IAAFT surrogate: its
#   transform plan and buffers, the sort of its remap; 3 more per column for shared phases; 1 for
#   a permutation), the set itself, its orders and magnitude keys (6 per column), the statistics'
#   workspace (4), and one set's statistics; none without surrogates;
# - the draws the calling thread takes ahead of the threads: one set on one thread, else up to 256
#   sets under a mebibyte of doubles and at least one more than the threads (draw_slots_cpp(), the
#   native code's own rule);
# - the data, 5 per value and 8 per row: its copies in R (the analysed rows, their normal scores),
#   each column's sorted values and amplitude spectrum, and the scratch of the data's statistics,
#   which are kept twice (native and R's); iaaft() has only its series and a workspace, 12 per row;
# - R's garbage, up to r_garbage_limit: 32 MiB of evaluation (the end matching's candidate
#   stretches among it), 8 per value of the data's temporary copies and, for the p-values, a copy
#   of every surrogate's statistics for each tested one.
# On the cases of bench/speed/memory-estimate.R (long series and few surrogates, short series and
# many, every analysis and iaaft(), one and two threads) the peak resident memory rose by 0.5 to 1.5
# times this estimate; a call estimated at less than 100 MiB can take much less.
memory_needed <- function(kind = c("analysis", "iaaft"), n, series = 1, n_surr, kept,
                          set_values = 0, tested = 0, threads = 1, null = "independent") {
  kind <- match.arg(kind)
  rows <- as.numeric(n)
  values <- as.numeric(series) * rows
  n_surr <- as.numeric(n_surr)
  garbage <- 32 * 2^20
  if (kind == "iaaft") {
    doubles <- 2 * kept * n_surr + 8 * n_surr + 12 * rows
  } else {
    surrogate_workspace <- switch(null[[1]], permutation = 1, shared_phases = 12 + 3 * series, 12)
    per_thread <- rows * surrogate_workspace + 6 * values + 4 * rows + set_values
    working <- if (n_surr > 0) {
      threads * per_thread + draw_slots_cpp(n_surr, values, threads) * values
    } else {
      0
    }
    doubles <- 4 * kept * n_surr + working + 5 * values + 8 * rows + 2 * tested
    garbage <- garbage + 8 * (8 * values + tested * n_surr)
  }
  min(garbage, r_garbage_limit) + 8 * doubles
}

# Refuses up front a request whose `bytes` (memory_needed()) are more than the option allows, saying
# how much it needs and what to reduce (`advice`).
check_memory <- function(bytes, call, what, advice) {
  limit <- max_memory(call)
  if (bytes > limit) {
    fail(call, what, " would need ", format_bytes(bytes), " of memory (more than ",
         "options(morva.max_memory) allows, ", format_bytes(limit), "); ", advice)
  }
}
