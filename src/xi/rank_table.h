// xi of one lead segment against many later segments at once, for series without ties.
//
// The later segments' ranks sit in a table with a row per position: row p holds the rank of
// position p in every later segment. One walk along the lead's order then reads one row a step and
// adds up the jumps of every column together, instead of one walk per column.
#ifndef MORVA_XI_RANK_TABLE_H
#define MORVA_XI_RANK_TABLE_H

#include <cstdint>
#include <vector>

#include "core/arma.h"
#include "core/constants.h"

namespace morva {

class rank_table {
 public:
  // The longest segments the table takes: every jump sum is exact in 64-bit integers.
  static constexpr arma::uword max_length = exact_sum_length;

  // Makes room for `columns` later segments of m values each, 2 <= m < max_length; any other m
  // fails with unrankable_segment (core/failures.h).
  void reset(arma::uword m, arma::uword columns);

  // Column c: the ranks 1..m of follow[lag .. n-1] (m = n - lag), from the stable order of a
  // follow series (n values) that has no ties, so that no draw is needed.
  void rank_tie_free(arma::uword c, const arma::uword* follow_order, arma::uword n,
                     arma::uword lag);

  // xi of lead[0 .. m-1], entering through the stable order of the whole lead (n values), against
  // every column: xi[c] for column c.
  void xi_of_lead(const arma::uword* lead_order, arma::uword n, double* xi);

  // The boosted xi at several neighbour counts at once (ascending, at most max_scales of them, the
  // largest at most max_neighbours, on segments shorter than neighbour_max_length, where every sum
  // stays exact): xi[s * columns + c] is what lag_pair_statistic gives column c's pair without ties
  // at neighbours = scales[s]. One walk serves every count.
  static constexpr arma::uword max_neighbours = 64;
  static constexpr arma::uword max_scales = 8;
  static constexpr arma::uword neighbour_max_length = arma::uword(1) << 22;
  void xi_of_lead(const arma::uword* lead_order, arma::uword n,
                  const std::vector<arma::uword>& scales, double* xi);

 private:
  arma::uword m_ = 0;
  arma::uword columns_ = 0;
  arma::uword width_ = 0;  // columns_ rounded up to whole groups of columns
  std::vector<std::int32_t> ranks_;
  std::vector<std::uint64_t> sums_;
  std::vector<arma::uword> used_;
};

}  // namespace morva

#endif
