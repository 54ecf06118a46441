#' Xi autocorrelation with surrogate tests
#'
#' Measures, at every lag k from 1 to `max_lag`, how far the value of a series k steps ahead is a
#' function of its current value, with Chatterjee's xi coefficient ([xi_cor()] of `x[t]` and
#' `x[t + k]`), and tests whether the series has serial dependence that a linear Gaussian process
#' cannot explain. Where the ordinary autocorrelation sees only linear dependence, xi also sees
#' nonlinear dependence, for instance a series whose next value is the square of the current one.
#'
#' @section What is reported and what is tested:
#' The reported `xi` of each lag is Chatterjee's coefficient, the number [xi_cor()] gives for the
#' lag's two stretches: near 0 without dependence, near 1 when `x[t + k]` is a function of `x[t]`.
#'
#' The test uses stronger statistics than the coefficient it reports: Lin and Han's boosted xi,
#' which compares each point with its M nearest neighbours in the order of `x[t]` (see [xi_cor()]),
#' at a few neighbour counts M, for two families: the values themselves (`"values"`) and their
#' magnitudes (`"magnitudes"`, the distance of each value from the series' median measured in
#' ranks, which on normal scores is |z|). A few neighbours see dependence through a function that
#' turns over the range of the data (such as `sin(8 x)`); many neighbours see smooth and noisy
#' dependence, and, in the magnitudes, changing volatility (ARCH, GARCH), to which the values are
#' nearly blind. Each family at each count is one family of the global test, all calibrated on the
#' same surrogates; `statistics` holds their values and `tests` says, family by family, what each
#' found. By default the values are tested at M = 5 and M = n / 10 (at least 20, at most 50) and
#' the magnitudes at M = n / 10; see the section *Defaults*.
#'
#' Xi is built to see any dependence, and pays for it against weak monotone dependence spread over
#' many lags. With `portmanteau = TRUE` (the default) three more families, each one statistic of
#' the whole series computed on its normal scores z (so the test stays unchanged under monotone
#' transforms), join the global test, whatever `max_lag`: the autocorrelations of z^2 summed over
#' lags 1 to 10 (`"squares"`, a one-sided McLeod-Li statistic on normal scores), which finds
#' volatility clustering (GARCH) far more often than xi does; the BDS correlation integral
#' difference C2 - C1^2 of the pairs (z\[t\], z\[t + 1\]) within a radius of 1 (`"bds"`), larger
#' when close pairs follow close pairs, which finds ARCH and bilinear dependence in short series;
#' and the largest absolute skewness of the changes z\[t + k\] - z\[t\] over k = 1 to 5
#' (`"reversal"`), which a linear Gaussian process keeps near 0 and a cycle that rises faster than
#' it falls does not. They are printed on their own lines and listed in `windows`; the reported
#' coefficient stays Chatterjee's xi.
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
#' residuals. The families over a window of lags are not tested under this null: the residuals of
#' an AR fit to the normal scores of a strongly persistent series keep a level-dependent spread
#' that they would take for nonlinearity (AR(1) with phi = 0.9, n = 300: 0.11 to 0.13 rejections
#' at 5 % each, in 500 replications).
#'
#' @section How the answer is given:
#' * **One global test** (`p_global`): all lags of every family and neighbour count at once. Each
#'   family's largest statistic is compared with the surrogates' largest values, and the families
#'   are combined by the smallest of their p-values, calibrated on the surrogates themselves. It
#'   rejects with probability at most `alpha` under the null. One more family, the sum of the
#'   magnitudes' statistics over all lags (`joint`, at the largest count), sees a weak dependence
#'   spread over many lags, which no single lag shows, and so do the families over a window of
#'   lags (`windows`). `tests` lists the families with their smallest p-values and whether they
#'   declare anything.
#' * **Significant lags** (marked `*`) are the lags this one procedure declares: a lag is
#'   significant when one of its statistics is extreme enough to make the global test reject on
#'   its own (`p_adjusted`, the smallest over the lag's neighbour counts, at most `alpha`). So the
#'   chance that any lag is declared significant when there is nothing to find is at most `alpha`,
#'   however many lags, families and counts are looked at.
#' * **Pointwise** p-values compare each lag's reported coefficient with the surrogates'
#'   coefficients at the same lag alone. They control the error at each lag separately (about one
#'   lag in 20 is below 0.05 by chance); a lag marked `.` is significant pointwise only.
#'
#' A p-value is `(1 + number of surrogate values >= the observed value) / (n_surr + 1)`. With fewer
#' than `1 / alpha - 1` surrogates no lag can be significant.
#'
#' @section Defaults:
#' The neighbour counts (values at 5 and at `n / 10`, magnitudes at `n / 10`), `max_lag = 5` and
#' `end_match = TRUE` were chosen by Monte Carlo studies on a tuning set of models apart from those
#' the power is reported on: the values at 5 neighbours beside `n / 10` found dependence through an
#' oscillating function far more often, at a small cost elsewhere, and longer windows lost power.
#' The studies and their figures are in `vignette("morva")`, section "Defaults".
#'
#' @section Power:
#' The global test at the defaults finds threshold, bilinear, nonlinear moving-average, ARCH and
#' GARCH dependence about as often as the best of the established tests (BDS, McLeod-Li,
#' Teraesvirta, White) on the same series, and dependence through a function that turns over the
#' data's range where they do not. The rejection rates, side by side with those of established
#' tests on the same series and with those of the xi families alone, are in `vignette("morva")`,
#' section "Power against nonlinear alternatives".
#'
#' @section Surrogate scale:
#' IAAFT surrogates are an accurate null only for near-Gaussian values: on skewed data they
#' misrepresent the linear dependence, and the test rejects far too often. So by default the
#' surrogates are built on the normal scores `qnorm(rank(x) / (n + 1))` (ties get their average
#' rank). Because xi depends on the data only through ranks, the reported xi values are identical
#' either way: only the null distributions change. The measured rates are in `vignette("morva")`,
#' section "Surrogate scale".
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
#' Under `null = "latent"` the **null hypothesis** is that the series is a stationary Gaussian
#' process seen through a nondecreasing step function: what "a linear Gaussian process through a
#' monotone transform" means on binary, ordinal or count data, on which IAAFT surrogates reject far
#' too often. Each surrogate is such a process, cut at the series' own thresholds so that it
#' carries the series' own values at their frequencies, with the series' autocorrelation and,
#' through a few exchanges of values between neighbouring levels, its table of pairs at every
#' tested lag. A **rejection** means dependence that no thresholded Gaussian process explains:
#' nonlinear dynamics of the latent process, or a dependence no threshold of a Gaussian process
#' has. On a binary series there is little of that for xi to see, so the latent null finds little
#' there whatever made the series; with three or more levels the shape of each lag's table is
#' tested too. In [xi_ccf()] and [xi_matrix()] each coarse series gets such surrogates of its own.
#' How the surrogates are made, and their measured size and power beside IAAFT's, are in
#' `vignette("morva")`, section "Series with few distinct values".
#'
#' @section Missing values:
#' By default (`na.action = na.fail`) a series with a missing value (`NA` or `NaN`) is refused. As
#' with [stats::acf()], `na.action = na.pass` analyses the series with its gaps, and any other
#' function (such as [stats::na.omit()] or [stats::na.contiguous()], or one of your own) is applied
#' to the series first and must return it without missing values; [stats::na.omit()] joins values
#' that were not neighbours in time, which changes every lag.
#'
#' With `na.action = na.pass`, the time points before the first present value and after the last
#' are dropped (with several series, those before the last of their first values and after the
#' first of their last ones), and the missing values inside stay as gaps. Each lag's statistics
#' (Chatterjee's and the boosted xi of both families, and the families over windows of lags) use
#' only the pairs (x\[t\], x\[t + k\]) whose two values are both present; the magnitudes and
#' normal scores are those of the present values. The **null hypothesis is unchanged**: every
#' surrogate has its gaps at the same places as the data, so that the data and the surrogates are
#' compared on the same pairs. The surrogates are made from a gap-free version of the series
#' built for them alone: each missing value is drawn from its distribution given the present
#' values, under a Gaussian autoregression of the normal scores ([stats::ar()], Yule-Walker, order
#' by AIC, fitted in three rounds, each to the series as the previous round filled it), or for a
#' series of fewer than 10 distinct values under a first-order Markov chain of its values; these
#' draws come from R's random stream before any other. `null = "residuals"` (and in [xi_ccf()] and
#' [xi_matrix()] `null = "shared_phases"`) does not take gaps and says so. The print says how many
#' values were missing and how they were treated; `settings$missing` records them.
#'
#' The measured rejection rates with values missing completely at random and with one block gap,
#' beside those of the same series complete (`bench/studies/gaps.R` of the source repository,
#' whose output `bench/studies/results/gaps.md` these tables are read from):
#'
#' ```{r, echo = FALSE, results = "asis"}
#' study <- readLines("bench/studies/results/gaps.md")
#' cat("", study[-(1:2)], "", sep = "\n")
#' ```
#'
#' @section Deterministic periodic signals:
#' A pure sine, without noise, is a stochastic process of neither null, and the test flags it
#' almost always. The rejection is right in its own terms but says nothing of nonlinear dynamics:
#' remove a deterministic cycle (a seasonal mean, a fitted harmonic) before testing what is left
#' of the series. The measured rates are in `vignette("morva")`, section "Deterministic periodic
#' signals".
#'
#' @section Time indexes:
#' `x` may be a zoo or xts series (packages \pkg{zoo} and \pkg{xts}). A lag is a step between
#' consecutive observations, so its index must be regular as [zoo::is.regular()] decides. Equally
#' spaced times (`strict = TRUE`) make a lag a fixed time, given in the series' time units as for a
#' `ts` (a monthly `yearmon` index gives lags in years too). Times on a grid with gaps
#' (`strict = FALSE`), such as trading days, which skip weekends and holidays, make a lag count
#' observations: lag 1 of a Friday is the next Monday, and the printed result says so. Any other
#' index is refused, with a message that lags need equally spaced times; so are repeated times. A
#' `Date` index always passes, its steps being whole days: for a series observed on scattered days,
#' whether a lag of one observation means anything is for the user to judge. The printed result
#' names the times analysed. See [xi_ccf()], section *Time indexes*, for two series
#' on different calendars.
#'
#' @section Reproducibility and speed:
#' All draws come from R's random stream, so results reproduce under [set.seed()]. The draws come
#' in this order: the fill of a series' gaps (section *Missing values*), the data's statistics
#' (which draw only to break ties in x), then surrogate by surrogate its phases (or permutation)
#' and its statistics. When the series has no ties the statistics draw nothing, and the
#' surrogates are made on several threads (`getOption("morva.threads")`, by default the cores R
#' may use): their draws are still made in order on R's thread, so results and `.Random.seed` do
#' not depend on the number of threads. Each thread holds one surrogate workspace (a few copies of
#' the series). With `backend = "future"` the
#' surrogates run in chunks as futures under the user's [future::plan()], each chunk on its own
#' parallel random stream, so results reproduce under `set.seed()` for every plan and number of
#' workers (but differ from those of `backend = "threads"`). Progress is reported through
#' \pkg{progressr} when a handler is enabled.
#'
#' Much of the time goes into refining the surrogates. By default (`rank_tolerance = 1e-3`) a
#' surrogate's refinement stops once a round changes fewer than one value in a thousand; at
#' 100,000 values that spares half the rounds, and the global test decides as under the earlier
#' rule (see [iaaft()]). Results under the same seed then differ from those of `rank_tolerance =
#' 0` for series of more than 1,000 values analysed, and for series with tied values.
#'
#' @param x A numeric vector or univariate time series (`ts`, zoo or xts; see the section *Time
#'   indexes*), at least `max_lag + 2` long; missing values as `na.action` says.
#' @param max_lag Largest lag, a whole number >= 1; by default 5 (at most `n - 2`, and under `null =
#'   "residuals"` at most the number of residuals less 2). Longer windows cost power: a dependence
#'   at a short lag is diluted among the maxima of many lags.
#' @param n_surr Number of surrogates, a whole number >= 0. The smallest attainable p-value is `1 /
#'   (n_surr + 1)`, so `n_surr` must be at least `1 / alpha - 1` for any lag to be significant.
#' @param max_iter Largest number of IAAFT refinement rounds per surrogate, a whole number >= 0.
#' @param rank_tolerance When the refinement of an IAAFT surrogate stops: once a round changes the
#'   values of fewer than `rank_tolerance * n` time points, since later rounds would move only
#'   that few ranks, which xi cannot see (the section *When the refinement stops* of [iaaft()]).
#'   A single number >= 0 and < 1, by default 1e-3; `0` gives the rule of earlier versions, and
#'   their results under the same seed. On series of at most 1,000 values the default changes
#'   nothing but where a series has tied values; at 100,000 values it halves the rounds and takes
#'   about a third off the analysis' time.
#' @param alpha Significance level, strictly between 0 and 1.
#' @param null `NULL` (the default) for `"latent"` on a series of fewer than 10 distinct values and
#'   `"surrogates"` otherwise; `"surrogates"`, IAAFT surrogates of the series; `"latent"`,
#'   latent-Gaussian surrogates (see the section *Series with few distinct values*); or
#'   `"residuals"`, permutations of the residuals of an autoregressive fit. See the section *What
#'   is reported and what is tested*.
#' @param neighbours The neighbour counts M of the boosted xi tested in both families: one or more
#'   different whole numbers from 1 to 1024, each smaller than the number of pairs at `max_lag`.
#'   By default (`NULL`) the values are tested at 5 and at `n / 10` within 20 to 50 (`n / 5` for
#'   series of fewer than 100 values), the magnitudes at the latter, each capped below the number of
#'   pairs. `1` tests Chatterjee's xi itself. See the section *Defaults*.
#' @param ties How ties are handled: `"chatterjee"` (the default), Chatterjee's definition, or
#'   `"position"`, the rule of the package's registered routines (ties in x kept in their order of
#'   position, ties in y broken at random).
#' @param magnitudes `TRUE` (the default) to test the magnitudes as well as the values.
#' @param portmanteau `TRUE` (the default) to test, besides the xi families, the families over a
#'   window of lags: the squared normal scores' autocorrelations summed over lags 1 to 10, the
#'   BDS correlation integral and the time reversal of the changes over lags 1 to 5 (see *What is
#'   reported and what is tested*). `FALSE` gives the
#'   global test of the xi families alone, as before these families came in (the same surrogates
#'   and p-values under the same seed).
#' @param surrogate_scale The scale the surrogates are built on: `"normal_scores"` (the default)
#'   or `"data"`, the values as given. See the section *Surrogate scale*.
#' @param end_match `TRUE` (the default) to analyse the stretch whose ends match best; see the
#'   section *Ends that do not match*. Not used with `null = "residuals"`.
#' @param backend `"threads"` (the default), in this R process on R's random stream, or
#'   `"future"`, chunks of surrogates as futures under the current [future::plan()].
#' @param na.action What to do with missing values, as in [stats::acf()]: [stats::na.fail()] (the
#'   default) refuses them, [stats::na.pass()] keeps them as gaps (section *Missing values*), and
#'   any other function is applied to the series first and must return it without missing
#'   values.
#' @return An object of class `xi_acf` (see \link{xi_acf-class}), a list with
#'   \describe{
#'     \item{`lag`}{the lags, `1:max_lag`.}
#'     \item{`xi`}{Chatterjee's xi of every lag, a matrix with one row per lag and one column per
#'       family (`values`, `magnitudes`).}
#'     \item{`p_pointwise`}{a matrix of the same shape: each coefficient's p-value against the
#'       surrogates' coefficients at its lag.}
#'     \item{`p_adjusted`}{a matrix of the same shape: each lag's p-value in the global test, the
#'       smallest over its tested statistics of `(1 + number of surrogates whose most extreme family
#'       is at least as extreme) / (n_surr + 1)`; `p_global` is the smallest of them.}
#'     \item{`significant`}{a logical matrix of the same shape: the lags the global test declares,
#'       those whose `p_adjusted` is at most `alpha`.}
#'     \item{`threshold_pointwise`}{per lag and family, the coefficient's pointwise threshold at
#'       `alpha`.}
#'     \item{`statistics`}{the boosted xi of every lag, family and neighbour count computed, an
#'       array lag x neighbours x family (count 1 is `xi`).}
#'     \item{`tests`}{a data frame with one row per family of the global test (`name`, `family`,
#'       `neighbours`, whether it is the `joint` sum, its `largest` statistic, its smallest
#'       `p_family` against its own surrogate maxima and `p_adjusted` in the global test, and
#'       whether it `declared` anything).}
#'     \item{`joint`}{the magnitudes over all lags jointly: their sum of statistics `xi` at
#'       `neighbours`, its `p_adjusted` and `significant` (`NULL` without magnitudes).}
#'     \item{`windows`}{the families over a window of lags (`NULL` with `portmanteau = FALSE`): a
#'       data frame with one row per statistic, its `family` (`"squares"`, `"bds"`, `"reversal"`),
#'       the series it leads with and follows with (`lead`, `follow`), the lags it spans (`first`
#'       to `last`), its `statistic`, its `p_adjusted` in the global test and whether it is
#'       `significant`.}
#'     \item{`p_global`}{the p-value of the global test.}
#'     \item{`null`}{the surrogate distributions: `pointwise`, an array lags x families x
#'       `n_surr` of every surrogate's coefficients, `max`, an `n_surr` x tests matrix of each
#'       surrogate's maxima in every family of the global test (columns named as `tests$name`), and
#'       `joint`, each surrogate's sum of magnitude statistics.}
#'     \item{`series`}{the name of the series.}
#'     \item{`refinement`}{how the IAAFT surrogates were refined: `rounds` and `discrepancy`,
#'       matrices with one row per surrogate and one column per series, the rounds each surrogate's
#'       refinement took and its spectral discrepancy (see [iaaft()]); `NA` for series whose
#'       surrogates are not refined (latent-Gaussian surrogates, permutations). `summary()` shows
#'       them in one line.}
#'     \item{`settings`}{the settings of the analysis, with `n`, the rows analysed (`rows`), the
#'       time series attributes (`tsp`, also of an equally spaced zoo index), for a zoo or xts
#'       series `window`, the line describing its times, for `null = "residuals"` the AR order
#'       (`ar_order`), and where values were missing `missing`: the `action` named, whether they
#'       were `kept` as gaps, their `count` per series, the series' `length`, the positions of the
#'       `gaps` within the rows analysed and how each gapped series was filled for its surrogates
#'       (`fill`, `"gaussian"` or `"markov"`).}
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
#'   autocorrelation; `vignette("morva")` for worked examples, what breaks the null (section "What
#'   breaks the null") and the studies behind the defaults.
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
                   ties = "chatterjee", magnitudes = TRUE, portmanteau = TRUE,
                   surrogate_scale = "normal_scores", end_match = TRUE,
                   backend = "threads", na.action = na.fail,
                   rank_tolerance = 1e-3) {
  call <- sys.call()
  args <- as.list(environment())
  series <- series_name(substitute(x), "x")
  na <- check_na_action(na.action, substitute(na.action), call)
  values <- as_series(x, "x", call, keep_missing = na$kind != "fail")
  missing <- missing_record(matrix(values), na)
  if (na$kind == "apply") {
    x <- apply_na_action(x, na, "x", call)
    values <- as_series(x, "x", call)
  }
  v <- matrix(values, dimnames = list(NULL, series))
  opened <- open_analysis(call, v, args, serial = TRUE, "x",
                          c(single_time_base(x, "x", call), list(missing = missing)))
  s <- opened$settings
  lags <- seq_len(s$max_lag)
  items <- data.frame(lead = 1L, follow = 1L, lag = lags, group = 0L, cell = lags)
  layout <- list(cells = list(lag = lags), dimnames = list(lag = NULL), empirical = items,
                 surrogate = items, groups = "lagged", joint = s$magnitudes,
                 windows = window_layout(s$portmanteau_families, 1L, 1L))
  raw <- run_lagged_analysis(opened$data, layout, s, call)
  new_xi_analysis(raw, layout, s, series, "xi_acf")
}


