#' Xi autocorrelation with surrogate tests
#'
#' Measures, at every lag k from 1 to `max_lag`, how far the value of a series k steps ahead is a
#' function of its current value, with Chatterjee's xi coefficient ([xi_cor()] of `x[t]` and
#' `x[t + k]`), and tests whether the series has serial dependence that a linear Gaussian process
#' cannot explain. Where the ordinary autocorrelation sees only linear dependence, xi also sees
#' nonlinear dependence, for instance a series whose next value is the square of the current one.
#'
#' @section What is tested:
#' Two families of statistics are computed on the same surrogates: xi of the values themselves
#' (`"values"`) and xi of their magnitudes (`"magnitudes"`, the distance of each value from the
#' series' median measured in ranks, which on normal scores is |z|). The magnitudes see dependence
#' in the size of the values, such as volatility clustering (ARCH, GARCH), to which the values are
#' nearly blind. Each statistic is Lin and Han's boosted xi with `neighbours` right nearest
#' neighbours (see [xi_cor()]), which has more power than Chatterjee's xi (`neighbours = 1`)
#' against smooth dependence.
#'
#' With `null = "surrogates"` (the default for a series of 10 or more distinct values) the **null
#' hypothesis** is that the series is a linear Gaussian process observed through a monotone
#' transform. Its distribution is drawn from `n_surr` IAAFT surrogates of the series (see
#' [iaaft()]), each analysed exactly like the series.
#' A rejection means dependence beyond what such a process explains: a nonlinear dependence, a
#' dependence in the magnitudes, or a linear process with non-Gaussian innovations (an AR process
#' driven by heavy-tailed noise lies outside this null; see `null = "residuals"`). A trend or a
#' change of level also breaks this null: difference or detrend such series first.
#'
#' With `null = "latent"` (the default for a series of fewer than 10 distinct values: binary,
#' ordinal, counts) the null hypothesis is the same, for coarse data: the series is a stationary
#' Gaussian process seen through a nondecreasing step function. Its surrogates are such processes;
#' see the section *Series with few distinct values*.
#'
#' With `null = "residuals"` the question is "is there nonlinearity?": an autoregressive model is
#' fitted to the series ([stats::ar()], order by AIC), and its residuals are tested for any serial
#' dependence, in values and magnitudes, against `n_surr` random permutations of themselves. Its
#' **null hypothesis** is a linear autoregressive process with independent, identically
#' distributed innovations of any distribution. The statistics reported are then those of the
#' residuals.
#'
#' @section How the answer is given:
#' * **One global test** (`p_global` of [summary()][xi_acf-class]): all lags of both families at
#'   once. Each family's largest statistic is compared with the surrogates' largest values, and
#'   the families are combined by the smallest of their p-values, calibrated on the surrogates
#'   themselves. It rejects with probability at most `alpha` under the null. One more family, the
#'   sum of the magnitudes' statistics over all lags (`joint`), sees a weak dependence spread over
#'   many lags, as in a GARCH process, which no single lag shows.
#' * **Significant lags** (marked `*`) are the lags this one procedure declares: a lag is
#'   significant when its family p-value (its statistic against the family's surrogate maxima) is
#'   small enough to make the global test reject on its own. So the chance that any lag is
#'   declared significant when there is nothing to find is at most `alpha`, however many lags and
#'   families are looked at.
#' * **Pointwise** p-values compare each lag with the surrogates' values at the same lag alone.
#'   They control the error at each lag separately (about one lag in 20 is below 0.05 by chance);
#'   a lag marked `.` is significant pointwise only.
#'
#' A p-value is `(1 + number of surrogate values >= the observed value) / (n_surr + 1)`. With fewer
#' than `1 / alpha - 1` surrogates no lag can be significant.
#'
#' @section Defaults:
#' The defaults `neighbours` (a tenth of the series' length, at least 20 and at most 50; a fifth of
#' a series of fewer than 100 values), `max_lag = 5` and `end_match = TRUE` were chosen by Monte
#' Carlo studies (`bench/tune-defaults.R` in the source repository: 99 surrogates, 60 to 100
#' replications a cell) on a tuning set of models that is not the one reported below: AR(1) with phi
#' = 0.3 and 0.9 and an AR(2) with complex roots (nulls), ARCH(1) 0.3 + 0.5 x^2, GARCH(1,1)
#' 0.05/0.15/0.8, a bilinear, a nonlinear moving average, a threshold and a sign autoregression with
#' smaller coefficients than the reported ones. At n = 250 the mean power over the six alternatives
#' rose with M (M = 1, 5, 10, 20: 0.15, 0.39, 0.52, 0.61 in one study; M = 5, 10, 25, 50: 0.42,
#' 0.58, 0.68, 0.70 in another), ever more slowly, and fell with the window (5 lags: 0.61; 10
#' log10(n) = 23 lags: 0.56, at M = 20). At n = 100, M = 20 and 10 were alike. M = n / 5 had 0.02
#' more mean power on the tuning set at n = 150 to 300 (`bench/tune-neighbours.R`, 200
#' replications), with more against volatility and less against a sign autoregression, but on the
#' reported TAR below it fell from 0.92 to 0.47 (a broad neighbourhood blurs a mean that turns
#' back), so M = n / 10 was kept. Without end matching the test rejected 15 % of AR(2) series at n =
#' 200 with M = 20 (1000 replications), with it 6 %.
#'
#' Measured rejection rates at 5 % of the defaults (99 surrogates; 300 replications a row for the
#' alternatives at n = 200, 500 for the nulls at n = 300, 1000 for the cross pairs and 100 for the
#' rest; a rate near 0.05 is known to about 0.02 from 100 replications, 0.01 from 500), side by side
#' with established tests on the same series (`bench/power.R`, seeded per replication): `surrogates`
#' is `xi_acf(x)`, `residuals` `xi_acf(x, null = "residuals")`; tseries' Teraesvirta and White
#' tests, BDS (m = 2, eps = one standard deviation) on the residuals of an AR fit, and McLeod-Li
#' (Ljung-Box on squared AR residuals, 10 lags), all run on the normal scores of x, where they do
#' best (on x itself they reject the exponential of an AR(1) 80 to 100 % of the time). The AR(1)
#' with t(5) innovations is a null of the residual test only.
#'
#' | model | n | surrogates | residuals | Teraesvirta | White | BDS | McLeod-Li |
#' |---|---|---|---|---|---|---|---|
#' | AR(1) 0.6 | 200 | 0.02 | 0.05 | 0.04 | 0.04 | 0.07 | 0.09 |
#' | exp of AR(1) 0.6 | 200 | 0.03 | 0.03 | 0.06 | 0.06 | 0.11 | 0.04 |
#' | AR(2) 1.4 -0.7 | 200 | 0.06 | 0.01 | 0.00 | 0.00 | 0.09 | 0.05 |
#' | TAR 0.9 x inside abs(x) <= 1, -0.3 x outside | 200 | 0.92 | 0.77 | 0.88 | 0.97 | 0.13 | 0.05 |
#' | `bilinear 0.7 x[t-1] e[t-2]` | 200 | 0.84 | 0.73 | 0.28 | 0.23 | 0.96 | 0.96 |
#' | `NLMA e + 0.8 (e[t-1]^2 - 1)` | 200 | 0.94 | 0.92 | 1.00 | 1.00 | 0.96 | 0.40 |
#' | ARCH(1) 0.2 + 0.7 x^2 | 200 | 0.82 | 0.77 | 0.30 | 0.24 | 0.99 | 0.95 |
#' | GARCH(1,1) 0.1 0.1 0.85 | 200 | 0.21 | 0.18 | 0.09 | 0.07 | 0.36 | 0.52 |
#' | AR(1) 0.8, t(5) innovations | 200 | 0.32 | 0.04 | 0.08 | 0.07 | 0.08 | 0.01 |
#' | AR(1) 0.6 | 300 | 0.06 | 0.04 | 0.08 | 0.10 | 0.08 | 0.05 |
#' | exp of AR(1) 0.6 | 300 | 0.06 | 0.02 | 0.08 | 0.07 | 0.07 | 0.04 |
#' | AR(2) 1.4 -0.7 | 300 | 0.06 | 0.03 | 0.00 | 0.00 | 0.09 | 0.06 |
#' | AR(1) 0.8, t(5) innovations | 300 | 0.37 | 0.04 | 0.08 | 0.10 | 0.06 | 0.05 |
#' | AR(1) 0.6 | 500 | 0.07 | 0.08 | 0.06 | 0.11 | 0.04 | 0.02 |
#' | exp of AR(1) 0.6 | 500 | 0.03 | 0.05 | 0.06 | 0.04 | 0.10 | 0.03 |
#' | AR(2) 1.4 -0.7 | 500 | 0.04 | 0.02 | 0.00 | 0.00 | 0.08 | 0.08 |
#' | TAR 0.9 x inside abs(x) <= 1, -0.3 x outside | 500 | 1.00 | 1.00 | 1.00 | 1.00 | 0.17 | 0.06 |
#' | `bilinear 0.7 x[t-1] e[t-2]` | 500 | 0.99 | 0.99 | 0.29 | 0.23 | 1.00 | 1.00 |
#' | `NLMA e + 0.8 (e[t-1]^2 - 1)` | 500 | 1.00 | 1.00 | 1.00 | 1.00 | 1.00 | 0.95 |
#' | ARCH(1) 0.2 + 0.7 x^2 | 500 | 1.00 | 1.00 | 0.31 | 0.25 | 1.00 | 1.00 |
#' | GARCH(1,1) 0.1 0.1 0.85 | 500 | 0.60 | 0.61 | 0.08 | 0.07 | 0.67 | 0.90 |
#' | AR(1) 0.8, t(5) innovations | 500 | 0.44 | 0.03 | 0.06 | 0.08 | 0.07 | 0.06 |
#'
#' Cross analysis ([xi_ccf()], n = 300, lags 0 to 5, both directions, global test):
#'
#' | pair | rejection rate |
#' |---|---|
#' | independent AR(1) 0.5 pair | 0.044 |
#' | independent AR(1) 0.9 pair | 0.048 |
#' | independent AR(1) 0.95 pair | 0.063 |
#' | spillover from iid x | 0.999 |
#' | spillover from AR(1) 0.5 x | 1.000 |
#'
#' The goals met: size within 0.03 to 0.06 on the nulls at n = 300 (0.056, 0.058 and 0.060 in 500
#' replications; under the residual null 0.038, 0.032 and 0.042 on the AR(1), the AR(2) and the t(5)
#' innovations, and a conservative 0.022 on the exponential of an AR(1)); power at n = 500 of 0.99
#' or more on TAR, NLMA, ARCH and bilinear series and 0.60 on GARCH; cross size 0.044 and 0.048 on
#' pairs with phi = 0.5 and 0.9. Not met: at n = 200 the best established test finds the volatility
#' models more often, BDS the ARCH(1) (0.99 against 0.82) and the bilinear series (0.96 against
#' 0.84), McLeod-Li the GARCH(1,1) of weak ARCH effect (0.52 against 0.21); and on pairs of AR(1)
#' series with phi = 0.95 the cross test rejects 0.063 (standard error 0.008). Where weak volatility
#' clustering in a short series is the one question, a test made for it, such as McLeod-Li, is the
#' stronger choice.
#'
#' @section Surrogate scale:
#' IAAFT surrogates are an accurate null only for near-Gaussian values: on skewed data they
#' misrepresent the linear dependence, and the test rejects far too often. On the exponential of
#' a Gaussian AR(1) series (n = 300, 10 lags, 99 surrogates) the family-wise test at 5 % rejected
#' 34 % of the time with surrogates built on the values and 3.3 % with surrogates built on normal
#' scores. So by default the surrogates are built on the normal scores `qnorm(rank(x) / (n + 1))`
#' (ties get their average rank). Because xi depends on the data only through ranks, the reported
#' xi values are identical either way: only the null distributions change.
#'
#' @section Ends that do not match:
#' A Fourier surrogate treats its series as periodic, so a series whose end does not continue into
#' its beginning is seen with a jump it does not have. With `end_match = TRUE` (the default) the
#' analysis (data and surrogates alike) uses the stretch of at least 90 % of the series whose first
#' and last values and slopes match best; `settings$rows` says which.
#'
#' @section Ties:
#' Ties are handled as Chatterjee defines xi (`ties = "chatterjee"`, see [xi_cor()]). IAAFT
#' surrogates keep the data's values, ties included, but cannot keep the serial dependence of a
#' coarsely discretised series, so on a series of fewer than 10 distinct values the analyses use
#' latent-Gaussian surrogates by default (next section). Chosen explicitly on a series of fewer
#' than 5 distinct values, IAAFT surrogates give a warning that their null is only approximate.
#'
#' @section Series with few distinct values:
#' A binary, ordinal or count series seen as a latent Gaussian process cut by thresholds is what
#' the null "a linear Gaussian process through a monotone transform" means on coarse data. IAAFT
#' surrogates keep the linear autocorrelation of its codes, but such a process has a different
#' joint law at every lag, so they reject far too often (table below). `null = "latent"` draws
#' surrogates of that null instead. Once per series: the step function puts a threshold at
#' `qnorm()` of each level's cumulative relative frequency; each sample autocorrelation of the
#' series is turned into the latent correlation whose image under that step function it is (the
#' bivariate normal distribution function, inverted exactly by a root search); these latent
#' correlations, weighted by a Parzen lag window of `2 * sqrt(n)` lags, give a latent spectrum,
#' clipped at a small positive floor where sampling noise left it negative. Each surrogate is a
#' Gaussian series with that spectrum and random phases whose k-th smallest value is replaced by
#' the series' k-th smallest value: the series' own values, at its own level frequencies. Each
#' surrogate draws `n %/% 2` phases. In [xi_ccf()] and [xi_matrix()] each coarse series gets such
#' surrogates of its own, the others IAAFT surrogates, as the independence null gives them. The
#' print says which null was used.
#'
#' A rejection means dependence that no thresholded Gaussian process explains: nonlinear dynamics
#' of the latent process, or a dependence no threshold of a Gaussian process has. The rates below
#' are near the level on most rows and the IAAFT null's far above it. On binary series cut from an
#' AR(1) the latent null is conservative: xi at one lag of a binary series depends on little more
#' than that lag's two-by-two table, which the surrogates reproduce only on average, so the data's
#' statistics sit in the middle of the surrogates' and little is found there. On persistent
#' 3-level series it rejected somewhat too often (0.08 to 0.09), and on pairs of persistent count
#' series [xi_ccf()] rejected 0.12 under both nulls. Its power on coarse nonlinear series is at least the IAAFT
#' null's once that null is held to its level. The threshold of 10 distinct values is where the
#' IAAFT null still failed in the study (the 7-level row) and the latent null held; more levels
#' cost the latent null time (its root search grows with the square of the number of levels).
#'
#' Measured with `bench/studies/latent-null.R` (global test at 5 %, n = 300, 99 surrogates, the
#' other settings at their defaults; the 7-level row was used to choose the default and the lag
#' window was chosen on other series, so neither is a goal):
#'
#' `r paste(readLines("bench/studies/results/latent-null.md")[-1], collapse = "\n")`
#'
#' @section Reproducibility and speed:
#' All draws come from R's random stream, so results reproduce under [set.seed()]. The draws come
#' in this order: the data's statistics (which draw only to break ties in x), then surrogate by
#' surrogate its phases (or permutation) and its statistics. When the series has no ties the
#' statistics draw nothing, and the surrogates are made on several threads
#' (`getOption("morva.threads")`, by default the cores R may use): their draws are still made in
#' order on R's thread, so results and `.Random.seed` do not depend on the number of threads. Each
#' thread holds one surrogate workspace (a few copies of the series). With `backend = "future"` the
#' surrogates run in chunks as futures under the user's [future::plan()], each chunk on its own
#' parallel random stream, so results reproduce under `set.seed()` for every plan and number of
#' workers (but differ from those of `backend = "threads"`). Progress is reported through
#' \pkg{progressr} when a handler is enabled.
#'
#' @param x A numeric vector or univariate time series without missing values, at least `max_lag +
#'   2` long.
#' @param max_lag Largest lag, a whole number >= 1; by default 5 (at most `n - 2`). Longer windows
#'   cost power: a dependence at a short lag is diluted among the maxima of many lags.
#' @param n_surr Number of surrogates, a whole number >= 0. The smallest attainable p-value is `1 /
#'   (n_surr + 1)`, so `n_surr` must be at least `1 / alpha - 1` for any lag to be significant.
#' @param max_iter Largest number of IAAFT refinement rounds per surrogate, a whole number >= 0.
#' @param alpha Significance level, strictly between 0 and 1.
#' @param null `NULL` (the default) for `"latent"` on a series of fewer than 10 distinct values and
#'   `"surrogates"` otherwise; `"surrogates"`, IAAFT surrogates of the series; `"latent"`,
#'   latent-Gaussian surrogates (see the section *Series with few distinct values*); or
#'   `"residuals"`, permutations of the residuals of an autoregressive fit. See the section *What
#'   is tested*.
#' @param neighbours The number M of right nearest neighbours of the boosted xi, a whole number
#'   from 1 to 1024; by default `n / 10` within 20 to 50, or `n / 5` for series of fewer than 100
#'   values. `1` gives Chatterjee's xi. See the section *Defaults*.
#' @param ties How ties are handled: `"chatterjee"` (the default), Chatterjee's definition, or
#'   `"position"`, the rule of the package's registered routines (ties in x kept in their order of
#'   position, ties in y broken at random).
#' @param magnitudes `TRUE` (the default) to test the magnitudes as well as the values.
#' @param surrogate_scale The scale the surrogates are built on: `"normal_scores"` (the default)
#'   or `"data"`, the values as given. See the section *Surrogate scale*.
#' @param end_match `TRUE` (the default) to analyse the stretch whose ends match best; see the
#'   section *Ends that do not match*. Not used with `null = "residuals"`.
#' @param backend `"threads"` (the default), in this R process on R's random stream, or
#'   `"future"`, chunks of surrogates as futures under the current [future::plan()].
#' @return An object of class `xi_acf` (see \link{xi_acf-class}), a list with
#'   \describe{
#'     \item{`lag`}{the lags, `1:max_lag`.}
#'     \item{`xi`}{a matrix of statistics, one row per lag, one column per family (`values`,
#'       `magnitudes`).}
#'     \item{`p_pointwise`, `p_family`}{matrices of the same shape: each statistic's p-value
#'       against the surrogates' values at its lag, and against its family's surrogate maxima.}
#'     \item{`p_adjusted`}{a matrix of the same shape: each statistic's p-value in the global test,
#'       `(1 + number of surrogates whose most extreme family is at least as extreme) / (n_surr +
#'       1)`; `p_global` is the smallest of them.}
#'     \item{`significant`}{a logical matrix of the same shape: the lags the global test declares,
#'       those whose `p_adjusted` is at most `alpha`.}
#'     \item{`threshold_pointwise`}{per lag and family, the pointwise threshold at `alpha`.}
#'     \item{`threshold`}{per family, the statistic above which a lag is declared significant.}
#'     \item{`joint`}{the magnitudes over all lags jointly: their sum of statistics `xi`, its
#'       `p_family`, `p_adjusted`, `significant` and `threshold` (`NULL` without magnitudes).}
#'     \item{`p_global`}{the p-value of the global test.}
#'     \item{`null`}{the surrogate distributions: `pointwise`, an array lags x families x
#'       `n_surr` of every surrogate's statistics, `max`, an `n_surr` x families matrix of each
#'       surrogate's family maxima, and `joint`, each surrogate's sum of magnitude statistics.}
#'     \item{`series`}{the name of the series.}
#'     \item{`settings`}{the settings of the analysis, with `n`, the rows analysed (`rows`), the
#'       time series attributes (`tsp`) and, for `null = "residuals"`, the AR order (`ar_order`).}
#'   }
#' @references Chatterjee, S. (2021). A new coefficient of correlation. *Journal of the American
#'   Statistical Association*, 116(536), 2009-2022.
#'
#'   Lin, Z. and Han, F. (2023). On boosting the power of Chatterjee's rank correlation.
#'   *Biometrika*, 110(2), 283-299.
#'
#'   Schreiber, T. and Schmitz, A. (1996). Improved surrogate data for nonlinearity tests.
#'   *Physical Review Letters*, 77(4), 635-638.
#' @seealso [xi_ccf()] for two series, [xi_matrix()] for several, [stats::acf()] for the linear
#'   autocorrelation.
#' @examples
#' set.seed(1)
#' a <- xi_acf(log(lynx), n_surr = 99)
#' a
#' summary(a)
#' plot(a)
#' head(as.data.frame(a))
#'
#' # Daily returns: no linear dependence, but dependent magnitudes
#' r <- diff(log(EuStockMarkets[1:500, "DAX"]))
#' summary(xi_acf(r, n_surr = 99))
#' @export
xi_acf <- function(x, max_lag = NULL, n_surr = 199, max_iter = 100, alpha = 0.05,
                   null = NULL, neighbours = NULL,
                   ties = c("chatterjee", "position"), magnitudes = TRUE,
                   surrogate_scale = c("normal_scores", "data"), end_match = TRUE,
                   backend = c("threads", "future")) {
  call <- sys.call()
  series <- deparse1(substitute(x))
  ties <- match.arg(ties)
  surrogate_scale <- match.arg(surrogate_scale)
  backend <- match.arg(backend)
  v <- as_series(x, "x")
  null <- serial_null(null, v)
  s <- check_analysis_settings(length(v), max_lag, n_surr, max_iter, alpha, 1, "x")
  s <- with_statistic_settings(s, neighbours, magnitudes, call)
  end_match <- check_flag(end_match, "end_match")
  s <- c(s, null = null, ties = ties, surrogate_scale = surrogate_scale, backend = backend,
         list(tsp = stats::tsp(x)))
  if (null == "residuals") {
    fit <- stats::ar(on_surrogate_scale(v, surrogate_scale), aic = TRUE)
    analysed <- as.vector(stats::na.omit(fit$resid))
    check_long_enough(length(analysed), s$max_lag, "the residuals of x", call)
    s$ar_order <- fit$order
    s$rows <- seq_len(length(analysed)) + fit$order
    s$null_kind <- "permutation"
  } else {
    check_finite_for_scale(v, "x", surrogate_scale, s$n_surr, call)
    s$latent <- null == "latent"
    if (!s$latent) warn_if_heavily_tied(v, "x", s$n_surr, call)
    s$rows <- analysed_rows(v, end_match, s$max_lag, "x", call)
    analysed <- on_surrogate_scale(v[s$rows], surrogate_scale)
    s$null_kind <- native_null_kind("independent", s$latent)
  }

  items <- lag_items(1L, 1L, seq_len(s$max_lag))
  raw <- run_lagged_analysis(matrix(analysed), items, items, 1L, TRUE, s, call)
  new_xi_acf(raw, series, s)
}

