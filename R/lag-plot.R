# Base-graphics figures of a statistic per lag, in the manner of plot.acf(): one panel per family
# (and direction), one vertical bar per lag from zero, with threshold lines on top and significant
# bars in a colour of their own. The title, the answer of the global test and the one legend of the
# figure stand outside the panels (see figure.R), so that the panels keep most of the height.

plot_colours <- c(bar = "grey30", significant = "#009E73", pointwise = "#0072B2")

# Bar panels draw at this share of the device's text size; their titles shrink, to fit, down to
# this share of that.
bar_panel_cex <- 0.85
smallest_title_cex <- 0.7

# panels: a list of list(title, xi, significant, thresholds, note); thresholds is a list of lines,
# each list(kind = "pointwise", x, y), a dashed line through one value per lag. `...` holds the
# user's graphical parameters: `main` titles the figure, the others go to every panel, over the
# defaults; `col` colours the bars that are not significant.
bar_figure <- function(x, panels, grid, title, ...) {
  user <- list(...)
  main <- if (is.null(user[["main"]])) title else user[["main"]]
  user$main <- NULL
  kinds <- unique(unlist(lapply(panels, function(p) {
    vapply(drawn_lines(p$thresholds), `[[`, "", "kind")
  })))
  any_bar <- any(is.finite(unlist(lapply(panels, `[[`, "xi"))))
  any_significant <- any(unlist(lapply(panels, `[[`, "significant")) %in% TRUE)
  bar_col <- if (is.null(user[["col"]])) plot_colours[["bar"]] else user[["col"]]
  frame <- figure_frame(main, global_answer(x),
                        bar_legend(kinds, any_bar, any_significant, bar_col))
  old <- graphics::par(c("mfrow", "omi", "mgp", "tcl", "mar", "cex"))
  on.exit(graphics::par(old))
  graphics::par(omi = frame$omi, mgp = c(1.5, 0.45, 0), tcl = -0.3)
  # The bottom row is taller by the lines of its axis title, so that its data region is as tall
  # as the other rows'.
  axis_title <- (panel_margins(TRUE)[1] - panel_margins(FALSE)[1]) * bar_panel_cex *
    graphics::par("cin")[2]
  row <- (graphics::par("din")[2] - sum(frame$omi[c(1, 3)]) - axis_title) / grid[1]
  graphics::layout(matrix(seq_len(prod(grid)), grid[1], byrow = TRUE),
                   heights = c(rep(row, grid[1] - 1), row + axis_title))
  graphics::par(cex = bar_panel_cex)
  for (i in seq_along(panels)) {
    bottom_row <- i > length(panels) - grid[2]
    lag_panel(x$lag, panels[[i]], if (bottom_row) lag_axis_label(x$settings$tsp) else "",
              bar_col, user)
  }
  draw_frame(frame)
}

# Legend entries of the bar panels, for the lines and marks that are drawn.
bar_legend <- function(kinds, any_bar, any_significant, bar_col = plot_colours[["bar"]]) {
  c(
    if (any_bar) list(list(label = "xi", col = bar_col, lty = 1, lwd = 3)),
    if (any_significant) {
      list(list(label = "declared significant", col = plot_colours[["significant"]], lty = 1,
                lwd = 3))
    },
    if ("pointwise" %in% kinds) {
      list(list(label = "pointwise threshold", col = plot_colours[["pointwise"]], lty = 2))
    }
  )
}

# Margins of a bar panel, in lines: room for the axis title only where there is one.
panel_margins <- function(axis_title) c(if (axis_title) 2.5 else 1.6, 3.9, 1.3, 0.8)

# The threshold lines that have a finite value somewhere, with the other values left out.
drawn_lines <- function(thresholds) {
  lines <- lapply(thresholds, function(t) {
    t$y <- ifelse(is.finite(t$y), t$y, NA_real_)
    t
  })
  Filter(function(t) length(t$y) > 0 && any(!is.na(t$y)), lines)
}

