#ifndef MORVA_XI_XI_COEFFICIENT_H
#define MORVA_XI_XI_COEFFICIENT_H

#include "core/arma.h"
#include "core/host.h"

namespace morva {

// Chatterjee's xi of y on x: x supplies the order (ties kept in position order), y the ranks
// (ties broken at random from rng). NA for fewer than two values, without drawing; y of another
// length is refused before any draw.
double xi_coefficient(arma::vec x, arma::vec y, host& rng);

}  // namespace morva

#endif
