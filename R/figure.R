# The frame every base-graphics figure of morva shares: the title and the answer of the global
# test above the panels, one legend for the whole figure below them. Both are measured in inches on
# the open device and wrapped into as many lines as they need, so that they are never wider than
# the device and the panels get the rest of its height.

frame_cex <- c(title = 1.1, answer = 0.85, legend = 0.8)
frame_spacing <- 1.2

# entries: a list of legend entries, each list(label, col, lty, pch, lwd, bg). Call before the
# panels are set up (the sizes are measured at the device's own character size); returns the frame
# to draw with draw_frame() and the outer margins, in inches, it needs.
figure_frame <- function(title, answer, entries) {
  width <- graphics::par("din")[1]
  line <- graphics::par("cin")[2]
  title_lines <- wrap_to_width(title, width, frame_cex[["title"]], font = 2)
  answer_lines <- wrap_to_width(answer, width, frame_cex[["answer"]])
  columns <- legend_columns(entries, width)
  rows <- if (length(entries) > 0) ceiling(length(entries) / columns) else -1
  top <- line * (0.5 + frame_spacing * (frame_cex[["title"]] * length(title_lines) +
                                          frame_cex[["answer"]] * length(answer_lines)))
  # graphics::legend()'s box is a line taller than its rows.
  bottom <- line * (0.2 + frame_cex[["legend"]] * (rows + 1))
  list(title = title_lines, answer = answer_lines, entries = entries, columns = columns,
       omi = c(bottom, 0, top, 0))
}

# Draws the frame over the whole device, after the panels; returns the legend's box (as fractions
# of the device), or NULL without a legend, invisibly.
draw_frame <- function(frame) {
  # The caller restores the layout and margins that it set; the figure region is left as the
  # whole device.
  graphics::par(fig = c(0, 1, 0, 1), omi = c(0, 0, 0, 0), mar = c(0, 0, 0, 0), cex = 1,
                new = TRUE)
  graphics::plot.new()
  graphics::plot.window(c(0, 1), c(0, 1), xaxs = "i", yaxs = "i")
  step <- graphics::par("cin")[2] / graphics::par("din")[2]
  y <- 1 - 0.3 * step
  texts <- list(list(lines = frame$title, cex = frame_cex[["title"]], font = 2),
                list(lines = frame$answer, cex = frame_cex[["answer"]], font = 1))
  for (t in texts) {
    for (l in t$lines) {
      y <- y - frame_spacing * t$cex * step
      graphics::text(0.5, y, l, cex = t$cex, font = t$font, adj = c(0.5, 0))
    }
  }
  e <- frame$entries
  if (length(e) == 0) return(invisible())
  field <- function(name, empty) {
    vapply(e, function(v) if (is.null(v[[name]])) empty else v[[name]], empty)
  }
  drawn <- graphics::legend(0.5, 0.1 * step, xjust = 0.5, yjust = 0, bty = "n",
                            ncol = frame$columns, cex = frame_cex[["legend"]],
                            legend = field("label", ""), col = field("col", "black"),
                            lty = field("lty", NA_real_), pch = field("pch", NA_real_),
                            lwd = field("lwd", 2), pt.bg = field("bg", NA_character_),
                            pt.cex = 1.4)
  invisible(drawn$rect)
}

# Words of `text` in lines no wider than the device (less a small margin); a word wider than a
# line on its own (a long series name) keeps its ends around "...".
wrap_to_width <- function(text, width, cex, font = 1) {
  fits <- function(s) {
    graphics::strwidth(s, units = "inches", cex = cex, font = font) <= 0.96 * width
  }
  fitted_word <- function(word) {
    shown <- word
    characters <- nchar(word)
    while (!fits(shown) && characters > 4) {
      characters <- characters - 1
      shown <- short_names(word, characters)
    }
    shown
  }
  words <- vapply(strsplit(text, " ", fixed = TRUE)[[1]], fitted_word, "", USE.NAMES = FALSE)
  lines <- character()
  current <- character()
  for (w in words) {
    candidate <- paste(c(current, w), collapse = " ")
    if (length(current) == 0 || fits(candidate)) {
      current <- c(current, w)
    } else {
      lines <- c(lines, paste(current, collapse = " "))
      current <- w
    }
  }
  c(lines, paste(current, collapse = " "))
}

# The most columns that keep the legend within the device's width. graphics::legend() gives every
# column the widest label's width, plus the line or symbol sample and the gaps around it.
legend_columns <- function(entries, width) {
  if (length(entries) == 0) return(1)
  cex <- frame_cex[["legend"]]
  text <- max(graphics::strwidth(vapply(entries, `[[`, "", "label"), units = "inches", cex = cex))
  char <- graphics::strwidth("0", units = "inches", cex = cex)
  column <- text + 4.5 * char
  max(1, min(length(entries), floor((0.96 * width - char) / column)))
}

# Series names in figures are at most this many characters long, so that row labels, panel titles
# and facet strips leave the panels their room; the results keep the full names.
figure_name_width <- 20

# Names shortened to at most `width` characters around "...": a shortened name keeps both its ends
# where that keeps the names apart, else its start, else its end; names that still coincide are
# numbered.
short_names <- function(names, width = figure_name_width) {
  long <- nchar(names) > width
  if (!any(long)) return(names)
  keep <- width - 3
  head <- function(n) substr(names, 1, n)
  tail <- function(n) substring(names, nchar(names) - n + 1)
  shapes <- list(paste0(head(ceiling(keep / 2)), "...", tail(floor(keep / 2))),
                 paste0(head(keep), "..."), paste0("...", tail(keep)))
  for (shape in shapes) {
    short <- names
    short[long] <- shape[long]
    if (!anyDuplicated(short)) return(short)
  }
  short[long] <- shapes[[1]][long]
  distinct_labels(short)
}

# The copy of a cross analysis (with_figure_names()) with the longest names, at most
# figure_name_width characters, for which fits(copy) holds; names of 6 characters where none does.
with_fitting_names <- function(x, fits) {
  for (width in seq(figure_name_width, 6, by = -2)) {
    shown <- with_figure_names(x, width)
    if (fits(shown)) break
  }
  shown
}

# A copy of a cross analysis whose series go by their short names, in its series and in the
# dimnames of its arrays, so that every label a figure builds from them (titles, row labels,
# panels, the answer of the global test) is short.
with_figure_names <- function(x, width = figure_name_width) {
  if (inherits(x, "xi_ccf")) {
    x$series[] <- short_names(x$series, width)
    relabelled <- list(direction = direction_labels(x$series))
  } else {
    x$series <- short_names(x$series, width)
    relabelled <- list(lead = x$series, follow = x$series)
  }
  for (field in names(x)) {
    labels <- dimnames(x[[field]])
    for (dim in intersect(names(relabelled), names(labels))) {
      labels[[dim]] <- relabelled[[dim]][seq_along(labels[[dim]])]
    }
    if (!is.null(labels)) dimnames(x[[field]]) <- labels
  }
  x
}
