morva_threads <- function(n_surr, call) as.integer(getOption("morva.threads", 2))