# The result from the native analysis' statistics (lags x families) and surrogate statistics.
new_xi_acf <- function(raw, series, s) {
  fams <- families[seq_len(ncol(raw$empirical))]
  lag <- seq_len(s$max_lag)
  xi <- matrix(raw$empirical, ncol = length(fams), dimnames = list(NULL, fams))
  pointwise <- array(raw$every, c(length(lag), length(fams), s$n_surr),
                     dimnames = list(NULL, fams, NULL))
  null_max <- t(matrix(raw$maxima, nrow = length(fams)))
  colnames(null_max) <- fams
  joint <- if ("magnitudes" %in% fams) {
    list(statistic = sum(xi[, "magnitudes"]), null = colSums(lag_rows(pointwise, "magnitudes")))
  }
  tested <- family_tests(xi, null_max, s$alpha, joint)
  per_family <- function(f) {
    matrix(vapply(fams, f, numeric(length(lag))), ncol = length(fams), dimnames = list(NULL, fams))
  }
  structure(
    list(
      lag = lag,
      xi = xi,
      p_pointwise = per_family(function(f) mc_p_value_rows(xi[, f], lag_rows(pointwise, f))),
      p_family = tested$p_family,
      p_adjusted = tested$p_adjusted,
      significant = tested$significant,
      threshold_pointwise = per_family(function(f) {
        mc_threshold_rows(lag_rows(pointwise, f), s$alpha)
      }),
      threshold = tested$threshold,
      joint = tested$joint,
      p_global = tested$p_global,
      null = list(pointwise = pointwise, max = null_max, joint = joint$null),
      series = series,
      settings = s
    ),
    class = "xi_acf"
  )
}

