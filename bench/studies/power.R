# Size and power of morva's tests of serial and cross dependence at their defaults, side by side
# with peer tests run on the same simulated series.
#
#   R_LIBS=<library with morva> Rscript bench/studies/power.R [reps] [n...] [--prototype]
#     [--size-reps=r] [--models=i,j,...] [--no-cross] [--report-only]
#
# reps (default 50) replications a power row, --size-reps= (default reps) a size row; n (default
# 200 300 500 1000): the null models run at every n up to 500, the other univariate models at
# n = 200 and 500, the oscillating and chaotic models and the cross rows at n = 300, GARCH(1,1)
# also at n = 1000. --models= runs only those univariate models (by their number in the list below;
# --models= alone runs none), --no-cross no cross rows, so that single rows can be rerun at more
# replications. --prototype computes the morva columns with the R prototype of
# bench/studies/prototype.R (at the package's defaults, read from the installed package) instead of
# the package. Writes the tables with their goals to stdout. A full run (every row, the package)
# saves its rates in bench/studies/results/power*.csv and the table that the vignette shows in
# inst/studies/power.md; --report-only remakes that table from the saved rates. Partial
# runs save theirs in bench/studies/out/; a row rerun at more replications replaces its row of
# the saved rates by hand (the column reps says how many each row has). MORVA_STUDY_CORES (default 1) runs replications in
# parallel.
#
# Replication `rep` of model `i` at length n simulates its series after
# set.seed(10000 * n + 1000 * i + rep) (cross rows: i = 101 to 105); every test of it then starts
# from that seed + 500000, so that no test's draws depend on which tests ran before it.
#
# Peers: tseries::terasvirta.test and tseries::white.test on the series; tseries::bds.test
# (m = 2, eps = 1 standard deviation of the residuals) and McLeod-Li (Ljung-Box on the squared
# residuals, 10 lags) on the residuals of ar(x) (Yule-Walker, order by AIC). Each peer runs on the
# series itself (x) and on its normal scores (z). Every test rejects at 5 %.

script_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(script_dir, "prototype.R"))
source(file.path(script_dir, "simulate.R"))
suppressPackageStartupMessages(library(tseries))

args <- commandArgs(trailingOnly = TRUE)
use_prototype <- "--prototype" %in% args ||
  !("null" %in% names(formals(morva::xi_acf)))
options_given <- startsWith(args, "--")
numbers <- suppressWarnings(as.integer(args[!options_given]))
models_arg <- sub("^--models=", "", grep("^--models=", args, value = TRUE))
chosen_models <- if (length(models_arg) == 0) NULL else
  as.integer(strsplit(models_arg, ",", fixed = TRUE)[[1]])
run_cross_rows <- !"--no-cross" %in% args
report_only <- "--report-only" %in% args
reps <- if (length(numbers) >= 1 && !is.na(numbers[1])) numbers[1] else 50L
size_reps_arg <- sub("^--size-reps=", "", grep("^--size-reps=", args, value = TRUE))
size_reps <- if (length(size_reps_arg) == 1) as.integer(size_reps_arg) else reps
sizes <- if (length(numbers) >= 2) numbers[-1] else c(200L, 300L, 500L, 1000L)
cores <- as.integer(Sys.getenv("MORVA_STUDY_CORES", "1"))
out_dir <- file.path(script_dir, "out")
dir.create(out_dir, showWarnings = FALSE)
level <- 0.05
n_surr <- 99

# The package's defaults, which the prototype runs at: the window (max_lag), the share of the
# series that end matching keeps, and the many-neighbour count for a series of n values. The
# prototype tests one count in both families, so it leaves out the package's second count of the
# values (5 neighbours).
prototype_window <- formals(morva:::check_analysis_settings)$default_lag
prototype_end_share <- formals(morva:::end_matched_rows)$keep
prototype_m <- function(n) morva:::default_scales(n)$magnitudes

# The global test of xi_acf()'s xi families alone (without the families over windows of lags),
# recomputed on the same surrogates: the test of the package before those families came in (one
# group of lags, so each family's largest statistic is all the test uses of it).
xi_families_only <- function(a) {
  kept <- a$tests$family %in% morva:::families
  morva:::test_families(as.list(a$tests$largest[kept]),
                        lapply(which(kept), function(f) a$null$max[, f]), a$settings$alpha)$p_global
}

