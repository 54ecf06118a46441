# The settings of a lagged analysis, checked and gathered once by the opening the three analyses
# share, and what the native analysis is told of them.
#
# An analysis' settings are a list with these fields:
#   n, max_lag, n_surr, max_iter, alpha   the time points given and the checked counts
#   rank_tolerance                        the refinement's stopping share (?iaaft)
#   ties, surrogate_scale, backend        the choices, matched against `analysis_choices`
#   end_match, magnitudes, portmanteau    the flags
#   families                              the families of statistics computed (`families`)
#   portmanteau_families                  the families over windows of lags tested
#                                         (`window_families`, R/window-families.R)
#   null                                  the null as the user names it (a name of `nulls`)
#   null_kind                             what the native analysis is told: one kind, or one per
#                                         series ("independent" or "latent")
#   latent                                per series, whether it gets latent-Gaussian surrogates
#   neighbours                            per family (`families`), the neighbour counts tested
#   scales                                every count computed: those of `neighbours` and 1
#   rows                                  the rows analysed (end matching, or the residuals' rows)
#   span                                  the rows left once missing ends are dropped
#   missing                               the missing values and how they were treated (NULL
#                                         when there were none; R/missing-values.R)
#   ar_order                              the order of the AR fit, under the residual null
#   tsp, window                           the time base of the series (and of their common window)
#   series_labels, constant               the series' names, and those of the constant ones
#   bidirectional                         (xi_ccf) whether both directions are analysed

# The choices of the analyses' character arguments, the default first.
analysis_choices <- list(
  ties = c("chatterjee", "position"),
  surrogate_scale = c("normal_scores", "data"),
  backend = c("threads", "future")
)

# Every null, as the user names it: which analyses take it, and the kind of surrogates the native
# analysis makes for each series under it ("latent" per series where the series is coarse).
nulls <- data.frame(
  name = c("surrogates", "latent", "residuals", "independent", "shared_phases"),
  serial = c(TRUE, TRUE, TRUE, FALSE, FALSE),
  cross = c(FALSE, TRUE, FALSE, TRUE, TRUE),
  native = c("independent", "latent", "permutation", "independent", "shared_phases"),
  stringsAsFactors = FALSE
)

null_choices <- function(serial) nulls$name[if (serial) nulls$serial else nulls$cross]

# The largest neighbour count the native statistics take, read once from the native library.
most_neighbours <- function() native_limits_cpp()[["neighbours"]]

# The opening every lagged analysis shares. M: the n x k matrix of the series, named as printed,
# NA where na.action = na.pass keeps missing values; args: the analysis' arguments by name;
# serial: TRUE for xi_acf(), FALSE for the cross analyses; arg: the argument that holds the series
# (one per column where each has its own), for messages; extra: fields of the analysis' own,
# `missing` among them (missing_record()). Returns the settings and the data analysed: the rows
# analysed on the surrogate scale (NA at the gaps), or the residuals of the AR fit.
open_analysis <- function(call, M, args, serial, arg, extra = list()) {
  what <- paste0("`", arg[1], "`")
  span <- present_span(M, paste0("`", arg, "`", collapse = " and "), call)
  if (length(span) < nrow(M)) what <- paste("the stretch of", what, "without missing ends")
  s <- check_analysis_settings(length(span), args$max_lag, args$n_surr, args$max_iter, args$alpha,
                               if (serial) 1 else 0, arg[1], call, what = what)
  s$n <- nrow(M)
  s$rank_tolerance <- check_rank_tolerance(args$rank_tolerance, call)
  s$magnitudes <- check_flag(args$magnitudes, "magnitudes", call)
  s$families <- if (s$magnitudes) families else setdiff(families, "magnitudes")
  s$portmanteau <- check_flag(args$portmanteau, "portmanteau", call)
  requested <- check_neighbour_counts(args$neighbours, call)
  for (choice in names(analysis_choices)) {
    s[[choice]] <- match_choice(args[[choice]], choice, call, analysis_choices[[choice]])
  }
  s$end_match <- check_flag(args$end_match, "end_match", call)
  # A series without missing values has no record of them, and settings as before.
  if (is.null(extra$missing)) extra$missing <- NULL
  # The span's rows, copied only where missing ends leave rows out: on long series every copy
  # is memory that stays taken until R next collects its garbage.
  within <- if (length(span) == nrow(M)) M else M[span, , drop = FALSE]
  s <- c(s, extra, choose_null(args$null, within, serial, call))
  s$portmanteau_families <- window_families_of(s$portmanteau && s$null != "residuals", serial)
  s$series_labels <- colnames(M)
  if (length(span) < nrow(M)) s$span <- span
  check_gaps_null(s, within, arg, call)
  analysed <- if (identical(s$null, "residuals")) {
    residuals_analysed(s, within, is.null(args$max_lag), arg, call)
  } else {
    series_analysed(s, M, within, span, arg, call)
  }
  s <- with_gaps(analysed$settings, M)
  s <- with_neighbour_counts(s, requested, fewest_pairs(analysed$data, s$max_lag, serial), call)
  s$constant <- constant_series(analysed$data, s$series_labels)
  list(settings = s, data = analysed$data)
}