# One family's surrogate statistics as a matrix, a row per lag and a column per surrogate, whatever
# the number of lags and surrogates.
lag_rows <- function(pointwise, family) {
  matrix(pointwise[, family, ], nrow = dim(pointwise)[1])
}

#' Methods for xi autocorrelation results
#'
#' An `xi_acf` object is what [xi_acf()] returns. `print()` shows, lag by lag and for each family,
#' the statistic, its p-value in the global test (`p_adjusted`) and its mark; `summary()` gives the
#' global test and the significant lags; `as.data.frame()` gives one row per lag and family; `plot()`
#' draws one panel per family with the statistics as vertical bars in the manner of
#' [stats::plot.acf()], the pointwise thresholds as a dashed line, the threshold of the global test
#' as a solid line and significant lags in their own colour.
#'
#' @param x,object An `xi_acf` object.
#' @param row.names,optional Ignored; present for compatibility with [as.data.frame()].
#' @param ... Further graphical parameters (`col`, `lwd`, `main`, `ylim`, `cex`, ...) for
#'   [plot.default()] in `plot()`; ignored otherwise.
#' @return `as.data.frame()`: a data frame with columns `lag` (and `lag_time`, the lag in the time
#'   units of a time series), `family`, `xi`, `p_pointwise`, `p_family`, `p_adjusted`, `significant`,
#'   `threshold_pointwise` and `threshold`. `summary()`: an object of class `summary.xi_acf`.
#'   `print()` and `plot()` return `x` invisibly.
#' @name xi_acf-class
#' @examples
#' set.seed(2)
#' a <- xi_acf(sunspot.year, n_surr = 99)
#' summary(a)
#' subset(as.data.frame(a), significant)
#' plot(a, col = "grey50", lwd = 3)
NULL