# p-values of morva's tests: the surrogate test of serial dependence (and of its xi families
# alone), the residual null.
morva_serial <- function(x) {
  if (use_prototype) {
    return(c(
      surrogate = prototype_acf(x, prototype_m(length(x)), prototype_window, n_surr,
                                prototype_end_share)$p_global,
      residual = prototype_residual_acf(x, prototype_m(length(x)), prototype_window,
                                        n_surr)$p_global))
  }
  a <- morva::xi_acf(x, n_surr = n_surr)
  c(surrogate = a$p_global, xi_only = xi_families_only(a),
    residual = morva::xi_acf(x, n_surr = n_surr, null = "residuals")$p_global)
}

# p-values of morva's cross test (lags 0 to 5, both lead directions), and of its xi families alone.
morva_cross <- function(x, y) {
  if (use_prototype) {
    return(prototype_ccf(x, y, prototype_m(length(x)), 5, n_surr, prototype_end_share)$p_global)
  }
  seed <- .Random.seed
  with_windows <- morva::xi_ccf(x, y, max_lag = 5, n_surr = n_surr)$p_global
  .Random.seed <<- seed
  c(cross = with_windows,
    xi_only = morva::xi_ccf(x, y, max_lag = 5, n_surr = n_surr, portmanteau = FALSE)$p_global)
}

peers <- function(x) {
  r <- ar_residuals(x)
  c(terasvirta = tseries::terasvirta.test(stats::ts(x))$p.value,
    white = tseries::white.test(stats::ts(x))$p.value,
    bds = tseries::bds.test(r, m = 2, eps = stats::sd(r))$p.value[1],
    mcleod_li = stats::Box.test(r^2, lag = 10, type = "Ljung-Box")$p.value)
}

# role: what the row measures for each morva test ("size" or "power"; NA where the row is not a
# null of that test and says nothing about its goal), for each of simulate.R's study_models.
roles <- list(
  c(surrogate = "size", residual = "size"),
  c(surrogate = "size", residual = NA),
  c(surrogate = "size", residual = "size"),
  c(surrogate = "power", residual = "power"),
  c(surrogate = "power", residual = "power"),
  c(surrogate = "power", residual = "power"),
  c(surrogate = "power", residual = "power"),
  c(surrogate = "power", residual = "power"),
  c(surrogate = NA, residual = "size"),
  c(surrogate = "power", residual = "power"),
  c(surrogate = "power", residual = "power"),
  c(surrogate = "power", residual = "power"),
  c(surrogate = "power", residual = "power"),
  c(surrogate = "size", residual = "size")
)
univariate <- Map(function(model, role) c(model, as.list(role)), study_models, roles)

# The models of each length: the nulls at every length up to 500, the models whose dependence
# turns over the data's range at 300, the others at 200 and 500, GARCH also at 1000.
nulls_of_models <- c(1, 2, 3, 9, 14)
models_at <- function(n) {
  switch(as.character(n),
         "200" = c(nulls_of_models, 4:8), "300" = c(nulls_of_models, 10:13),
         "500" = c(nulls_of_models, 4:8), "1000" = 8, integer())
}

independent_ar1_pair <- function(phi) function(n) list(x = ar1(phi)(n), y = ar1(phi)(n))
spillover <- function(phi) {
  function(n) {
    x <- ar1(phi)(n + 1)
    e <- stats::rnorm(n)
    list(x = x[2:(n + 1)], y = e * sqrt(0.2 + 0.7 * x[1:n]^2))
  }
}
# y's variance follows x's squares with GARCH's persistence: volatility spilling over many lags.
garch_spillover <- function(n) {
  burn <- 100
  e <- stats::rnorm(n + burn)
  u <- stats::rnorm(n + burn)
  x <- y <- numeric(n + burn)
  hx <- hy <- 1
  for (t in 2:(n + burn)) {
    hx <- 0.1 + 0.1 * x[t - 1]^2 + 0.85 * hx
    hy <- 0.1 + 0.1 * x[t - 1]^2 + 0.85 * hy
    x[t] <- sqrt(hx) * e[t]
    y[t] <- sqrt(hy) * u[t]
  }
  list(x = x[-seq_len(burn)], y = y[-seq_len(burn)])
}
cross <- list(
  list(name = "independent AR(1) 0.5 pair", make = independent_ar1_pair(0.5), role = "size"),
  list(name = "independent AR(1) 0.9 pair", make = independent_ar1_pair(0.9), role = "size"),
  list(name = "independent AR(1) 0.95 pair", make = independent_ar1_pair(0.95), role = "size"),
  list(name = "spillover from iid x", make = spillover(0), role = "power"),
  list(name = "spillover from AR(1) 0.5 x", make = spillover(0.5), role = "power"),
  list(name = "GARCH spillover: y's variance from x's squares", make = garch_spillover,
       role = "power")
)