#' Methods for xi autocorrelation results
#'
#' An `xi_acf` object is what [xi_acf()] returns. `print()` shows, lag by lag and for each family,
#' Chatterjee's xi, its p-value in the global test (`p_adjusted`) and its mark; `summary()` gives
#' the global test and the significant lags; `as.data.frame()` gives one row per lag and family;
#' `plot()` draws one panel per family with the coefficients as vertical bars in the manner of
#' [stats::plot.acf()], the pointwise thresholds as a dashed line and significant lags in their
#' own colour. Under the figure's title stands the
#' answer of the global test: its p-value, the decision at `alpha` and what declared it (the
#' magnitudes over all lags jointly, which have no bar, also as a note over their panel); one
#' legend for the figure stands below the panels.
#'
#' @param x An `xi_acf` object.
#' @param ... Further graphical parameters (`col`, `lwd`, `ylim`, `cex`, ...) for
#'   [plot.default()] in every panel of `plot()`, where `main` titles the figure (the panels keep
#'   their families' names); ignored otherwise.
#' @return `plot()` returns `x` invisibly. The methods shared with the other analyses
#'   (`print()`, `summary()` and `as.data.frame()`, one row per lag and family) are described in
#'   [xi_analysis-class].
#' @name xi_acf-class
#' @examples
#' set.seed(2)
#' a <- xi_acf(sunspot.year, n_surr = 99)
#' summary(a)
#' subset(as.data.frame(a), significant)
#' plot(a, col = "grey50", lwd = 3)
NULL

