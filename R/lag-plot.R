# Base-graphics panels for a statistic per lag, in the manner of plot.acf(): one vertical bar per
# lag from zero, with threshold lines on top. Bars above a family-wise threshold take that
# threshold's colour so that the significant lags stand out at a glance.

threshold_colours <- c(pointwise = "#0072B2", familywise = "#D55E00")

lag_panel <- function(lag, xi, thresholds, significant, main, xlab, ylab, ylim = NULL, ...) {
  if (is.null(ylim)) {
    ylim <- range(0, xi, thresholds, na.rm = TRUE)
    ylim[2] <- ylim[2] + 0.08 * diff(ylim)
  }
  graphics::plot(lag, xi, type = "h", lwd = 2, ylim = ylim, xlim = range(lag) + c(-0.5, 0.5),
                 main = main, xlab = xlab, ylab = ylab,
                 col = ifelse(significant, threshold_colours[["familywise"]], "grey30"), ...)
  graphics::abline(h = 0, col = "grey60")
}

# A family-wise threshold drawn over a run of lags; NA (too few surrogates) draws nothing.
threshold_segment <- function(from, to, threshold) {
  if (!is.na(threshold)) {
    graphics::segments(from - 0.4, threshold, to + 0.4, threshold,
                       col = threshold_colours[["familywise"]], lwd = 2)
  }
}

threshold_legend <- function(labels, kinds) {
  graphics::legend("topright", legend = labels, col = threshold_colours[kinds],
                   lty = ifelse(kinds == "pointwise", 2, 1), lwd = 2, bty = "n", cex = 0.8)
}
