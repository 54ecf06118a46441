// R's side of the seam: draws come from R's uniform stream (whose state the RNGScope of each
// generated wrapper loads and stores back), failures become Rcpp exceptions that the wrappers turn
// into R conditions. Used on the R thread only.
#ifndef MORVA_R_HOST_H
#define MORVA_R_HOST_H

#include <RcppArmadillo.h>

#include <string>

#include "core/host.h"

class r_host final : public morva::host {
 public:
  double runif(double lo, double hi) override { return R::runif(lo, hi); }
  double na_real() const override { return NA_REAL; }
  [[noreturn]] void stop(const std::string& message) const override { Rcpp::stop(message); }
};

#endif
