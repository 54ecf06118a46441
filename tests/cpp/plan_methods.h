// The transform methods that a plan of length n can be asked for.
#ifndef MORVA_TESTS_PLAN_METHODS_H
#define MORVA_TESTS_PLAN_METHODS_H

#include <vector>

#include "surrogates/spectral_plan.h"

// Lists the transform methods that suit a length and turns a method into text: automatic, direct
// and chirp_z at every n, rader at an odd prime only.
inline std::vector<morva::spectral_plan::method> methods_for(arma::uword n) {
  using method = morva::spectral_plan::method;
  std::vector<method> methods = {method::automatic, method::direct, method::chirp_z};
  // A number equal to its largest prime factor is prime: 7 gets rader, while 9, with largest
  // factor 3, does not.
  if (n >= 3 && n % 2 == 1 && morva::largest_prime_factor(n) == n) methods.push_back(method::rader);
  return methods;
}

inline const char* method_name(morva::spectral_plan::method how) {
  using method = morva::spectral_plan::method;
  switch (how) {
    case method::automatic:
      return "automatic";
    case method::direct:
      return "direct";
    case method::chirp_z:
      return "chirp_z";
    case method::rader:
      return "rader";
    default:
      return "armadillo";
  }
}

#endif
