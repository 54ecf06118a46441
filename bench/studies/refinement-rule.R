# The refinement's stopping rule (`rank_tolerance`, ?iaaft): the size of the global test of xi_acf()
# and xi_ccf() at 5 % under the registered rule (rank_tolerance = 0) and under the rank rule, side
# by side on the same series and the same seeds, with the rounds the surrogates took and the time
# of each call. Two stages, each run in its own process (one at a time: the machine is shared):
#
#   tune   chooses the rank rule's share on one model, AR(2) 1.4 -0.7, at n = 10,000 (xi_acf, 20
#          series), among 1e-3, 1e-2 and 3e-2: the largest share whose p-values move, on average,
#          by at most one surrogate's step (0.01) from the registered rule's, and whose decisions at
#          5 % differ from it on at most one series. The other three models are held out.
#   size   the size table at the package's default share: n = 1,000, 10,000 and 100,000, AR(1)
#          0.6 and 0.9, AR(2) 1.4 -0.7 and exp of AR(1) 0.6; xi_acf of one series, xi_ccf of two
#          independent series of the model. Under the defaults (surrogates and statistics on
#          normal scores) exp of AR(1) 0.6 is tested exactly as AR(1) 0.6: its rows are more
#          series of that null, drawn with their own seeds.
#
# Every call has its own row in bench/studies/results/refinement-rule.csv (its seeds among them);
# a stage run again skips the calls it has, so a stage can be run in pieces, small first. The
# tables are written to bench/studies/results/refinement-rule.md from all rows.
#   R_LIBS=<library with morva> Rscript bench/studies/refinement-rule.R tune [series]
#   R_LIBS=<library with morva> Rscript bench/studies/refinement-rule.R size \
#     [series at 1,000] [at 10,000] [xi_acf's at 100,000] [xi_ccf's at 100,000]
#   R_LIBS=<library with morva> Rscript bench/studies/refinement-rule.R report
suppressPackageStartupMessages(library(morva))

args <- commandArgs(trailingOnly = TRUE)
stage <- if (length(args) >= 1) args[1] else "report"
counts <- as.integer(args[-1])
n_surr <- 99
alpha <- 0.05
results <- "bench/studies/results"
calls_file <- file.path(results, "refinement-rule.csv")
report_file <- file.path(results, "refinement-rule.md")

ar_model <- function(ar, transform = identity) {
  function(n) transform(as.numeric(stats::arima.sim(list(ar = ar), n, n.start = 500)))
}
models <- list(
  "AR(1) 0.6" = ar_model(0.6),
  "AR(1) 0.9" = ar_model(0.9),
  "AR(2) 1.4 -0.7" = ar_model(c(1.4, -0.7)),
  "exp AR(1) 0.6" = ar_model(0.6, exp)
)
tuning_model <- "AR(2) 1.4 -0.7"
tuning_shares <- c(1e-3, 1e-2, 3e-2)
default_share <- eval(formals(xi_acf)$rank_tolerance)

# The series of one replication and the seed of its analyses: the same under every rule.
series_seed <- function(stage, n, model, analysis, rep) {
  20260800 + 500000 * (stage == "tune") + 100000 * match(n, c(1e3, 1e4, 1e5)) +
    10000 * match(model, names(models)) + 1000 * match(analysis, c("xi_acf", "xi_ccf")) + rep
}

draw_series <- function(model, n, analysis, seed) {
  set.seed(seed)
  lapply(seq_len(if (analysis == "xi_acf") 1 else 2), function(i) models[[model]](n))
}

# One call of the analysis under one rule: its p-value, the surrogates' rounds and discrepancy and
# the call's time. The cap's warning (registered rule, long series) is counted in `capped`.
one_call <- function(analysis, series, share, seed) {
  set.seed(seed)
  started <- proc.time()[["elapsed"]]
  result <- suppressWarnings(
    if (analysis == "xi_acf") {
      xi_acf(series[[1]], n_surr = n_surr, rank_tolerance = share)
    } else {
      xi_ccf(series[[1]], series[[2]], n_surr = n_surr, rank_tolerance = share)
    }
  )
  seconds <- proc.time()[["elapsed"]] - started
  rounds <- result$refinement$rounds
  data.frame(share = share, p_global = result$p_global, seconds = seconds,
             median_rounds = stats::median(rounds), max_rounds = max(rounds),
             capped = mean(rounds >= 100), discrepancy = max(result$refinement$discrepancy))
}

read_calls <- function() {
  if (file.exists(calls_file)) utils::read.csv(calls_file, stringsAsFactors = FALSE) else NULL
}