# The series' rows to analyse (end-matched within the span without missing ends, whose rows of M
# are `within`) on the surrogate scale, after the checks of the surrogates' scale and ties.
series_analysed <- function(s, M, within, span, arg, call) {
  each <- length(arg) == ncol(M)
  for (j in if (each) seq_len(ncol(M)) else 1) {
    check_finite_for_scale(if (each) M[, j] else M, arg[j], s$surrogate_scale, s$n_surr, call)
  }
  warn_if_heavily_tied(within, paste(arg, collapse = " and "), s$n_surr, call, skip = s$latent)
  s$rows <- span[analysed_rows(within, s$end_match, s$max_lag, arg[1], call)]
  list(settings = s, data = on_surrogate_scale(M[s$rows, , drop = FALSE], s$surrogate_scale))
}

# The residuals of the AR fit to the one series of M (the span without missing ends); the default
# lags (`default_lags`) fit them, since they are fewer than the values by the fit's order.
residuals_analysed <- function(s, M, default_lags, arg, call) {
  fit <- ar_residuals(M[, 1], s$surrogate_scale, call)
  if (default_lags) s$max_lag <- max(1L, min(s$max_lag, length(fit$residuals) - 2L))
  check_long_enough(length(fit$residuals), s$max_lag, paste0("the residuals of `", arg, "`"), call)
  s$ar_order <- fit$order
  offset <- if (is.null(s$span)) 0L else s$span[1] - 1L
  s$rows <- seq_along(fit$residuals) + fit$order + offset
  list(settings = s, data = matrix(fit$residuals, dimnames = list(NULL, colnames(M))))
}

# The null asked for (NULL: the default of the series) as settings fields: its name, the native kind
# of every series and which series get latent-Gaussian surrogates.
choose_null <- function(null, M, serial, call) {
  coarse <- unname(coarse_series(M))
  if (is.null(null)) {
    null <- if (!serial) "independent" else if (coarse) "latent" else "surrogates"
    latent <- coarse
  } else {
    null <- match_choice(null, "null", call, null_choices(serial))
    if (null == "latent") check_latent_levels(M, call)
    latent <- rep(null == "latent", ncol(M))
  }
  native <- nulls$native[nulls$name == null]
  kind <- if (native %in% c("independent", "latent")) ifelse(latent, "latent", "independent") else
    native
  list(null = null, null_kind = kind, latent = latent)
}

# Neighbour counts asked for: NULL (the defaults), or different whole numbers from 1 to the most
# the native statistics take.
check_neighbour_counts <- function(neighbours, call) {
  if (is.null(neighbours)) return(NULL)
  most <- most_neighbours()
  ok <- is.numeric(neighbours) && is.null(dim(neighbours)) && length(neighbours) >= 1 &&
    !anyNA(neighbours) && all(is.finite(neighbours)) && all(neighbours == round(neighbours)) &&
    all(neighbours >= 1 & neighbours <= most) && !anyDuplicated(neighbours)
  if (!ok) {
    fail(call, "`neighbours` must be one or more different whole numbers from 1 to ", most,
         ", not ", describe_value(neighbours))
  }
  neighbours
}

# What the native analysis is told of an analysis' settings.
native_settings <- function(s) {
  c(s[c("ties", "scales", "families", "null_kind", "max_iter")], rank_share = s$rank_tolerance)
}
