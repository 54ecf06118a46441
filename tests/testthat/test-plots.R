# What the figures show. Every plot() and autoplot() method has an SVG snapshot (vdiffr), so that a
# change to a figure shows up as a reviewed diff; the faults found in the figures have a table of
# cases that read what was drawn from the device's display list.

plot_fixtures <- local({
  fixtures <- NULL
  function() {
    if (is.null(fixtures)) {
      r <- diff(log(EuStockMarkets[1:200, ]))
      set.seed(7)
      # A noisy logistic map: lags and the joint magnitudes declared, at the smallest p-value.
      map <- Reduce(function(v, i) 3.9 * v * (1 - v), 2:300, 0.3, accumulate = TRUE)
      fixtures <<- list(
        acf = xi_acf(map + stats::rnorm(300, sd = 0.05), max_lag = 6, n_surr = 19),
        ccf = xi_ccf(mdeaths, fdeaths, max_lag = 3, n_surr = 19),
        matrix = xi_matrix(r[, 1:3], max_lag = 2, n_surr = 19)
      )
    }
    fixtures
  }
})

# The calls a figure made, from the display list of a null device of the given size (inches).
drawn_calls <- function(draw, width = 7, height = 7) {
  grDevices::pdf(NULL, width = width, height = height)
  on.exit(grDevices::dev.off())
  grDevices::dev.control("enable")
  draw()
  lapply(grDevices::recordPlot()[[1]], function(e) {
    list(name = e[[2]][[1]]$name, args = as.list(e[[2]])[-1])
  })
}

# The words a figure wrote: titles, margin texts, texts and legend labels.
drawn_text <- function(calls) {
  texts <- Filter(function(cl) cl$name %in% c("C_title", "C_mtext", "C_text"), calls)
  unlist(lapply(texts, function(cl) Filter(is.character, cl$args)))
}

test_that("every plot and autoplot method draws the figure of its snapshot", {
  skip_if_not_installed("vdiffr")
  f <- plot_fixtures()
  for (name in names(f)) {
    vdiffr::expect_doppelganger(paste("plot", name), function() plot(f[[name]]))
  }
  skip_if_not_installed("ggplot2")
  for (name in names(f)) {
    vdiffr::expect_doppelganger(paste("autoplot", name), ggplot2::autoplot(f[[name]]))
  }
})

test_that("panels keep at least half their height for the data, from 5 x 4 in up", {
  panels <- c("lag_panel", "heat_panel")
  shares <- new.env()
  shares$data <- numeric()
  record <- bquote(assign("data", envir = .(shares),
                          c(.(shares)$data, graphics::par("pin")[2] / graphics::par("fin")[2])))
  for (fn in panels) {
    suppressMessages(trace(fn, exit = record, where = asNamespace("morva"), print = FALSE))
  }
  on.exit(for (fn in panels) suppressMessages(untrace(fn, where = asNamespace("morva"))))
  f <- plot_fixtures()
  for (name in names(f)) {
    for (size in list(c(5, 4), c(7, 7), c(900, 600) / 110)) {
      shares$data <- numeric()
      drawn_calls(function() plot(f[[name]]), size[1], size[2])
      expect_gte(length(shares$data), 1)
      expect_true(all(shares$data >= 0.5), label = paste(name, size[1], "x", size[2]))
    }
  }
})

test_that("the one legend stays within the device's width and below the panels", {
  all_entries <- morva:::bar_legend(c("pointwise", "global"), TRUE, TRUE)
  for (size in list(c(5, 4), c(7, 7), c(900, 600) / 110)) {
    grDevices::pdf(NULL, width = size[1], height = size[2])
    frame <- morva:::figure_frame("A title", "An answer", all_entries)
    graphics::plot.new()
    box <- morva:::draw_frame(frame)
    grDevices::dev.off()
    label <- paste(size[1], "x", size[2])
    expect_gte(box$left, 0, label = label)
    expect_lte(box$left + box$w, 1, label = label)
    expect_lte(box$top, frame$omi[1] / size[2], label = label)
  }
})

test_that("the answer of the global test is on every figure", {
  f <- plot_fixtures()
  for (name in names(f)) {
    answer <- morva:::global_answer(f[[name]])
    expect_match(answer, sprintf("^Global test: p = %.3f, ", f[[name]]$p_global), label = name)
    expect_true(any(grepl("Global test: p = ", drawn_text(drawn_calls(function() plot(f[[name]]))),
                          fixed = TRUE)), label = name)
    skip_if_not_installed("ggplot2")
    expect_identical(gsub("\n", " ", ggplot2::autoplot(f[[name]])$labels$subtitle), answer,
                     label = name)
  }
})

