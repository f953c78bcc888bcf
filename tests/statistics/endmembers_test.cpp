// End-member modelling's known answers: the rank-1 residual of the
// singular values, three end members recovered exactly from sinks that
// hold them pure, and the breakpoint of the ranks at three.
#include "statistics/endmembers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "samples/named_inputs.h"

namespace statistics {
namespace {

using Eigen::MatrixXd;

// Three end members of mass 1 on 40 rows, overlapping but each alone on
// some rows (so that no other factorisation is exact), and 8 sinks: the
// three pure, then five mixtures (each column of Y sums to the sink's
// mass).
struct Mixed {
  MatrixXd a, y, x;
};

Mixed three_members() {
  Mixed m;
  m.a = MatrixXd::Zero(40, 3);
  for (int i = 0; i < 40; ++i) {
    m.a(i, 0) = i < 15 ? 1.0 + i % 4 : 0;
    m.a(i, 1) = i >= 10 && i < 30 ? 2.0 + (i * 7) % 5 : 0;
    m.a(i, 2) = i >= 25 ? 1.5 + (i * 3) % 7 : 0;
  }
  for (int j = 0; j < 3; ++j) m.a.col(j) /= m.a.col(j).sum();
  m.y = MatrixXd::Zero(3, 8);
  m.y.leftCols(3) = MatrixXd::Identity(3, 3);
  const double mix[5][3] = {{0.5, 0.3, 0.2},
                            {0.1, 0.1, 0.8},
                            {0.25, 0.5, 0.25},
                            {0.6, 0, 0.4},
                            {0.3, 0.6, 0.1}};
  for (int s = 0; s < 5; ++s)
    for (int j = 0; j < 3; ++j) m.y(j, 3 + s) = mix[s][j];
  m.x = m.a * m.y;
  return m;
}

TEST(Endmembers, RankOneResidualIsTheRestOfTheSingularValues) {
  MatrixXd x(6, 5);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 5; ++j) x(i, j) = 1 + ((i * 5 + j * 3) % 7) * 0.5;
  Eigen::JacobiSVD<MatrixXd> svd(x);
  double rest = svd.singularValues().tail(4).squaredNorm();
  Factorisation f = factorise(x, 1, 1, 1);
  EXPECT_NEAR(f.residual, std::sqrt(rest), 1e-9 * x.norm());
}

TEST(Endmembers, ThreeMembersComeBackExactly) {
  Mixed m = three_members();
  Factorisation f = factorise(m.x, 3, 1, 1);
  EXPECT_LT(f.residual, 1e-10 * m.x.norm());
  // Each found end member is one of the three, and each sink's amounts
  // theirs, in some order.
  for (int j = 0; j < 3; ++j) {
    int which = 0;
    (m.a.transpose() * f.a.col(j)).maxCoeff(&which);
    EXPECT_LT((f.a.col(j) - m.a.col(which)).cwiseAbs().maxCoeff(), 1e-9);
    EXPECT_LT((f.y.row(j) - m.y.row(which)).cwiseAbs().maxCoeff(), 1e-9);
  }
}

TEST(Endmembers, TheBreakpointOfRanksOneToSixIsThree) {
  Mixed m = three_members();
  EndmemberRequest r;
  for (int s = 0; s < 8; ++s) {
    std::string text;
    for (int i = 0; i < 40; ++i) {
      char row[80];
      std::snprintf(row, sizeof row, "%d %.17g 0\n", i, m.x(i, s));
      text += row;
    }
    char name[8];
    std::snprintf(name, sizeof name, "S%d", s);
    r.sinks.push_back(samples::named_profile_of_text(text, name, name));
  }
  r.options.first_rank = 1;
  r.options.last_rank = 6;
  EndmemberResult out = endmembers(r);
  ASSERT_EQ(out.ranks.size(), 6u);
  std::size_t marked = 0;
  for (const EndmemberRank& k : out.ranks)
    if (k.breakpoint) marked = k.rank;
  EXPECT_EQ(marked, 3u);
  EXPECT_LT(out.ranks[2].residual, 1e-10 * m.x.norm());
  EXPECT_NEAR(out.ranks[2].r2_min, 1, 1e-9);
  // 8 sinks for rank 6 (fewer than 18), and no sample to count grains of.
  EXPECT_EQ(out.notes.size(), 9u);
}

}  // namespace
}  // namespace statistics
