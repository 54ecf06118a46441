// The memory a registered routine's results take, checked before anything is allocated or drawn:
// a result that cannot fit in the process's memory is refused in plain words instead of being
// allocated and filled until the system ends the process.
#ifndef MORVA_REGISTERED_RESULT_MEMORY_H
#define MORVA_REGISTERED_RESULT_MEMORY_H

#include <initializer_list>

#include "core/host.h"

namespace morva {

// Refuses, with a "C++ Error: cannot allocate ..." message, results of the given element counts
// (each one vector, matrix or cube) when they and their copies into R need more than
// rng.memory_limit(). Counts beyond the matrix library's element limit are left to its own size
// failure, which is the same on every machine.
void check_result_memory(std::initializer_list<double> element_counts, host& rng);

}  // namespace morva

#endif