test_that("the answer names what the global test declared, the joint magnitudes included", {
  x <- plot_fixtures()$acf
  x$p_global <- 0.01
  x$significant[] <- FALSE
  x$significant[c(2, 3), "values"] <- TRUE
  x$joint$significant <- TRUE
  x$windows$significant <- x$windows$family == "squares"
  expect_identical(morva:::global_answer(x), paste(
    "Global test: p = 0.010, dependence found at alpha = 0.05; declared by values at lags 2, 3;",
    "magnitudes jointly; squared scores over lags"
  ))
  x$p_global <- 0.2
  expect_identical(morva:::global_answer(x),
                   "Global test: p = 0.200, no dependence found at alpha = 0.05")
  cc <- plot_fixtures()$ccf
  cc$p_global <- 0.01
  cc$significant[] <- FALSE
  cc$significant[1, 2, ] <- TRUE
  cc$windows$significant <- c(FALSE, TRUE)
  expect_match(morva:::global_answer(cc), paste0(
    "declared by fdeaths -> mdeaths, values and magnitudes at lag 0; ",
    "fdeaths -> mdeaths, squared scores over lags$"))
})

test_that("faults of the figures stay fixed", {
  f <- plot_fixtures()
  constant_acf <- suppressWarnings(xi_acf(rep(1, 50), n_surr = 19))
  constant_matrix <- suppressWarnings(xi_matrix(cbind(a = rep(1, 50), b = rep(2, 50)),
                                                n_surr = 19))
  without_global_lines <- f$acf
  without_global_lines$threshold <- NULL
  set.seed(8)
  wide <- matrix(stats::rnorm(300 * 12), 300, 12, dimnames = list(NULL, paste0("s", 1:12)))
  wide_matrix <- xi_matrix(wide, n_surr = 19)
  mentions <- function(text, pattern) any(grepl(pattern, text))
  global_line <- "global.*threshold|threshold.*global"
  cases <- list(
    list(what = "constant series in a lagged matrix: NA tiles crossed, no error",
         draw = function() plot(constant_matrix),
         check = function(calls, text) {
           expect_true("no xi (constant series)" %in% text)
           expect_match(text, "no xi is defined", all = FALSE)
         }),
    list(what = "constant series: no legend entry for lines that are not drawn",
         draw = function() plot(constant_acf),
         check = function(calls, text) {
           expect_false(mentions(text, "threshold"))
           expect_true("no xi: a series is constant" %in% text)
         }),
    list(what = "a result without global thresholds: no solid line and no entry for it",
         draw = function() plot(without_global_lines),
         check = function(calls, text) {
           expect_true(mentions(text, "pointwise threshold"))
           expect_false(mentions(text, global_line))
         }),
    list(what = "zlim: one range for tiles and key, values beyond it in the end colours",
         draw = function() plot(f$matrix, zlim = c(0, 0.05)),
         check = function(calls, text) {
           images <- Filter(function(cl) cl$name == "C_image", calls)
           expect_false(any(vapply(images, function(cl) anyNA(cl$args[[3]]), TRUE)))
           key <- images[[length(images)]]
           expect_identical(range(key$args[[2]]), c(0, 0.05))
         }),
    list(what = "main titles the figure, panels keep their names",
         draw = function() plot(f$acf, main = "custom"),
         check = function(calls, text) {
           expect_true(all(c("custom", "values", "magnitudes") %in% text))
         }),
    list(what = "main titles a cross figure, panels keep their names",
         draw = function() plot(f$ccf, main = "custom"),
         check = function(calls, text) {
           expect_true(all(c("custom", "mdeaths -> fdeaths (values)") %in% text))
         }),
    list(what = "132 cross pairs: as many row labels as fit, at a readable size",
         draw = function() plot(wide_matrix),
         check = function(calls, text) {
           rows <- Filter(function(cl) cl$name == "C_axis" && cl$args[[1]] == 2, calls)
           labels <- rows[[1]]$args[[3]]
           size <- rows[[1]]$args$cex.axis * 0.85
           expect_gte(size, 0.7)
           expect_gt(length(labels), 5)
           # Lines of 12-point text at that size, spaced 1.2 apart, within the device's height.
           expect_lte(length(labels) * 1.2 * size * 12 / 72, height)
         })
  )
  for (case in cases) {
    for (size in list(c(7, 7), c(5, 4))) {
      height <- size[2]
      calls <- expect_silent(drawn_calls(case$draw, size[1], size[2]))
      case$check(calls, drawn_text(calls))
    }
  }
  skip_if_not_installed("ggplot2")
  expect_true(ggplot2::autoplot(wide_matrix)$scales$get_scales("y")$guide$check.overlap)
  expect_false(mentions(ggplot2::autoplot(without_global_lines)$labels$caption, "solid"))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off(), add = TRUE)
  expect_silent(ggplot2::ggplotGrob(ggplot2::autoplot(constant_matrix)))
  expect_silent(ggplot2::ggplotGrob(ggplot2::autoplot(constant_acf)))
})

