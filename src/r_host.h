// R's side of the seam: draws come from R's uniform stream (whose state the RNGScope of each
// generated wrapper loads and stores back), failures become Rcpp exceptions that the wrappers turn
// into R conditions. Used on the R thread only.
#ifndef MORVA_R_HOST_H
#define MORVA_R_HOST_H

#include <RcppArmadillo.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/host.h"
#include "core/progress_throttle.h"

class r_host final : public morva::host {
 public:
  // R's thread alone, or a thread count already checked by the R code.
  r_host() = default;
  explicit r_host(unsigned threads) : threads_(threads) {}
  // The same, with progress: R_NilValue, or an R function of one argument, `amount`, that
  // report_progress calls (the caller keeps it protected while the host lives).
  r_host(unsigned threads, SEXP progress) : threads_(threads), progress_(progress) {}

  double runif(double lo, double hi) override { return R::runif(lo, hi); }
  double na_real() const override { return NA_REAL; }
  [[noreturn]] void stop(const std::string& message) const override { Rcpp::stop(message); }

  // R's own check, under unwind protection: R raises a pending interrupt or a time limit's
  // catchable error as R code would, Rcpp turns R's jump into a LongjumpException that unwinds the
  // core's frames (and the generated wrapper's RNGScope, which stores the draws back), and the
  // wrapper then lets R's jump go on. (Rcpp::checkUserInterrupt would look inside
  // R_ToplevelExec, which turns a time limit's error into an interrupt that try() cannot catch.)
  // The core calls this far more often than needed; a clock reading lets all but one call in a
  // period return at once.
  void check_interrupt() override {
    const std::int64_t now = milliseconds();
    if (now < next_look_) return;
    next_look_ = now + period_ms;
    Rcpp::unwindProtect([]() {
      R_CheckUserInterrupt();
      return R_NilValue;
    });
  }

  // Calls the progress function, on R's thread, with the units done since its last call: at most
  // every quarter of a second, and always for the report that finishes (done == total). An error
  // or interrupt in it unwinds the computation as one at a check does.
  void report_progress(unsigned long long done, unsigned long long total) override {
    if (Rf_isNull(progress_)) return;
    const unsigned long long units = progress_gate_.units_to_pass(done, total, milliseconds());
    if (units == 0) return;
    Rcpp::Shield<SEXP> amount(Rf_ScalarReal(static_cast<double>(units)));
    Rcpp::Shield<SEXP> call(Rf_lang2(progress_, amount));
    eval_keeping_stream(call);
  }

  unsigned threads() const override { return threads_; }

  // The physical memory, or less where the process's address space or data segment is limited.
  double memory_limit() const override {
    double limit = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
      rlimit bound;
      if (getrlimit(resource, &bound) == 0 && bound.rlim_cur != RLIM_INFINITY) {
        limit = std::min(limit, static_cast<double>(bound.rlim_cur));
      }
    }
    return limit;
  }

 private:
  static constexpr std::int64_t period_ms = 10;

  // Evaluates call in R's global environment between the computation's draws: R code finds the
  // stream where the computation stands, and whatever it draws (loading a package may) is given
  // back afterwards, also on the way out of an error, before the wrapper's RNGScope stores the
  // stream. Results do not depend on it. The caller protects the value.
  static SEXP eval_keeping_stream(SEXP call) {
    const SEXP seed_symbol = Rf_install(".Random.seed");
    Rcpp::Shield<SEXP> stream(Rcpp::unwindProtect([&]() {
      PutRNGstate();
      return Rf_duplicate(Rf_findVarInFrame(R_GlobalEnv, seed_symbol));
    }));
    // Kept alive until the stream has been given back, which allocates.
    Rcpp::RObject value;
    struct give_back {
      SEXP stream;
      SEXP symbol;
      ~give_back() {
        Rf_defineVar(symbol, stream, R_GlobalEnv);
        GetRNGstate();
      }
    } restore{stream, seed_symbol};
    value = Rcpp::unwindProtect([&]() { return Rf_eval(call, R_GlobalEnv); });
    return value;
  }

  // A coarse clock, of a few milliseconds' resolution, costs a fraction of a precise one, which
  // under virtualisation can take a hundred nanoseconds a reading.
  static std::int64_t milliseconds() {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#else
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
  }

  std::int64_t next_look_ = 0;
  unsigned threads_ = 1;
  SEXP progress_ = R_NilValue;
  morva::progress_throttle progress_gate_{250, milliseconds()};
};

#endif