run_univariate <- function(row, index, n) {
  reps <- if (identical(row$surrogate, "size") || identical(row$residual, "size") &&
              is.na(row$surrogate)) size_reps else reps
  one <- function(rep) {
    seed <- 10000 * n + 1000 * index + rep
    set.seed(seed)
    x <- row$make(n)
    z <- normal_scores(x)
    set.seed(seed + 500000)
    m <- morva_serial(x)
    set.seed(seed + 500000)
    px <- peers(x)
    set.seed(seed + 500000)
    pz <- peers(z)
    c(m, stats::setNames(px, paste0(names(px), "_x")), stats::setNames(pz, paste0(names(pz), "_z")))
  }
  p <- do.call(rbind, parallel::mclapply(seq_len(reps), one, mc.cores = cores))
  rates <- colMeans(p <= level)
  data.frame(model = row$name, n = n, reps = reps, t(rates), check.names = FALSE)
}

run_cross <- function(row, index, n) {
  reps <- if (row$role == "size") size_reps else reps
  one <- function(rep) {
    seed <- 10000 * n + 1000 * index + rep
    set.seed(seed)
    s <- row$make(n)
    set.seed(seed + 500000)
    morva_cross(s$x, s$y)
  }
  p <- do.call(rbind, parallel::mclapply(seq_len(reps), one, mc.cores = cores))
  rates <- colMeans(p <= level)
  data.frame(model = row$name, n = n, reps = reps, t(rates), check.names = FALSE)
}

# The goal a row is held to, and whether it is met: sizes in [0.03, 0.07]; the weak rows' power
# at least that of the best peer, McLeod-Li, on the same series (GARCH) or as set for ARCH and the
# bilinear model at n = 200; no power row more than 0.03 below the xi families alone.
goal <- function(model, n, role, rate, without = NA) {
  if (is.na(role)) return("")
  met <- function(ok) if (ok) "met" else "MISSED"
  if (role == "size") {
    return(sprintf("size in [0.03, 0.07]: %s", met(rate >= 0.03 && rate <= 0.07)))
  }
  targets <- list(c("GARCH(1,1)", 200, 0.52), c("GARCH(1,1)", 500, 0.91), c("ARCH(1)", 200, 0.95),
                  c("bilinear", 200, 0.93))
  out <- if (!is.na(without)) {
    sprintf("loss to xi alone %.2f <= 0.03: %s", without - rate, met(without - rate <= 0.03))
  }
  for (t in targets) {
    if (startsWith(model, t[1]) && n == as.numeric(t[2])) {
      out <- c(out, sprintf("power >= %s: %s", t[3], met(rate >= as.numeric(t[3]))))
    }
  }
  paste(out, collapse = "; ")
}

full_run <- is.null(chosen_models) && run_cross_rows &&
  setequal(sizes, c(200L, 300L, 500L, 1000L)) && !use_prototype
