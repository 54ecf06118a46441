// How the xi statistics of the R face treat ties and how many neighbours they compare.
#ifndef MORVA_XI_XI_SETTINGS_H
#define MORVA_XI_XI_SETTINGS_H

namespace morva {

enum class tie_rule {
  // Ties in x keep their order of position; ties in y get random ranks, and the formula for data
  // without ties is applied as it is. The rule of xi_coefficient.
  position,
  // Chatterjee's own rule: ties in x are broken at random; y enters through r_i = #{j: y_j <= y_i}
  // and l_i = #{j: y_j >= y_i}, which need no draw. A constant y has no xi.
  chatterjee,
};

// The most neighbours the statistics of the R face compare: enough for any useful boosted xi,
// whose power falls off long before, and few enough that a walk's cost stays bounded.
constexpr unsigned most_neighbours = 1024;

struct xi_settings {
  tie_rule ties = tie_rule::chatterjee;
  // M: each point in x-order is compared with its M right nearest neighbours (Lin and Han's
  // boosted xi); 1 is Chatterjee's xi.
  unsigned neighbours = 1;
};

}  // namespace morva

#endif
