#' ggplot2 plots of xi analyses
#'
#' For users of \pkg{ggplot2} (a suggested package, needed only for these methods): `autoplot()`
#' draws the same content as the base-graphics `plot()` methods as a `ggplot` object, which can be
#' themed and extended. An `xi_acf` or `xi_ccf` result is drawn as bars per lag, one facet per
#' family (and direction), with the pointwise thresholds dashed and the significant lags in their
#' own colour; an `xi_matrix`
#' result as a heat map of the cross pairs by lag, one facet per family, in the colours of
#' `plot()` and with its marks: a dot on the significant cells, a cross on cells without a
#' statistic. The subtitle gives the answer of the global test: its p-value, the decision at
#' `alpha` and what declared it. Series names longer than 20 characters are shortened around
#' "..." in the panels and titles of cross analyses (the results keep them whole).
#'
#' @param object An `xi_acf`, `xi_ccf` or `xi_matrix` object.
#' @param ... Ignored.
#' @return A `ggplot` object.
#' @name autoplot.xi
#' @examples
#' if (requireNamespace("ggplot2", quietly = TRUE)) {
#'   set.seed(1)
#'   a <- xi_acf(log(lynx), n_surr = 39)
#'   ggplot2::autoplot(a)
#' }
NULL

#' @rdname autoplot.xi
#' @exportS3Method ggplot2::autoplot
autoplot.xi_acf <- function(object, ...) {
  df <- as.data.frame(object)
  df$panel <- factor(df$family, unique(df$family))
  joint <- joint_note(object$joint)
  lag_bars(df, object, paste("Xi autocorrelation of", object$series), columns = 1,
           note = if (!is.null(joint)) {
             data.frame(panel = factor("magnitudes", levels(df$panel)), label = joint$text)
           })
}

#' @rdname autoplot.xi
#' @exportS3Method ggplot2::autoplot
autoplot.xi_ccf <- function(object, ...) {
  object <- with_figure_names(object)
  df <- as.data.frame(object)
  d <- dimnames(object$xi)
  label <- function(direction, family) paste0(direction, " (", family, ")")
  # The panels in the order of plot(): a row per direction, a column per family.
  df$panel <- factor(label(paste(df$lead, "->", df$follow), df$family),
                     as.vector(t(outer(d$direction, d$family, label))))
  lag_bars(df, object,
           paste("Xi cross-correlation of", object$series[["x"]], "and", object$series[["y"]]),
           columns = dim(object$xi)[3])
}

#' @rdname autoplot.xi
#' @exportS3Method ggplot2::autoplot
autoplot.xi_matrix <- function(object, ...) {
  need_ggplot2()
  object <- with_figure_names(object)
  df <- heat_frame(object)
  col <- heat_colours()
  zlim <- range(0, df$xi, na.rm = TRUE, finite = TRUE)
  if (diff(zlim) == 0) zlim[2] <- zlim[1] + 1
  level <- findInterval(df$xi, seq(zlim[1], zlim[2], length.out = length(col) + 1),
                        all.inside = TRUE)
  df$mark <- mark_colour(col[level])
  hits <- df[df$significant %in% TRUE, ]
  missing <- df[is.na(df$xi), ]
  pairs <- levels(df$pair)
  groups <- sub(" -> .*", "", rev(pairs))
  boundaries <- length(pairs) - which(diff(match(groups, unique(groups))) != 0) + 0.5
  ggplot2::ggplot(df, ggplot2::aes(x = .data$lag, y = .data$pair)) +
    ggplot2::geom_tile(ggplot2::aes(fill = .data$xi)) +
    ggplot2::geom_hline(yintercept = boundaries, colour = "white", linewidth = 0.6) +
    ggplot2::geom_point(data = hits, shape = 21, size = 2.2, fill = hits$mark,
                        colour = ifelse(hits$mark == "black", "white", "black")) +
    ggplot2::geom_point(data = missing, shape = 4, colour = "grey50") +
    ggplot2::facet_wrap(~family) +
    ggplot2::theme(axis.ticks.y = ggplot2::element_blank(), plot.title.position = "plot",
                   plot.caption.position = "plot",
                   plot.subtitle = ggplot2::element_text(size = ggplot2::rel(0.9))) +
    ggplot2::scale_fill_gradientn(colours = col, limits = zlim, na.value = "white") +
    ggplot2::scale_x_continuous(breaks = lag_ticks(unique(df$lag))) +
    ggplot2::scale_y_discrete(guide = ggplot2::guide_axis(check.overlap = TRUE)) +
    ggplot2::labs(x = "Lag", y = "leading -> following series", fill = "xi",
                  title = "Lagged xi matrix: cross pairs by lag",
                  subtitle = wrapped(global_answer(object)),
                  caption = marks_caption(c(
                    if (nrow(hits) > 0) "dot: declared significant by the global test",
                    if (nrow(missing) > 0) "cross: no xi (constant series)"
                  )))
}