#' @rdname xi_acf-class
#' @export
as.data.frame.xi_acf <- function(x, row.names = NULL, optional = FALSE, ...) {
  fams <- colnames(x$xi)
  out <- statistic_columns(data.frame(lag = rep(x$lag, length(fams))), x,
                           rep(fams, each = length(x$lag)),
                           c("xi", "p_pointwise", "p_family", "p_adjusted", "significant",
                             "threshold_pointwise"))
  out$threshold <- rep(x$threshold, each = length(x$lag))
  out
}

#' @rdname xi_acf-class
#' @export
print.xi_acf <- function(x, ...) {
  s <- x$settings
  cat("Xi autocorrelation of", x$series, "\n")
  cat(analysis_line(s, sprintf("lags 1 to %d", max(x$lag))), "\n", sep = "")
  cat(null_line(s), "\n", sep = "")
  cat(global_line(x$p_global, s), "\n\n", sep = "")
  table <- data.frame(lag = lag_labels(x$lag, s$tsp))
  for (f in colnames(x$xi)) {
    table[[f]] <- x$xi[, f]
    table[[paste0("p_", f)]] <- x$p_adjusted[, f]
    table[[paste0("sig_", f)]] <- significance_marks(x$significant[, f], x$p_pointwise[, f],
                                                     s$alpha)
  }
  names(table)[startsWith(names(table), "sig_")] <- ""
  print_table(table)
  if (!is.null(x$joint)) {
    cat(sprintf("\n  Magnitudes over lags 1 to %d jointly (sum of xi): %s, p = %s%s\n", max(x$lag),
                fmt(x$joint$xi), fmt(x$joint$p_adjusted),
                if (isTRUE(x$joint$significant)) " *" else ""))
  }
  cat(marks_legend(s$alpha), sep = "")
  invisible(x)
}

