# The main job: a short analysis of data sets that R ships, with morva's functions. Prints the
# results and writes the plots as PNG files into <build folder>/plots.
library(morva)

out_dir <- file.path(Sys.getenv("MORVA_BUILD_DIR", "build"), "plots")
dir.create(out_dir, recursive = TRUE, showWarnings = FALSE)
save_plot <- function(result, file, width = 900, height = 600, ...) {
  path <- file.path(out_dir, file)
  grDevices::png(path, width = width, height = height, res = 110)
  plot(result, ...)
  grDevices::dev.off()
  cat("  plot written to", path, "\n")
}
heading <- function(text) cat("\n", text, "\n", strrep("-", nchar(text)), "\n", sep = "")

set.seed(2024)

heading("Old Faithful: which way does the dependence run?")
cat(sprintf("  xi(waiting -> eruptions) = %.3f\n", xi_cor(faithful$waiting, faithful$eruptions)))
cat(sprintf("  xi(eruptions -> waiting) = %.3f\n", xi_cor(faithful$eruptions, faithful$waiting)))

heading("Canadian lynx trappings 1821-1934 (log): xi autocorrelation")
lynx_acf <- xi_acf(log(lynx))
print(lynx_acf)
cat("\n")
print(summary(lynx_acf))
save_plot(lynx_acf, "lynx-xi-acf.png")

heading("Yearly sunspot numbers 1700-1988: xi autocorrelation")
sun_acf <- xi_acf(sunspot.year, max_lag = 15)
print(summary(sun_acf))
save_plot(sun_acf, "sunspot-xi-acf.png")

returns <- diff(log(EuStockMarkets))
DAX <- returns[, "DAX"]
FTSE <- returns[, "FTSE"]
heading("DAX and FTSE daily log returns: xi cross-correlation")
eu_ccf <- xi_ccf(DAX, FTSE, max_lag = 10)
print(summary(eu_ccf))
save_plot(eu_ccf, "dax-ftse-xi-ccf.png", height = 800)

heading("Four European indices: lagged xi matrix of the daily log returns")
eu_matrix <- xi_matrix(returns, max_lag = 3)
print(eu_matrix)
cat("\n")
print(summary(eu_matrix))
save_plot(eu_matrix, "eustocks-xi-matrix.png", width = 1000, height = 900)
