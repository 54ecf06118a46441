// The columns of a multivariate series as the lagged statistics read them: for each family (the
// values, and their magnitudes), each column's values and stable order.
#ifndef MORVA_ANALYSES_RANKED_SERIES_H
#define MORVA_ANALYSES_RANKED_SERIES_H

#include <vector>

#include "core/arma.h"
#include "core/host.h"
#include "core/stable_order.h"

namespace morva {

// The families of statistics, in the order an analysis computes them, and their names as the R
// code gives them.
enum class family { values = 0, magnitudes = 1 };
constexpr arma::uword family_count = 2;
constexpr const char* family_names[family_count] = {"values", "magnitudes"};

class ranked_series {
 public:
  // Orders every column of S (n x k, no NaN unless gaps), and, when magnitudes is true, computes
  // and orders every column's magnitude keys. earlier, when given, holds for each column a
  // permutation to start its order from (the order its values were last assigned in); S must
  // outlive the next prepare. With gaps a column may have missing values (NaN): its order holds
  // its present positions by ascending value, then the missing ones in position order, and its
  // magnitudes are those of its present values (their ranks and middle), NaN where it is missing.
  void prepare(const arma::mat& S, bool magnitudes, host& rng,
               const std::vector<const std::vector<arma::uword>*>* earlier = nullptr,
               bool gaps = false);

  const double* values(family f, arma::uword j) const {
    return f == family::values ? series_->colptr(j) : keys_.colptr(j);
  }
  const arma::uword* order(family f, arma::uword j) const {
    return f == family::values ? value_orders_.colptr(j) : key_orders_.colptr(j);
  }
  arma::uword length() const { return series_->n_rows; }
  arma::uword columns() const { return series_->n_cols; }
  // How many of column j's values are present (the length unless it has gaps).
  arma::uword present(arma::uword j) const { return present_[j]; }
  bool any_gaps() const { return any_gaps_; }

  // Whether any column holds two equal (present) values. Only then can a statistic of these
  // columns draw (their magnitudes tie only where their values do).
  bool any_ties() const { return any_ties_; }

  // Orders with `scratch` from now on, not with buffers of its own: a thread that also orders
  // something else between two prepares (a surrogate's remap) keeps one set of buffers for both.
  // scratch must outlive this object's use.
  void share_scratch(order_scratch* scratch) { shared_scratch_ = scratch; }

 private:
  order_scratch& scratch() { return shared_scratch_ ? *shared_scratch_ : own_scratch_; }
  bool order_gapped_column(arma::uword j, bool magnitudes, const std::vector<arma::uword>* earlier);
  void scatter_order(const arma::uword* compact_order, arma::uword* order) const;

  const arma::mat* series_ = nullptr;
  arma::umat value_orders_;
  arma::mat keys_;
  arma::umat key_orders_;
  bool any_ties_ = false;
  bool any_gaps_ = false;
  std::vector<arma::uword> present_;
  order_scratch own_scratch_;
  order_scratch* shared_scratch_ = nullptr;
  // A gapped column's present values, their positions, and its missing positions.
  std::vector<double> compact_;
  std::vector<double> compact_keys_;
  std::vector<arma::uword> positions_;
  std::vector<arma::uword> missing_;
  std::vector<arma::uword> compact_index_;
  std::vector<arma::uword> compact_earlier_;
  std::vector<arma::uword> compact_order_;
};

}  // namespace morva

#endif
