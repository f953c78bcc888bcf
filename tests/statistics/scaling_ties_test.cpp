// Non-metric scaling of dissimilarities with long runs of ties: the map
// keeps the bits it has always had, whether a step puts a run in order by
// insertion or by a full stable sort.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "statistics/scaling.h"

namespace statistics {
namespace {

TEST(NonmetricScaling, LongRunsOfTiesGiveTheSameMapBitForBit) {
  // 150 points in five dimensions, their distances rounded to 0.05: about
  // 40 distinct values among 11,175 pairs, runs of hundreds. The first
  // steps find the runs far from the order of their distances (a full
  // sort), the later ones nearly in it (insertion).
  const int n = 150;
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> unit(0, 1);
  Eigen::MatrixXd p(n, 5);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 5; ++k) p(i, k) = unit(rng);
  Eigen::MatrixXd d(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      d(i, j) = std::round((p.row(i) - p.row(j)).norm() * 20) / 20;
  const Scaling s = nonmetric_scaling(d);
  // The bits each run sorted whole at every step gives.
  EXPECT_EQ(std::bit_cast<uint64_t>(s.stress), 0x3fd030f68c884617u);
  EXPECT_EQ(std::bit_cast<uint64_t>(s.points(0, 0)), 0xbfe6aa7dea938504u);
  EXPECT_EQ(std::bit_cast<uint64_t>(s.points(n - 1, 1)), 0xbfd3e70bc5e53c99u);
}

}  // namespace
}  // namespace statistics
