library(testthat)
library(morva)

test_check("morva")