#' @rdname xi_acf-class
#' @export
summary.xi_acf <- function(object, ...) {
  fams <- colnames(object$xi)
  structure(
    list(
      series = object$series,
      settings = object$settings,
      p_global = object$p_global,
      significant = lapply(stats::setNames(fams, fams),
                           function(f) object$lag[object$significant[, f] %in% TRUE]),
      pointwise = lapply(stats::setNames(fams, fams),
                         function(f) object$lag[object$p_pointwise[, f] <= object$settings$alpha]),
      largest = largest_statistics(object$xi, object$lag),
      joint = object$joint,
      n_lags = length(object$lag)
    ),
    class = "summary.xi_acf"
  )
}

#' @rdname xi_acf-class
#' @export
print.summary.xi_acf <- function(x, ...) {
  s <- x$settings
  cat("Xi autocorrelation of", x$series, "\n")
  cat(analysis_line(s, sprintf("%d lags", x$n_lags)), "\n", sep = "")
  cat(null_line(s), "\n", sep = "")
  cat(p_floor_line(s), "\n\n", sep = "")
  cat(global_line(x$p_global, s), "\n", sep = "")
  for (f in names(x$significant)) {
    cat(sprintf("Largest %s: %s at %s\n", f, fmt(x$largest[[f]]$xi),
                lag_list(x$largest[[f]]$lag, s$tsp)))
    cat(sprintf("Significant lags, %s: %s\n", f, lag_list(x$significant[[f]], s$tsp)))
    cat(sprintf("  pointwise only at %s: %s (about %s of %d expected by chance)\n",
                format(s$alpha), lag_list(setdiff(x$pointwise[[f]], x$significant[[f]]), s$tsp),
                format(signif(s$alpha * x$n_lags, 2)), x$n_lags))
  }
  if (!is.null(x$joint)) {
    cat(sprintf("Magnitudes over all lags jointly (sum of xi): %s, p = %s%s\n", fmt(x$joint$xi),
                fmt(x$joint$p_adjusted), if (isTRUE(x$joint$significant)) ", significant" else ""))
  }
  invisible(x)
}

#' @rdname xi_acf-class
#' @export
plot.xi_acf <- function(x, ...) {
  fams <- colnames(x$xi)
  old <- graphics::par(mfrow = c(length(fams), 1), oma = c(0, 0, 2, 0))
  on.exit(graphics::par(old))
  for (f in fams) {
    lag_panel(x$lag, x$xi[, f], x$significant[, f],
              thresholds = list(
                list(kind = "pointwise", x = x$lag, y = x$threshold_pointwise[, f]),
                list(kind = "global", from = min(x$lag), to = max(x$lag), y = x$threshold[[f]])
              ),
              defaults = list(main = f, xlab = lag_axis_label(x$settings$tsp), ylab = "xi"),
              ...)
  }
  graphics::mtext(paste("Xi autocorrelation of", x$series), outer = TRUE, font = 2)
  invisible(x)
}