heading.xi_acf <- function(x, summary = FALSE) {
  list(title = paste("Xi autocorrelation of", x$series, ""),
       lags = if (summary) sprintf("%d lags", length(x$lag)) else
         sprintf("lags 1 to %d", max(x$lag)))
}

print_body.xi_acf <- function(x) {
  print_lag_table(x, function(field, f) field[, f])
  if (!is.null(x$joint)) {
    cat(sprintf("\n  Magnitudes over lags 1 to %d jointly (sum of xi, M = %d): %s, p = %s%s\n",
                max(x$lag), x$joint$neighbours, fmt(x$joint$xi), fmt(x$joint$p_adjusted),
                if (isTRUE(x$joint$significant)) " *" else ""))
  }
  cat(sprintf("  %s\n", window_lines(x)), sep = "")
  cat(marks_legend(x$settings$alpha), sep = "")
}

summary_parts.xi_acf <- function(object) {
  fams <- colnames(object$xi)
  list(
    significant = lapply(stats::setNames(fams, fams),
                         function(f) object$lag[object$significant[, f] %in% TRUE]),
    pointwise = lapply(stats::setNames(fams, fams), function(f) {
      object$lag[(object$p_pointwise[, f] <= object$settings$alpha) %in% TRUE]
    }),
    largest = largest_statistics(object$xi, object$lag),
    joint = object$joint,
    windows = window_lines(object),
    n_lags = length(object$lag)
  )
}

