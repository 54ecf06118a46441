# A short analysis on data that R ships.
library(morva)
set.seed(1)

xi <- function(x, y) .Call("_morva_xi_coefficient_export", x, y, PACKAGE = "morva")

cat("Old Faithful: does the waiting time determine the eruption length, or the reverse?\n")
cat(sprintf("  xi(waiting -> eruptions) = %.4f\n", xi(faithful$waiting, faithful$eruptions)))
cat(sprintf("  xi(eruptions -> waiting) = %.4f\n", xi(faithful$eruptions, faithful$waiting)))

lynx_log <- log(as.numeric(lynx))
n <- length(lynx_log)
cat("\nCanadian lynx trappings (log): xi of x[t + k] on x[t]\n")
for (k in 1:5) {
  cat(sprintf("  lag %d: %.4f\n", k, xi(lynx_log[1:(n - k)], lynx_log[(1 + k):n])))
}