results_dir <- file.path(script_dir, "results")
started <- Sys.time()
if (report_only) {
  table <- utils::read.csv(file.path(results_dir, "power.csv"), check.names = FALSE)
  cross_table <- utils::read.csv(file.path(results_dir, "power-cross.csv"), check.names = FALSE)
} else {
  rows <- list()
  for (n in sizes) {
    chosen <- models_at(n)
    if (!is.null(chosen_models)) chosen <- intersect(chosen, chosen_models)
    for (i in chosen) {
      rows[[length(rows) + 1]] <- run_univariate(univariate[[i]], i, n)
    }
  }
  table <- do.call(rbind, rows)
  cross_table <- if (300 %in% sizes && run_cross_rows) {
    do.call(rbind, lapply(seq_along(cross), function(i) run_cross(cross[[i]], 100 + i, 300)))
  }
}
elapsed <- as.numeric(Sys.time() - started, units = "secs")

role_of <- function(model, test) {
  vapply(model, function(m) {
    as.character(univariate[[which(vapply(univariate, `[[`, "", "name") == m)]][[test]])
  }, character(1), USE.NAMES = FALSE)
}
peer_names <- c("terasvirta", "white", "bds", "mcleod_li")
if (!is.null(table)) {
  table$goals <- vapply(seq_len(nrow(table)), function(i) {
    g <- c(goal(table$model[i], table$n[i], role_of(table$model[i], "surrogate"),
                table$surrogate[i], table$xi_only[i]),
           sub("^", "residual null ", goal(table$model[i], table$n[i],
                                           role_of(table$model[i], "residual"), table$residual[i])))
    g <- g[!g %in% c("", "residual null ")]
    paste(g, collapse = "; ")
  }, character(1))
}
# A full run's rates are the saved output that the help page and the vignette are made from.
saved_dir <- if (full_run) results_dir else out_dir
if (!report_only && !is.null(table)) {
  utils::write.csv(table[names(table) != "goals"], file.path(saved_dir, "power.csv"),
                   row.names = FALSE)
}
if (!report_only && !is.null(cross_table)) {
  utils::write.csv(cross_table, file.path(saved_dir, "power-cross.csv"), row.names = FALSE)
}

cross_goal <- function(i) {
  goal(cross_table$model[i], 300, cross[[i]]$role, cross_table$cross[i], cross_table$xi_only[i])
}

# The tables in markdown; with_goals adds the goal each row is held to.
report <- function(with_goals) {
  out <- sprintf(paste("Rejection rates at 5 %%, %d surrogates; `reps` replications a row, the",
                       "r-th of model i at length n simulated after set.seed(10000 n + 1000 i + r)",
                       "(cross pairs: i = 101 to 106) and tested from that seed + 500000."), n_surr)
  if (!is.null(table)) {
    columns <- c("surrogate", "xi_only", "residual", paste0(peer_names, "_z"))
    out <- c(out, "",
      paste0("| model | n | reps | surrogates | xi families alone | residuals | Teraesvirta | ",
             "White | BDS | McLeod-Li |", if (with_goals) " goals |"),
      paste0("|---|---|---|---|---|---|---|---|---|---|", if (with_goals) "---|"),
      vapply(seq_len(nrow(table)), function(i) {
        paste0("| `", table$model[i], "` | ", table$n[i], " | ", table$reps[i], " | ",
               paste(sprintf("%.2f", unlist(table[i, columns])), collapse = " | "), " |",
               if (with_goals) paste0(" ", table$goals[i], " |"))
      }, ""))
  }
  if (!is.null(cross_table)) {
    out <- c(out, "",
      "Cross analysis (`xi_ccf()`, n = 300, lags 0 to 5, both directions, global test):", "",
      paste0("| pair | reps | rejection rate (standard error) | xi families alone |",
             if (with_goals) " goal |"),
      paste0("|---|---|---|---|", if (with_goals) "---|"),
      vapply(seq_len(nrow(cross_table)), function(i) {
        rate <- cross_table$cross[i]
        paste0(sprintf("| %s | %d | %.3f (%.3f) | %.3f |", cross_table$model[i],
                       cross_table$reps[i], rate, sqrt(rate * (1 - rate) / cross_table$reps[i]),
                       cross_table$xi_only[i]),
               if (with_goals) paste0(" ", cross_goal(i), " |"))
      }, ""))
  }
  out
}
cat(report(TRUE), sep = "\n")
cat(sprintf("\n%.0f s\n", elapsed))
if (full_run || report_only) {
  writeLines(report(FALSE), file.path(script_dir, "..", "..", "inst", "studies", "power.md"))
}
