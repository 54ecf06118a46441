# Writes the figure that README.md shows, man/figures/README-lynx-xi-acf.png, from the README's
# example (same seed and call). Run from the package's root after installing morva:
#   Rscript tools/readme-figure.R
library(morva)

set.seed(2024)
a <- xi_acf(log(lynx), max_lag = 10, n_surr = 199)
dir.create(file.path("man", "figures"), recursive = TRUE, showWarnings = FALSE)
path <- file.path("man", "figures", "README-lynx-xi-acf.png")
grDevices::png(path, width = 900, height = 600, res = 110)
plot(a)
invisible(grDevices::dev.off())
cat("figure written to", path, "\n")
