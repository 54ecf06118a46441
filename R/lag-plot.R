# Base-graphics panels for a statistic per lag, in the manner of plot.acf(): one vertical bar per
# lag from zero, with threshold lines on top. Significant bars have a colour of their own, and the
# legend stands above the panel, outside the region where bars and thresholds are drawn.

plot_colours <- c(bar = "grey30", significant = "#009E73", pointwise = "#0072B2",
                  global = "#D55E00")

# thresholds: a list of lines, each list(kind = "pointwise", x, y) (a dashed line through one value
# per lag) or list(kind = "global", from, to, y) (a solid line over the lags from..to); lines whose
# value is NA are neither drawn nor listed in the legend. `...` holds the user's graphical
# parameters, which take precedence over `defaults`; `col` colours the bars that are not
# significant.
lag_panel <- function(lag, xi, significant, thresholds, defaults, ...) {
  user <- list(...)
  shown <- Filter(function(t) any(!is.na(t$y)), thresholds)
  kinds <- vapply(shown, `[[`, "", "kind")
  ylim <- range(0, xi, unlist(lapply(shown, `[[`, "y")), na.rm = TRUE, finite = TRUE)
  ylim[2] <- ylim[2] + 0.05 * diff(ylim)
  bar_col <- if (is.null(user$col)) plot_colours[["bar"]] else user$col
  args <- utils::modifyList(
    c(defaults, list(type = "h", lwd = 2, ylim = ylim, xlim = range(lag) + c(-0.5, 0.5))),
    user
  )
  args$col <- ifelse(significant %in% TRUE, plot_colours[["significant"]], bar_col)
  old <- graphics::par(mar = pmax(graphics::par("mar"), c(4, 4, 5, 1)))
  on.exit(graphics::par(old))
  do.call(graphics::plot, c(list(x = lag, y = xi), args))
  graphics::abline(h = 0, col = "grey60")
  lwd <- if (is.null(user$lwd)) 2 else user$lwd
  for (t in shown) {
    if (t$kind == "pointwise") {
      graphics::lines(t$x, t$y, lty = 2, lwd = lwd, col = plot_colours[["pointwise"]])
    } else {
      graphics::segments(t$from - 0.4, t$y, t$to + 0.4, t$y, lwd = lwd,
                         col = plot_colours[["global"]])
    }
  }
  # The bars again, over the thresholds, so that a threshold never hides a bar.
  graphics::segments(lag, 0, lag, xi, col = args$col, lwd = args$lwd)
  legend_items <- c(
    if ("pointwise" %in% kinds) "pointwise threshold",
    if ("global" %in% kinds) "threshold of the global test",
    if (any(significant %in% TRUE)) "significant"
  )
  if (length(legend_items) > 0) {
    style <- list(
      "pointwise threshold" = list(col = plot_colours[["pointwise"]], lty = 2, pch = NA),
      "threshold of the global test" = list(col = plot_colours[["global"]], lty = 1, pch = NA),
      "significant" = list(col = plot_colours[["significant"]], lty = NA, pch = 15)
    )[legend_items]
    graphics::legend(
      "bottom", inset = c(0, 1), xpd = NA, horiz = TRUE, bty = "n", cex = 0.8,
      legend = legend_items, col = vapply(style, `[[`, "", "col"),
      lty = vapply(style, function(s) s$lty, numeric(1)),
      pch = vapply(style, function(s) s$pch, numeric(1)), lwd = 2
    )
  }
}
