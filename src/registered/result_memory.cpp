#include "registered/result_memory.h"

#include <cstdio>
#include <string>

#include "core/arma.h"

namespace morva {

namespace {

std::string gigabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f Gb", bytes / 1073741824.0);
  return text;
}

}  // namespace

void check_result_memory(std::initializer_list<double> element_counts, host& rng) {
  double elements = 0.0;
  for (double count : element_counts) {
    if (count > static_cast<double>(ARMA_MAX_UWORD)) return;
    elements += count;
  }
  // Each result is computed in the core and copied once into the R value that is returned.
  const double bytes = 2.0 * sizeof(double) * elements;
  const double limit = rng.memory_limit();
  if (bytes > limit) {
    rng.stop("C++ Error: cannot allocate the results: they need " + gigabytes(bytes) +
             " of memory, more than the " + gigabytes(limit) + " this process can have.");
  }
}

}  // namespace morva
