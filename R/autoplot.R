#' ggplot2 plots of xi analyses
#'
#' For users of \pkg{ggplot2} (a suggested package, needed only for these methods): `autoplot()`
#' draws the same content as the base-graphics `plot()` methods as a `ggplot` object, which can be
#' themed and extended. An `xi_acf` or `xi_ccf` result is drawn as bars per lag, one facet per
#' family (and direction), with the pointwise thresholds dashed, the threshold of the global test
#' solid and the significant lags in their own colour; an `xi_matrix` result as a heat map of the
#' cross pairs by lag, one facet per family, the significant cells framed.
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
  df$panel <- df$family
  lag_bars(df, thresholds_frame(df, "panel"), paste("Xi autocorrelation of", object$series))
}

#' @rdname autoplot.xi
#' @exportS3Method ggplot2::autoplot
autoplot.xi_ccf <- function(object, ...) {
  df <- as.data.frame(object)
  df$panel <- paste0(df$lead, " -> ", df$follow, " (", df$family, ")")
  pointwise <- as.vector(object$threshold_pointwise)
  df$threshold_pointwise <- pointwise
  lag_bars(df, thresholds_frame(df, "panel"),
           paste("Xi cross-correlation of", object$series[["x"]], "and", object$series[["y"]]))
}

#' @rdname autoplot.xi
#' @exportS3Method ggplot2::autoplot
autoplot.xi_matrix <- function(object, ...) {
  need_ggplot2()
  df <- as.data.frame(object)
  df <- df[df$lead != df$follow, ]
  df$pair <- factor(paste(df$lead, "->", df$follow))
  ggplot2::ggplot(df, ggplot2::aes(x = .data$lag, y = .data$pair, fill = .data$xi)) +
    ggplot2::geom_tile() +
    ggplot2::geom_tile(data = df[df$significant, ], colour = "black", fill = NA, linewidth = 0.8) +
    ggplot2::facet_wrap(~family) +
    ggplot2::scale_fill_distiller(palette = "YlOrRd", direction = 1) +
    ggplot2::labs(x = "Lag", y = "leading -> following series", fill = "xi",
                  title = "Lagged xi matrix: cross pairs by lag",
                  caption = "framed: declared significant by the global test")
}

need_ggplot2 <- function() {
  if (!requireNamespace("ggplot2", quietly = TRUE)) {
    stop("autoplot() needs the ggplot2 package; install it or use plot()", call. = FALSE)
  }
}

# The threshold lines of each panel: the pointwise threshold of every lag, and the threshold of
# the global test, one value per panel and lag group.
thresholds_frame <- function(df, panel) {
  if (is.null(df$threshold)) return(df[0, c(panel, "lag")])
  df[!is.na(df$threshold), c(panel, "lag", "threshold")]
}

lag_bars <- function(df, thresholds, title) {
  need_ggplot2()
  df$marked <- ifelse(df$significant, "significant", "not significant")
  plot <- ggplot2::ggplot(df, ggplot2::aes(x = .data$lag, y = .data$xi)) +
    ggplot2::geom_hline(yintercept = 0, colour = "grey60") +
    ggplot2::geom_segment(ggplot2::aes(xend = .data$lag, yend = 0, colour = .data$marked),
                          linewidth = 1.2) +
    ggplot2::scale_colour_manual(values = c(`not significant` = plot_colours[["bar"]],
                                            significant = plot_colours[["significant"]]),
                                 name = NULL) +
    ggplot2::facet_wrap(~panel) +
    ggplot2::labs(x = "Lag", y = "xi", title = title,
                  caption = "dashed: pointwise thresholds; solid: threshold of the global test")
  if (!is.null(df$threshold_pointwise)) {
    plot <- plot + ggplot2::geom_line(ggplot2::aes(y = .data$threshold_pointwise),
                                      linetype = 2, colour = plot_colours[["pointwise"]],
                                      na.rm = TRUE)
  }
  if (nrow(thresholds) > 0) {
    plot <- plot + ggplot2::geom_segment(
      data = thresholds,
      ggplot2::aes(x = .data$lag - 0.4, xend = .data$lag + 0.4, y = .data$threshold,
                   yend = .data$threshold),
      colour = plot_colours[["global"]], linewidth = 0.8, inherit.aes = FALSE
    )
  }
  plot
}