test_that("long series names are shortened on every figure, on any device", {
  set.seed(9)
  long <- function(letter, n) strrep(letter, n)
  series <- list2env(stats::setNames(list(stats::rnorm(80), stats::rnorm(80)),
                                     c(long("a", 60), long("b", 60))))
  results <- list(
    matrix_40 = xi_matrix(stats::setNames(data.frame(stats::rnorm(80), stats::rnorm(80)),
                                          c(long("a", 40), long("b", 40))),
                          max_lag = 2, n_surr = 9),
    matrix_100 = xi_matrix(matrix(stats::rnorm(240), 80, 3,
                                  dimnames = list(NULL, c(long("a", 100), long("b", 100),
                                                          long("c", 100)))),
                           max_lag = 2, n_surr = 9),
    ccf_60 = eval(call("xi_ccf", as.name(long("a", 60)), as.name(long("b", 60)), max_lag = 2,
                       n_surr = 9), series),
    acf_60 = eval(call("xi_acf", as.name(long("a", 60)), max_lag = 2, n_surr = 9), series)
  )
  # The full names stay in the results.
  expect_identical(unique(as.data.frame(results$matrix_100)$lead)[1], long("a", 100))
  expect_identical(results$ccf_60$series[["y"]], long("b", 60))
  # No series name longer than this in row labels, panel titles or facets.
  longest_run <- function(text) max(0, nchar(unlist(regmatches(text, gregexpr("[abc]+", text)))))
  sizes <- list(c(7, 7), c(5, 4), c(800, 600) / 72)
  for (name in names(results)) {
    for (size in sizes) {
      label <- paste(name, size[1], "x", size[2])
      calls <- expect_silent(drawn_calls(function() plot(results[[name]]), size[1], size[2]))
      if (!startsWith(name, "acf")) {
        rows <- Filter(function(cl) cl$name == "C_axis" && cl$args[[1]] == 2, calls)
        labels <- unlist(lapply(rows, function(cl) Filter(is.character, cl$args)))
        expect_lte(longest_run(c(labels, drawn_text(calls))), 20, label = label)
      }
    }
  }
  skip_if_not_installed("ggplot2")
  for (name in names(results)) {
    figure <- ggplot2::autoplot(results[[name]])
    shown <- c(levels(figure$data$pair), levels(figure$data$panel), figure$labels$title)
    if (!startsWith(name, "acf")) expect_lte(longest_run(shown), 20, label = name)
    for (size in sizes) {
      grDevices::pdf(NULL, width = size[1], height = size[2])
      expect_silent(print(figure))
      grDevices::dev.off()
    }
  }
})

test_that("a cross-correlation of two series of the same name tells its directions apart", {
  set.seed(10)
  x <- stats::rnorm(60)
  y <- stats::rnorm(60)
  cases <- list(
    list(result = xi_ccf(x, x, max_lag = 2, n_surr = 9), series = c(x = "x", y = "x (2)")),
    # An expression too long to be a name falls back to its argument, here the other's name.
    list(result = do.call(xi_ccf, list(x = quote(y), y = x, max_lag = 2, n_surr = 9)),
         series = c(x = "y", y = "y (2)"))
  )
  panels <- function(directions) {
    paste0(rep(directions, each = 2), " (", c("values", "magnitudes"), ")")
  }
  for (case in cases) {
    cc <- case$result
    directions <- paste(case$series, "->", rev(case$series))
    expect_identical(cc$series, case$series)
    expect_identical(dimnames(cc$xi)$direction, directions)
    d <- as.data.frame(cc)
    expect_identical(unique(paste(d$lead, "->", d$follow)), directions)
    # Each printed block holds its own direction's values.
    printed <- capture.output(print(cc))
    for (k in 1:2) {
      block <- printed[match(directions[k], printed) + 2]
      expect_match(block, morva:::fmt(cc$xi[1, k, "values"]), fixed = TRUE)
    }
    expect_setequal(names(summary(cc)$significant),
                    paste0(rep(directions, each = 2), ", ", c("values", "magnitudes")))
    expect_true(all(panels(directions) %in% drawn_text(drawn_calls(function() plot(cc)))))
  }
  skip_if_not_installed("ggplot2")
  for (case in cases) {
    expect_identical(levels(ggplot2::autoplot(case$result)$data$panel),
                     panels(paste(case$series, "->", rev(case$series))))
  }
})
