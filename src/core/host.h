// The seam between the computations and the process that runs them. Inside R it forwards to R's
// uniform random stream, R's missing value, R's error signalling and R's interrupts; the C++ tests
// fill it with scripted draws. Nothing in the core reaches R except through it.
#ifndef MORVA_CORE_HOST_H
#define MORVA_CORE_HOST_H

#include <limits>
#include <string>

namespace morva {

class host {
 public:
  virtual ~host() = default;

  // One value from the uniform stream, drawn as R's runif(1, lo, hi) draws it.
  virtual double runif(double lo, double hi) = 0;

  // The value a statistic takes when it is undefined (R's NA).
  virtual double na_real() const = 0;

  // Ends the computation with one of the system's own failures ("C++ Error: ..." texts).
  [[noreturn]] virtual void stop(const std::string& message) const = 0;

  // Lets the host end a long computation (R's interrupt or time limit) by throwing. The core calls
  // it between surrogates and within every loop whose round can take long, at points where all it
  // holds is owned by C++ objects that the unwinding releases; the host decides how often to look.
  virtual void check_interrupt() {}

  // How many threads a computation may run on, the calling one included. Only the calling thread
  // calls the host; the others work on what it has drawn for them.
  virtual unsigned threads() const { return 1; }

  // The most memory, in bytes, that the process can hold at once: results that need more are
  // refused before they are allocated, instead of being filled until the system runs out.
  virtual double memory_limit() const { return std::numeric_limits<double>::infinity(); }

  // Tells the host that `done` of `total` units of a long computation (surrogates, as a rule) are
  // finished. Called from the calling thread only, as often as is convenient; the host decides how
  // often to pass it on.
  virtual void report_progress(unsigned long long done, unsigned long long total) {
    static_cast<void>(done);
    static_cast<void>(total);
  }
};

}  // namespace morva

#endif
