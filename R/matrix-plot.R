# The heat map of a lagged xi matrix: one panel per family, the cross pairs as rows (grouped by
# the leading series), the lags as columns, a colour key on the right. The palette is sequential and
# readable by colour-blind readers and in greyscale (its lightness rises with xi); the significant
# tiles carry a dot in black or white, whichever stands out on the tile, so that they read without
# colour too, and tiles without a statistic (a constant series) carry a grey cross.

heat_colours <- function(n = 64) grDevices::hcl.colors(n, "viridis")

# Black on light tiles, white on dark ones.
mark_colour <- function(col) {
  rgb <- grDevices::col2rgb(col) / 255
  ifelse(colSums(rgb * c(0.2126, 0.7152, 0.0722)) > 0.4, "black", "white")
}

# The cross pairs in the order of the rows, from the top: by leading series, then following series.
cross_pairs <- function(x) {
  d <- dimnames(x$xi)
  k <- length(d$lead)
  pairs <- expand.grid(follow = seq_len(k), lead = seq_len(k))[c("lead", "follow")]
  pairs <- pairs[pairs$lead != pairs$follow, ]
  pairs$label <- paste(d$lead[pairs$lead], "->", d$follow[pairs$follow])
  pairs
}

# A pairs x lags matrix of one family's cells of `what`.
pair_values <- function(what, pairs, family) {
  lags <- dim(what)[3]
  at <- cbind(rep(pairs$lead, lags), rep(pairs$follow, lags),
              rep(seq_len(lags), each = nrow(pairs)), match(family, dimnames(what)$family))
  matrix(what[at], nrow(pairs), lags)
}

heat_figure <- function(x, col, ...) {
  user <- list(...)
  panel_cex <- 0.85
  label_cex <- 0.85
  labels_width <- function(shown) {
    max(graphics::strwidth(cross_pairs(shown)$label, units = "inches",
                           cex = panel_cex * label_cex)) + 0.2
  }
  # The row labels take at most 40 % of the device's width, the series' names shortened to fit.
  x <- with_fitting_names(x, function(shown) labels_width(shown) <= 0.4 * graphics::par("din")[1])
  pairs <- cross_pairs(x)
  label_width <- labels_width(x)
  d <- dimnames(x$xi)
  lags <- as.integer(d$lag)
  fams <- d$family
  zlim <- heat_range(x, pairs, user[["zlim"]])
  main <- if (is.null(user[["main"]])) "Lagged xi matrix: cross pairs by lag" else user[["main"]]
  frame <- figure_frame(main, global_answer(x), heat_legend(x, pairs))
  key_width <- 0.8
  panel_width <- max(0.5, (graphics::par("din")[1] - label_width - key_width) / length(fams))
  old <- graphics::par(c("omi", "mgp", "tcl", "mai", "cex"))
  graphics::par(omi = frame$omi, mgp = c(2, 0.6, 0), tcl = -0.3)
  graphics::layout(matrix(seq_len(length(fams) + 1), 1),
                   widths = graphics::lcm(2.54 * c(label_width + panel_width,
                                                   rep(panel_width, length(fams) - 1), key_width)))
  on.exit({
    graphics::par(old)
    graphics::layout(1)
  })
  graphics::par(cex = panel_cex)
  passed <- user[setdiff(names(user), c("main", "zlim"))]
  for (i in seq_along(fams)) {
    left <- if (i == 1) label_width else 0.1
    graphics::par(mai = c(0.55, left, 0.3, 0.1))
    heat_panel(lags, pair_values(x$xi, pairs, fams[i]),
               pair_values(x$significant, pairs, fams[i]), zlim, col, passed,
               labels = if (i == 1) pairs$label, label_cex = label_cex,
               groups = pairs$lead)
    graphics::title(fams[i], adj = 0, line = 0.4, cex.main = 1)
  }
  graphics::par(mai = c(0.55, 0.1, 0.3, 0.55))
  key <- seq(zlim[1], zlim[2], length.out = length(col) + 1)
  graphics::image(1, key, matrix(utils::head(key, -1) + diff(key) / 2, 1), col = col,
                  zlim = zlim, axes = FALSE, xlab = "", ylab = "")
  graphics::axis(4, at = value_ticks(zlim), las = 1)
  graphics::title("xi", line = 0.4, cex.main = 1)
  graphics::box()
  draw_frame(frame)
}

# The range of the tiles' colours: the user's zlim, or 0 and the cross pairs' xi.
heat_range <- function(x, pairs, zlim) {
  if (is.null(zlim)) {
    values <- unlist(lapply(dimnames(x$xi)$family, function(f) pair_values(x$xi, pairs, f)))
    zlim <- range(0, values, na.rm = TRUE, finite = TRUE)
  }
  if (diff(zlim) == 0) zlim[2] <- zlim[1] + 1
  zlim
}

# The legend's entries: the marks of declared pairs and of pairs without xi, where there are any.
heat_legend <- function(x, pairs) {
  of_pairs <- function(a) {
    unlist(lapply(dimnames(x$xi)$family, function(f) pair_values(a, pairs, f)))
  }
  c(
    if (any(of_pairs(x$significant))) {
      list(list(label = "declared significant", pch = 21, col = "white", bg = "black", lty = NA))
    },
    if (anyNA(of_pairs(x$xi))) {
      list(list(label = "no xi (constant series)", pch = 4, col = "grey50", lty = NA))
    }
  )
}

# One family's tiles: rows are cross pairs from the top, columns lags. Values outside zlim take
# the colour of the nearest end of the key.
heat_panel <- function(lags, z, significant, zlim, col, passed, labels, label_cex, groups) {
  rows <- rev(seq_len(nrow(z)))
  shown <- pmin(pmax(z, zlim[1]), zlim[2])
  args <- utils::modifyList(list(x = lags, y = seq_len(nrow(z)), z = t(shown[rows, , drop = FALSE]),
                                 zlim = zlim, col = col, axes = FALSE, xlab = "Lag", ylab = ""),
                            passed)
  do.call(graphics::image, args)
  graphics::axis(1, at = lag_ticks(lags))
  boundaries <- which(diff(groups) != 0)
  if (length(boundaries) > 0) {
    graphics::abline(h = nrow(z) - boundaries + 0.5, col = "white", lwd = 1.5)
  }
  if (!is.null(labels)) {
    spacing <- 1.4 * graphics::strheight("M", units = "inches", cex = label_cex)
    fit <- max(1, floor(graphics::par("pin")[2] / spacing))
    at <- seq(1, nrow(z), by = ceiling(nrow(z) / fit))
    graphics::axis(2, at = nrow(z) + 1 - at, labels = labels[at], las = 1, cex.axis = label_cex,
                   tick = FALSE, line = -0.4)
  }
  graphics::box()
  tile <- which(matrix(significant %in% TRUE, nrow(z)), arr.ind = TRUE)
  if (nrow(tile) > 0) {
    level <- findInterval(shown[tile], seq(zlim[1], zlim[2], length.out = length(col) + 1),
                          all.inside = TRUE)
    marks <- mark_colour(col[level])
    graphics::points(lags[tile[, 2]], nrow(z) + 1 - tile[, 1], pch = 21, cex = 1.1,
                     bg = marks, col = ifelse(marks == "black", "white", "black"))
  }
  missing <- which(matrix(is.na(z), nrow(z)), arr.ind = TRUE)
  if (nrow(missing) > 0) {
    graphics::points(lags[missing[, 2]], nrow(z) + 1 - missing[, 1], pch = 4, col = "grey50")
  }
}
