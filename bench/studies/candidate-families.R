# What the studies of candidate families share (bench/studies/volatility-families.R,
# bench/studies/time-reversal.R): each series is analysed once by xi_acf(), whose own surrogates
# are reproduced by iaaft() of the normal scores of the analysed rows from the seed the analysis
# started at; a candidate is computed on the data and on those surrogates and joins the package's
# families through morva:::test_families(), on the very same pool.

normal_scores <- function(x) stats::qnorm(rank(x, ties.method = "average") / (length(x) + 1))

mc_p <- function(observed, null) (1 + sum(null >= observed)) / (length(null) + 1)

# The analysis' families as test_families() takes them: each row of a$tests is one family, its
# largest statistic all the global test uses of it; a$null$max holds the surrogate maxima, a column
# per row of a$tests.
todays_families <- function(a, n_surr) {
  null_max <- matrix(a$null$max, nrow = n_surr)
  if (ncol(null_max) != nrow(a$tests)) stop("a$null$max does not match a$tests")
  list(statistics = as.list(a$tests$largest),
       null_max = lapply(seq_len(ncol(null_max)), function(f) null_max[, f]))
}

# The pool of the analysis `a` of x, started from `seed`: the normal scores z of the rows analysed,
# its surrogates S (one per column) and its families. Stops unless the surrogates give the lag-1
# xi that `a` keeps and the families give its p-value.
analysis_pool <- function(a, x, seed, n_surr, level) {
  z <- normal_scores(x[a$settings$rows])
  set.seed(seed)
  S <- morva::iaaft(z, n_surr)
  lag1 <- vapply(seq_len(n_surr), function(j) morva::xi_cor(S[-nrow(S), j], S[-1, j]), 0)
  if (max(abs(lag1 - a$null$pointwise[1, "values", ])) > 1e-12) {
    stop("surrogates differ from xi_acf's")
  }
  today <- todays_families(a, n_surr)
  p_today <- morva:::test_families(today$statistics, today$null_max, level)$p_global
  if (p_today != a$p_global) stop("today's global test not reproduced")
  list(z = z, S = S, today = today)
}

# Seconds per call of xi_acf(x) and of each candidate on n_surr surrogates of x, as a data frame
# row, the mean of `times` calls.
time_candidates <- function(x, candidates, n_surr, times) {
  S <- morva::iaaft(normal_scores(x), n_surr)
  time_of <- function(f) {
    as.numeric(system.time(for (i in seq_len(times)) f())["elapsed"]) / times
  }
  data.frame(n = length(x), xi_acf = time_of(function() morva::xi_acf(x, n_surr = n_surr)),
             t(vapply(candidates, function(f) time_of(function() f(S)), 0)))
}

format_table <- function(d) {
  cells <- vapply(d, function(col) if (is.numeric(col)) formatC(col, format = "fg", digits = 3)
                  else as.character(col), character(nrow(d)))
  cells <- matrix(cells, nrow = nrow(d))
  c(paste0("| ", paste(names(d), collapse = " | "), " |"),
    paste0("|", paste(rep("---", ncol(d)), collapse = "|"), "|"),
    apply(cells, 1, function(r) paste0("| ", paste(r, collapse = " | "), " |")))
}

# Model `number` of simulate.R's study_models with this study's role, under its own name or a
# shorter one for the tables.
study_model <- function(number, role, name = study_models[[number]]$name) {
  list(name = name, make = study_models[[number]]$make, role = role)
}
