// Long passes over a series in blocks, with a look for an interrupt between blocks, so that tens
// of millions of values can be stopped within milliseconds without a check per value.
#ifndef MORVA_CORE_BLOCKS_H
#define MORVA_CORE_BLOCKS_H

#include <algorithm>

#include "core/arma.h"
#include "core/host.h"

namespace morva {

// A millisecond or so of a simple pass over doubles.
constexpr arma::uword pass_block = arma::uword(1) << 18;

// body(begin, end) over consecutive blocks of 0..n-1, in order; between blocks
// interrupts->check_interrupt() when interrupts is set. A series of one block is never checked.
template <typename Body>
void in_blocks(arma::uword n, host* interrupts, Body body) {
  for (arma::uword begin = 0; begin < n; begin += pass_block) {
    if (begin > 0 && interrupts != nullptr) interrupts->check_interrupt();
    body(begin, std::min(n, begin + pass_block));
  }
}

}  // namespace morva

#endif