lag_panel <- function(lag, panel, xlab, bar_col, user) {
  lines <- drawn_lines(panel$thresholds)
  ylim <- range(0, panel$xi, unlist(lapply(lines, `[[`, "y")), na.rm = TRUE, finite = TRUE)
  if (diff(ylim) == 0) ylim[2] <- ylim[1] + 1
  ylim[2] <- ylim[2] + 0.05 * diff(ylim)
  args <- utils::modifyList(
    list(type = "h", lwd = 2, ylim = ylim, xlim = range(lag) + c(-0.5, 0.5), xlab = "",
         ylab = "xi", main = "", axes = FALSE),
    user
  )
  args$col <- ifelse(panel$significant %in% TRUE, plot_colours[["significant"]], bar_col)
  ylab <- args$ylab
  args$ylab <- ""
  graphics::par(mar = panel_margins(nzchar(xlab)))
  do.call(graphics::plot, c(list(x = lag, y = panel$xi), args))
  graphics::title(ylab = ylab, line = 2.9)
  graphics::title(xlab = xlab, cex.lab = fitting_cex(xlab, 1, graphics::par("pin")[1]))
  graphics::axis(1, at = lag_ticks(lag))
  graphics::axis(2, at = value_ticks(args$ylim), las = 1)
  graphics::box()
  graphics::abline(h = 0, col = "grey60")
  for (t in lines) {
    graphics::lines(t$x, t$y, lty = 2, lwd = args$lwd, col = plot_colours[["pointwise"]])
  }
  # The bars again, over the thresholds, so that a threshold never hides a bar.
  graphics::segments(lag, 0, lag, panel$xi, col = args$col, lwd = args$lwd)
  graphics::title(main = panel$title, adj = 0, line = 0.35,
                  cex.main = fitting_cex(panel$title, 2, sum(graphics::par("pin")[1],
                                                             graphics::par("mai")[4])))
  if (!is.null(panel$note)) {
    graphics::mtext(panel$note$text, side = 3, adj = 1, line = 0.3, cex = 0.8,
                    col = panel$note$col, font = 2)
  }
  if (!any(is.finite(panel$xi))) {
    graphics::text(mean(range(lag)), mean(args$ylim), "no xi: a series is constant",
                   col = "grey30")
  }
}

# A text size, relative to the current one, at which `text` fits `room` inches (not below
# smallest_title_cex).
fitting_cex <- function(text, font, room) {
  if (!nzchar(text)) return(1)
  width <- graphics::strwidth(text, units = "inches", font = font)
  max(smallest_title_cex, min(1, 0.97 * room / width))
}

# Whether the titles of bar panels in `columns` columns fit their panels (the panel's width less
# its left margin) at the smallest size that fitting_cex() gives them; measured on the open device
# before bar_figure() sets it up.
panel_titles_fit <- function(titles, columns) {
  room <- graphics::par("din")[1] / columns -
    panel_margins(FALSE)[2] * bar_panel_cex * graphics::par("cin")[2]
  width <- graphics::strwidth(titles, units = "inches", font = 2,
                              cex = bar_panel_cex * smallest_title_cex)
  all(width <= 0.97 * room)
}

# Whole-number lags as ticks, at most about six of them.
lag_ticks <- function(lag) {
  at <- unique(round(pretty(lag, n = min(6, length(lag)))))
  at[at >= min(lag) & at <= max(lag)]
}

# At least three labelled ticks within the range, however small the values.
value_ticks <- function(lim) {
  for (n in c(3, 5, 8)) {
    at <- pretty(lim, n = n)
    at <- at[at >= lim[1] - 1e-12 * diff(lim) & at <= lim[2] + 1e-12 * diff(lim)]
    if (length(at) >= 3) return(at)
  }
  at
}

# The note of the magnitudes over all lags jointly, which have no bar of their own.
joint_note <- function(joint) {
  if (is.null(joint) || is.na(joint$p_adjusted)) return(NULL)
  declared <- isTRUE(joint$significant)
  list(text = sprintf("all lags jointly: p = %s%s", fmt(joint$p_adjusted),
                      if (declared) ", declared" else ""),
       col = if (declared) plot_colours[["significant"]] else "grey30")
}