print_summary_body.summary.xi_acf <- function(x) {
  s <- x$settings
  if (length(s$constant) > 0) return()
  for (f in names(x$significant)) {
    cat(sprintf("Largest %s: %s at %s\n", f, fmt(x$largest[[f]]$xi),
                lag_list(x$largest[[f]]$lag, s$tsp)))
    cat(sprintf("Significant lags, %s: %s\n", f, lag_list(x$significant[[f]], s$tsp)))
    cat(sprintf("  pointwise only at %s: %s (about %s of %d expected by chance)\n",
                format(s$alpha), lag_list(setdiff(x$pointwise[[f]], x$significant[[f]]), s$tsp),
                format(signif(s$alpha * x$n_lags, 2)), x$n_lags))
  }
  if (!is.null(x$joint)) {
    cat(sprintf("Magnitudes over all lags jointly (sum of xi, M = %d): %s, p = %s%s\n",
                x$joint$neighbours, fmt(x$joint$xi), fmt(x$joint$p_adjusted),
                if (isTRUE(x$joint$significant)) ", significant" else ""))
  }
  cat(sprintf("%s\n", x$windows), sep = "")
}

#' @rdname xi_acf-class
#' @export
plot.xi_acf <- function(x, ...) {
  fams <- colnames(x$xi)
  panels <- lapply(fams, function(f) {
    list(title = f, xi = x$xi[, f], significant = x$significant[, f],
         thresholds = list(list(kind = "pointwise", x = x$lag, y = x$threshold_pointwise[, f])),
         note = if (f == "magnitudes") joint_note(x$joint))
  })
  bar_figure(x, panels, c(length(fams), 1), paste("Xi autocorrelation of", x$series), ...)
  invisible(x)
}
