#include "stats/profile_metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace stats {

namespace {

using RowMatrix =
    Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

RowMatrix density_matrix(const ProfileSet& set) {
  RowMatrix d(static_cast<Eigen::Index>(set.size()),
              static_cast<Eigen::Index>(set.rows()));
  for (std::size_t i = 0; i < set.size(); ++i) {
    d.row(static_cast<Eigen::Index>(i)) = Eigen::Map<const Eigen::RowVectorXd>(
        set.profiles[i].density.data(), static_cast<Eigen::Index>(set.rows()));
  }
  return d;
}

// Each row's density times its width: the masses f.
RowMatrix mass_matrix(const RowMatrix& d, const ProfileSet& set) {
  Eigen::Map<const Eigen::RowVectorXd> width(
      set.row_width.data(), static_cast<Eigen::Index>(set.row_width.size()));
  return d.array().rowwise() * width.array();
}

// Sums of |f - g| over all pairs, the rows taken in slices that keep every
// profile's slice in cache while all pairs use it.
Eigen::MatrixXd absolute_differences(const RowMatrix& d) {
  constexpr Eigen::Index kSlice = 512;
  const Eigen::Index n = d.rows(), rows = d.cols();
  Eigen::MatrixXd sums = Eigen::MatrixXd::Zero(n, n);
  for (Eigen::Index start = 0; start < rows; start += kSlice) {
    Eigen::Index len = std::min(kSlice, rows - start);
    for (Eigen::Index i = 0; i < n; ++i) {
      auto a = d.row(i).segment(start, len);
      for (Eigen::Index j = i + 1; j < n; ++j) {
        sums(i, j) += (a - d.row(j).segment(start, len)).cwiseAbs().sum();
      }
    }
  }
  return sums.selfadjointView<Eigen::Upper>();
}

// a a^T, each pair's dot product computed once.
Eigen::MatrixXd gram(const RowMatrix& a) {
  Eigen::MatrixXd g = Eigen::MatrixXd::Zero(a.rows(), a.rows());
  g.selfadjointView<Eigen::Lower>().rankUpdate(a);
  return g.selfadjointView<Eigen::Lower>();
}

}  // namespace

ProfileMetrics profile_metrics(const ProfileSet& set) {
  const RowMatrix d = density_matrix(set);
  const RowMatrix f = mass_matrix(d, set);
  ProfileMetrics m;

  // Similarity: the square roots once per profile, then one product.
  RowMatrix roots = f.cwiseSqrt();
  m.similarity = gram(roots);

  m.likeness =
      Eigen::MatrixXd::Ones(d.rows(), d.rows()) - 0.5 * absolute_differences(f);

  // r: each profile's densities centred and scaled to unit length, then
  // one product.
  RowMatrix centred = d.colwise() - d.rowwise().mean();
  Eigen::VectorXd norms = centred.rowwise().norm();
  for (Eigen::Index i = 0; i < d.rows(); ++i) {
    double norm = norms(i);
    centred.row(i) *=
        norm > 0 ? 1.0 / norm : std::numeric_limits<double>::quiet_NaN();
  }
  Eigen::MatrixXd r = gram(centred);
  // Rounding may carry |r| a hair past 1.
  m.r2 = r.cwiseProduct(r).cwiseMin(1.0);
  // cwiseMin may turn NaN into 1: a constant column gives NaN again.
  for (Eigen::Index i = 0; i < d.rows(); ++i) {
    if (!(norms(i) > 0)) {
      m.r2.row(i).setConstant(std::numeric_limits<double>::quiet_NaN());
      m.r2.col(i).setConstant(std::numeric_limits<double>::quiet_NaN());
    }
  }
  return m;
}

}  // namespace stats