need_ggplot2 <- function() {
  if (!requireNamespace("ggplot2", quietly = TRUE)) {
    stop("autoplot() needs the ggplot2 package; install it or use plot()", call. = FALSE)
  }
}

# The cross pairs of a lagged matrix, one row per pair, lag and family, the first pair at the top.
heat_frame <- function(x) {
  pairs <- cross_pairs(x)
  lags <- as.integer(dimnames(x$xi)$lag)
  fams <- dimnames(x$xi)$family
  n <- nrow(pairs) * length(lags)
  data.frame(
    pair = factor(rep(pairs$label, length(lags) * length(fams)), levels = rev(pairs$label)),
    lag = rep(rep(lags, each = nrow(pairs)), length(fams)),
    family = factor(rep(fams, each = n), fams),
    xi = unlist(lapply(fams, function(f) as.vector(pair_values(x$xi, pairs, f)))),
    significant = unlist(lapply(fams, function(f) as.vector(pair_values(x$significant, pairs, f))))
  )
}

# The answer of the global test in lines short enough for a subtitle.
wrapped <- function(text) paste(strwrap(text, 60), collapse = "\n")

# What the lines and marks drawn mean, or no caption when none is drawn.
marks_caption <- function(items) {
  if (length(items) > 0) wrapped(paste(items, collapse = "; "))
}

lag_bars <- function(df, object, title, columns, note = NULL) {
  need_ggplot2()
  df$marked <- factor(ifelse(df$significant %in% TRUE, "declared significant", "xi"),
                      c("xi", "declared significant"))
  pointwise <- !is.null(df$threshold_pointwise) && any(is.finite(df$threshold_pointwise))
  lines <- if (pointwise) "dashed: pointwise thresholds"
  plot <- ggplot2::ggplot(df, ggplot2::aes(x = .data$lag, y = .data$xi)) +
    ggplot2::geom_hline(yintercept = 0, colour = "grey60") +
    ggplot2::geom_segment(ggplot2::aes(xend = .data$lag, yend = 0, colour = .data$marked),
                          linewidth = 1.2, na.rm = TRUE) +
    ggplot2::scale_colour_manual(values = c(xi = plot_colours[["bar"]],
                                            `declared significant` = plot_colours[["significant"]]),
                                 name = NULL, drop = TRUE) +
    ggplot2::scale_x_continuous(breaks = lag_ticks(unique(df$lag))) +
    ggplot2::facet_wrap(~panel, ncol = columns, scales = "free_y") +
    ggplot2::labs(x = "Lag", y = "xi", title = wrapped(title),
                  subtitle = wrapped(global_answer(object)),
                  caption = marks_caption(lines)) +
    ggplot2::theme(legend.position = "bottom", plot.title.position = "plot",
                   plot.caption.position = "plot",
                   plot.subtitle = ggplot2::element_text(size = ggplot2::rel(0.9)))
  if (pointwise) {
    plot <- plot + ggplot2::geom_line(
      data = df[is.finite(df$threshold_pointwise), ],
      ggplot2::aes(y = .data$threshold_pointwise, group = .data$panel),
      linetype = 2, colour = plot_colours[["pointwise"]]
    )
  }
  if (!is.null(note)) {
    plot <- plot + ggplot2::geom_text(data = note, ggplot2::aes(label = .data$label), x = Inf,
                                      y = Inf, hjust = 1.05, vjust = 1.5, size = 3,
                                      inherit.aes = FALSE)
  }
  plot
}
