# Pieces of text that the print and summary methods of all result classes share.

# Adding 0 turns the -0 that rounding leaves of tiny negative values into 0, which prints unsigned.
fmt <- function(v, digits = 3) {
  out <- formatC(round(v, digits) + 0, format = "f", digits = digits)
  out[is.na(v)] <- "NA"
  out
}

fmt_threshold <- function(threshold) {
  if (is.na(threshold)) "none (too few surrogates for alpha)" else fmt(threshold)
}

# One line on how the null distributions were drawn.
surrogate_line <- function(settings, kind) {
  sprintf("Null: %d %s surrogates built on %s (max_iter = %d)", settings$n_surr, kind,
          describe_scale(settings$surrogate_scale), settings$max_iter)
}

# The smallest p-value that n_surr surrogates can give, and the alpha it was compared with.
p_floor_line <- function(settings) {
  sprintf("alpha = %s; the smallest attainable p-value is 1/(n_surr + 1) = %s",
          format(settings$alpha), fmt(1 / (settings$n_surr + 1), 4))
}

# Prints a data frame of results with fixed decimals and without row names.
print_table <- function(df, indent = "  ") {
  shown <- df
  for (col in names(shown)) {
    if (is.double(shown[[col]])) shown[[col]] <- fmt(shown[[col]])
  }
  lines <- utils::capture.output(print(shown, row.names = FALSE, right = TRUE))
  cat(paste0(indent, lines), sep = "\n")
}

list_or_none <- function(v) {
  if (length(v) == 0) "none" else paste(v, collapse = ", ")
}