# Runs `reps` replications of (n, model, analysis) under the registered rule and `shares`, the
# rules in turns whose order alternates from one replication to the next, so that a change of the
# machine's load falls on both; appends every replication's rows once all its calls are done.
run_cell <- function(stage, n, model, analysis, reps, shares) {
  done <- read_calls()
  for (rep in seq_len(reps)) {
    seed <- series_seed(stage, n, model, analysis, rep)
    if (!is.null(done) && any(done$seed == seed)) next
    series <- draw_series(model, n, analysis, seed)
    rules <- c(0, shares)
    if (rep %% 2 == 0) rules <- rev(rules)
    rows <- do.call(rbind, lapply(rules, function(share) {
      one_call(analysis, series, share, seed + 1)
    }))
    rows <- cbind(data.frame(stage = stage, n = n, model = model, analysis = analysis, rep = rep,
                             seed = seed), rows)
    utils::write.table(rows, calls_file, sep = ",", row.names = FALSE,
                       col.names = !file.exists(calls_file), append = file.exists(calls_file))
    cat(sprintf("%s n = %g %s %s rep %d: p = %s, %s s\n", stage, n, model, analysis, rep,
                paste(format(rows$p_global), collapse = " / "),
                paste(format(round(rows$seconds, 1)), collapse = " / ")))
  }
}

# Paired comparison of one rule with the registered rule over the calls `d` of one cell.
paired <- function(d, share) {
  base <- d[d$share == 0, ]
  rule <- d[d$share == share, ]
  rule <- rule[match(base$seed, rule$seed), ]
  list(reps = nrow(base), size_registered = mean(base$p_global <= alpha),
       size_rule = mean(rule$p_global <= alpha),
       discordant = sum((base$p_global <= alpha) != (rule$p_global <= alpha)),
       mean_change = mean(abs(rule$p_global - base$p_global)),
       rounds_registered = stats::median(base$median_rounds),
       rounds_rule = stats::median(rule$median_rounds),
       capped_registered = mean(base$capped), capped_rule = mean(rule$capped),
       discrepancy_registered = max(base$discrepancy), discrepancy_rule = max(rule$discrepancy),
       seconds_registered = stats::median(base$seconds), seconds_rule = stats::median(rule$seconds))
}

# A rate as rejections / series, the rate and its standard error (0 at no rejection, though 0 of 10
# leaves rates up to 0.26 within a one-sided 95 % bound).
size_cell <- function(rate, reps) {
  sprintf("%d/%d = %.3f ± %.3f", as.integer(round(rate * reps)), reps, rate,
          sqrt(rate * (1 - rate) / reps))
}

tuning_table <- function(calls) {
  tune <- calls[calls$stage == "tune", ]
  if (nrow(tune) == 0) return(NULL)
  rows <- vapply(tuning_shares, function(share) {
    p <- paired(tune, share)
    sprintf("| %g | %d | %.4f | %d | %s | %s | %.1f / %.1f | %.2f / %.2f |", share, p$reps,
            p$mean_change, p$discordant, size_cell(p$size_registered, p$reps),
            size_cell(p$size_rule, p$reps), p$rounds_registered, p$rounds_rule,
            p$seconds_registered, p$seconds_rule)
  }, "")
  c("## Choice of the share (tuning model only)", "",
    sprintf(paste0("%s, n = 10,000, xi_acf at the package defaults, %d surrogates; each share ",
                   "against the registered rule on the same series and seeds. Rule of choice, ",
                   "fixed before the run: the largest share whose mean |change of p_global| is at ",
                   "most 0.01 and whose decisions at 5 %% differ on at most one series."),
            tuning_model, n_surr), "",
    paste("| share | series | mean abs. change of p | discordant decisions | size, registered |",
          "size, share | median rounds (registered / share) | median seconds |"),
    "|---|---|---|---|---|---|---|---|", rows, "")
}

