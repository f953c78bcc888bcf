#include "statistics/scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kruskal_stress.h"

namespace statistics {
namespace {

// Points of a known map: a tilted, uneven grid.
Eigen::MatrixXd known_points() {
  Eigen::MatrixXd p(7, 2);
  p << 0, 0, 3, 1, 1, 4, 5, 5, -2, 3, 4, -3, -1, -2;
  return p;
}

Eigen::MatrixXd distances_of(const Eigen::MatrixXd& p) {
  Eigen::MatrixXd d(p.rows(), p.rows());
  for (Eigen::Index i = 0; i < p.rows(); ++i)
    for (Eigen::Index j = 0; j < p.rows(); ++j)
      d(i, j) = (p.row(i) - p.row(j)).norm();
  return d;
}

TEST(ClassicalScaling, RecoversAPlaneMapUpToRotation) {
  Eigen::MatrixXd d = distances_of(known_points());
  Scaling s = classical_scaling(d);
  EXPECT_LT(s.stress, 1e-12);
  EXPECT_LT((distances_of(s.points) - d).cwiseAbs().maxCoeff(), 1e-9);
  // Centred at the origin.
  EXPECT_LT(s.points.colwise().sum().norm(), 1e-9);
}

TEST(ClassicalScaling, ALineAndTwoPoints) {
  Eigen::MatrixXd line(4, 4);
  line << 0, 1, 2, 3, 1, 0, 1, 2, 2, 1, 0, 1, 3, 2, 1, 0;
  Scaling s = classical_scaling(line);
  EXPECT_LT((distances_of(s.points) - line).cwiseAbs().maxCoeff(), 1e-9);
  EXPECT_LT(s.points.col(1).cwiseAbs().maxCoeff(), 1e-7);  // no second axis

  Eigen::MatrixXd two(2, 2);
  two << 0, 0.5, 0.5, 0;
  EXPECT_NEAR(distances_of(classical_scaling(two).points)(0, 1), 0.5, 1e-12);
}

TEST(NonmetricScaling, RecoversTheMapFromTheOrderAlone) {
  Eigen::MatrixXd d = distances_of(known_points());
  // Squared and shifted: only the order of the dissimilarities is kept.
  Eigen::MatrixXd warped = (d.array().square() + 1).matrix();
  warped.diagonal().setZero();
  Scaling classical = classical_scaling(warped);
  Scaling s = nonmetric_scaling(warped);
  EXPECT_LT(s.stress, 0.01);
  EXPECT_LT(s.stress, classical.stress);
  // The distances are the known ones up to one scale factor.
  Eigen::MatrixXd got = distances_of(s.points);
  double scale = got.sum() / d.sum();
  EXPECT_LT((got / scale - d).cwiseAbs().maxCoeff(), 0.05 * d.maxCoeff());
  // And on the scale of the dissimilarities.
  EXPECT_NEAR(got.norm() / warped.norm(), 1, 0.02);
}

TEST(NonmetricScaling, ManyDimensionsNeitherCollapseNorFitWorse) {
  // Forty points in ten dimensions: no plane map fits them well.
  std::mt19937 bits(11);
  Eigen::MatrixXd p(40, 10);
  for (Eigen::Index i = 0; i < p.rows(); ++i)
    for (Eigen::Index k = 0; k < p.cols(); ++k) p(i, k) = bits() / 4294967296.0;
  Eigen::MatrixXd d = distances_of(p);
  Scaling classical = classical_scaling(d);
  Scaling s = nonmetric_scaling(d);
  EXPECT_GT(classical.stress, 0.1);
  EXPECT_LT(classical.stress, 1);
  EXPECT_LT(s.stress, classical.stress);
  EXPECT_NEAR(distances_of(s.points).norm() / d.norm(), 1, 0.5);
}

struct NoisyMap {
  int points, dimensions;
  double noise;     // each dissimilarity is the distance times 1 +- noise
  double rounding;  // to a multiple of this, for tied dissimilarities; or 0
  unsigned seed;
};

Eigen::MatrixXd noisy_dissimilarities(const NoisyMap& m) {
  std::mt19937 bits(m.seed);
  std::uniform_real_distribution<double> unit(0, 1), wobble(-1, 1);
  Eigen::MatrixXd p(m.points, m.dimensions);
  for (Eigen::Index i = 0; i < p.rows(); ++i)
    for (Eigen::Index k = 0; k < p.cols(); ++k) p(i, k) = unit(bits);
  Eigen::MatrixXd d = distances_of(p);
  for (Eigen::Index i = 0; i < d.rows(); ++i) {
    for (Eigen::Index j = i + 1; j < d.rows(); ++j) {
      double v = d(i, j) * (1 + m.noise * wobble(bits));
      if (m.rounding > 0)
        v = std::max(1.0, std::round(v / m.rounding)) * m.rounding;
      d(i, j) = d(j, i) = v;
    }
  }
  return d;
}

stats_test::Matrix rows_of(const Eigen::MatrixXd& m) {
  stats_test::Matrix rows(static_cast<std::size_t>(m.rows()));
  for (Eigen::Index i = 0; i < m.rows(); ++i)
    for (Eigen::Index j = 0; j < m.cols(); ++j)
      rows[static_cast<std::size_t>(i)].push_back(m(i, j));
  return rows;
}

TEST(Scaling, StressIsKruskalsStress1OfTheMap) {
  // Up to six points the order of the dissimilarities is met exactly
  // (non-metric stress about 0); the maps of eight points and more keep a
  // stress of 0.05 to 0.18, where a rescaled fit would be told apart.
  const NoisyMap maps[] = {{4, 2, 0.05, 0, 1}, {6, 2, 0.3, 0, 3},
                           {8, 3, 0.5, 0, 5},  {8, 3, 0.3, 0.1, 6},
                           {8, 7, 0.9, 0, 8},  {12, 6, 0.5, 0, 11}};
  for (const NoisyMap& m : maps) {
    SCOPED_TRACE(::testing::Message()
                 << m.points << " points, seed " << m.seed);
    Eigen::MatrixXd delta = noisy_dissimilarities(m);
    stats_test::Matrix dissimilarity = rows_of(delta);
    Scaling classical = classical_scaling(delta);
    Scaling nonmetric = nonmetric_scaling(delta);
    EXPECT_NEAR(
        classical.stress,
        stats_test::classical_stress(rows_of(classical.points), dissimilarity),
        1e-12);
    EXPECT_NEAR(
        nonmetric.stress,
        stats_test::nonmetric_stress(rows_of(nonmetric.points), dissimilarity),
        1e-12);
    EXPECT_LE(nonmetric.stress, classical.stress);
  }
}

}  // namespace
}  // namespace statistics