size_table <- function(calls) {
  size <- calls[calls$stage == "size", ]
  if (nrow(size) == 0) return(NULL)
  share <- setdiff(unique(size$share), 0)
  cells <- unique(size[c("n", "model", "analysis")])
  cells <- cells[order(cells$n, cells$analysis, match(cells$model, names(models))), ]
  rows <- vapply(seq_len(nrow(cells)), function(i) {
    d <- merge(size, cells[i, ])
    p <- paired(d, share)
    sprintf(paste("| %s | %s | %s | %d | %s | %s | %d | %.4f | %.0f / %.0f | %.2f / %.2f |",
                  "%.2g / %.2g | %.1f / %.1f (%.2f) |"),
            format(cells$n[i], big.mark = ",", scientific = FALSE), cells$analysis[i],
            cells$model[i], p$reps, size_cell(p$size_registered, p$reps),
            size_cell(p$size_rule, p$reps), p$discordant, p$mean_change, p$rounds_registered,
            p$rounds_rule, p$capped_registered, p$capped_rule, p$discrepancy_registered,
            p$discrepancy_rule, p$seconds_registered, p$seconds_rule,
            p$seconds_rule / p$seconds_registered)
  }, "")
  c("## Size of the global test at 5 %", "",
    sprintf(paste0("Registered rule (`rank_tolerance = 0`) against the rank rule (`rank_tolerance",
                   " = %g`, the default) on the same series and seeds: %d surrogates, every other ",
                   "argument at its default (2 threads). Sizes with one standard error; ",
                   "discordant: series rejected under one rule only; rounds: the median over ",
                   "series of each call's median rounds; capped: the share of surrogates stopped ",
                   "by max_iter = 100; discrepancy: the largest spectral discrepancy of any ",
                   "surrogate; seconds: the median time of a call, the rank rule's over the ",
                   "registered rule's in brackets (the machine was shared with other work)."),
            share, n_surr), "",
    paste("| n | analysis | model | series | size, registered | size, rank rule | discordant |",
          "mean abs. change of p | median rounds | capped | largest discrepancy |",
          "median seconds |"),
    "|---|---|---|---|---|---|---|---|---|---|---|---|", rows, "")
}

# Per length, over all rows of the size table: the discordant decisions among all series, the largest
# mean change of p of a row, the median rounds under each rule and the median ratio of the times.
brief_lines <- function(calls) {
  size <- calls[calls$stage == "size", ]
  if (nrow(size) == 0) return(NULL)
  share <- setdiff(unique(size$share), 0)
  lines <- vapply(sort(unique(size$n)), function(n) {
    d <- size[size$n == n, ]
    base <- d[d$share == 0, ]
    rule <- d[d$share == share, ][match(base$seed, d$seed[d$share == share]), ]
    key <- paste(base$analysis, base$model)
    worst <- max(tapply(abs(rule$p_global - base$p_global), key, mean))
    sprintf(paste0("- n = %s: %d of %d series decided differently at 5 %%; largest mean abs. ",
                   "change of p in a row %.3f; median rounds %.0f under the registered rule, %.0f ",
                   "under the rank rule; a call's time under the rank rule %.2f of the registered ",
                   "rule's (median of the per-series ratios)."),
            format(n, big.mark = ",", scientific = FALSE),
            sum((base$p_global <= alpha) != (rule$p_global <= alpha)), nrow(base), worst,
            stats::median(base$median_rounds), stats::median(rule$median_rounds),
            stats::median(rule$seconds / base$seconds))
  }, "")
  c("## In brief", "", lines, "")
}

write_report <- function() {
  calls <- read_calls()
  if (is.null(calls)) return(invisible())
  seeds <- sprintf(paste0("Seeds: the series of a replication are drawn after set.seed(seed), its ",
                          "analyses under every rule after set.seed(seed + 1), seed as in %s ",
                          "(`series_seed()` of bench/studies/refinement-rule.R)."),
                   basename(calls_file))
  writeLines(c("# The refinement's stopping rule: size and time", "",
               sprintf("morva %s, %s.", utils::packageVersion("morva"), R.version.string), "",
               seeds, "", brief_lines(calls), tuning_table(calls), size_table(calls)),
             report_file)
}

started <- proc.time()[["elapsed"]]
if (stage == "tune") {
  run_cell("tune", 1e4, tuning_model, "xi_acf", if (length(counts) >= 1) counts[1] else 20L,
           tuning_shares)
} else if (stage == "size") {
  reps <- c(if (length(counts) >= 1) counts[1] else 60L, if (length(counts) >= 2) counts[2] else 15L)
  long <- c(xi_acf = if (length(counts) >= 3) counts[3] else 2L,
            xi_ccf = if (length(counts) >= 4) counts[4] else 1L)
  for (n in c(1e3, 1e4, 1e5)) {
    for (analysis in c("xi_acf", "xi_ccf")) {
      for (model in names(models)) {
        count <- if (n == 1e5) long[[analysis]] else reps[match(n, c(1e3, 1e4))]
        run_cell("size", n, model, analysis, count, default_share)
      }
    }
  }
}
write_report()
cat(sprintf("%s: %.0f s\n", stage, proc.time()[["elapsed"]] - started))
