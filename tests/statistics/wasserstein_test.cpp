// The Wasserstein distances of two samples: known answers, a brute force
// over the quantile functions, and their places in compare's pairs, its
// matrices and the map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "engine/profile_engine.h"
#include "samples/named_inputs.h"
#include "scratch_folder.h"
#include "statistics/compare.h"
#include "statistics/map.h"
#include "statistics/metric.h"
#include "statistics/two_sample.h"
#include "suite/error.h"

namespace statistics {
namespace {

TEST(Wasserstein, KnownAnswers) {
  struct Case {
    std::vector<float> a, b;
    double w1, w2;
  };
  // {1, 2} against {1, 2, 3, 4}: the quantile functions differ by 0, 1, 1
  // and 2 on quarters of [0, 1]. A sample shifted by c is c from itself.
  const Case cases[] = {
      {{0}, {1}, 1, 1},
      {{1, 2}, {1, 2, 3, 4}, 1, std::sqrt(1.5)},
      {{1, 3, 7, 20}, {3.5f, 5.5f, 9.5f, 22.5f}, 2.5, 2.5},
      {{5, 5, 5}, {5, 5}, 0, 0},
      {{0, 10}, {4}, 5, std::sqrt(26.0)},
  };
  for (const Case& c : cases) {
    for (bool swap : {false, true}) {
      const Wasserstein w =
          swap ? wasserstein(c.b, c.a) : wasserstein(c.a, c.b);
      EXPECT_DOUBLE_EQ(w.w1, c.w1) << c.a.size() << " " << swap;
      EXPECT_DOUBLE_EQ(w.w2, c.w2) << c.a.size() << " " << swap;
    }
  }
  const Wasserstein empty = wasserstein({}, {1, 2});
  EXPECT_TRUE(std::isnan(empty.w1));
  EXPECT_TRUE(std::isnan(empty.w2));
}

// F^-1(u) of a sorted sample of m values is its value ceil(u m) - 1: at
// the middles of the m n equal pieces of [0, 1] both quantile functions
// are constant, so their mean is the integral.
Wasserstein brute_force(const std::vector<float>& a,
                        const std::vector<float>& b) {
  const std::size_t m = a.size(), n = b.size();
  double s1 = 0, s2 = 0;
  for (std::size_t k = 0; k < m * n; ++k) {
    const double u =
        (static_cast<double>(k) + 0.5) / static_cast<double>(m * n);
    const double d =
        std::abs(static_cast<double>(
                     a[static_cast<std::size_t>(u * static_cast<double>(m))]) -
                 static_cast<double>(
                     b[static_cast<std::size_t>(u * static_cast<double>(n))]));
    s1 += d;
    s2 += d * d;
  }
  const auto mn = static_cast<double>(m * n);
  return {s1 / mn, std::sqrt(s2 / mn)};
}

TEST(Wasserstein, IsTheIntegralOfTheQuantileFunctions) {
  // Sizes with and without common factors, ties within and across the
  // samples, overlapping and disjoint ranges.
  unsigned state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<float>((state >> 16) % 50);
  };
  for (std::size_t m : {1u, 3u, 6u, 7u, 12u}) {
    for (std::size_t n : {1u, 2u, 4u, 9u, 12u, 25u}) {
      std::vector<float> a(m), b(n);
      for (float& v : a) v = next();
      for (float& v : b) v = next() + (n == 9 ? 100.0f : 0.0f);
      a = sorted_values(a);
      b = sorted_values(b);
      const Wasserstein want = brute_force(a, b), got = wasserstein(a, b);
      EXPECT_NEAR(got.w1, want.w1, 1e-12 * want.w1) << m << " " << n;
      EXPECT_NEAR(got.w2, want.w2, 1e-12 * want.w2) << m << " " << n;
      EXPECT_LE(got.w1, got.w2 * (1 + 1e-15)) << m << " " << n;
    }
  }
}

struct Pairs {
  std::vector<float> value, error;
};

// Three samples in memory, each beside its profile, the last without its
// sample when `last_without`.
ProfileInputs three_profiles(bool last_without) {
  const std::vector<Pairs> pairs{{{20, 22, 21, 60}, {1, 1.5f, 2, 2}},
                                 {{21, 23, 62, 63, 64}, {2, 1, 1, 2, 1.5f}},
                                 {{40, 41, 42}, {1, 2, 1.5f}}};
  ProfileInputs in;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const Pairs& p = pairs[i];
    const std::string name(1, static_cast<char>('A' + i));
    in.profiles.push_back(samples::profile_as_written(
        engine::compute_profile(engine::walk_grid(0, 100), p.value.data(),
                                p.error.data(), p.value.size()),
        name, "the profile " + name));
    if (last_without && i + 1 == pairs.size()) {
      in.samples.emplace_back(std::nullopt);
    } else {
      samples::NamedSample s{name, "the sample " + name, {}};
      s.pairs.value = p.value;
      s.pairs.error = p.error;
      in.samples.emplace_back(std::move(s));
    }
  }
  return in;
}

TEST(Wasserstein, ComparePairsAndMatrices) {
  const CompareResult pairs =
      compare(CompareRequest{three_profiles(true), std::nullopt});
  ASSERT_EQ(pairs.pairs.size(), 3u);
  // A with B: both samples there; the pairs with C have none.
  ASSERT_TRUE(pairs.pairs[0].wasserstein);
  const Wasserstein want = wasserstein({20, 21, 22, 60}, {21, 23, 62, 63, 64});
  EXPECT_EQ(pairs.pairs[0].wasserstein->w1, want.w1);
  EXPECT_EQ(pairs.pairs[0].wasserstein->w2, want.w2);
  EXPECT_FALSE(pairs.pairs[1].wasserstein);
  EXPECT_FALSE(pairs.pairs[2].wasserstein);

  const CompareResult all =
      compare(CompareRequest{three_profiles(false), std::nullopt});
  for (Metric metric : {Metric::W1, Metric::W2}) {
    CompareRequest request{three_profiles(false), metric};
    const CompareResult m = compare(std::move(request));
    for (const ComparePair& p : all.pairs) {
      const double v =
          metric == Metric::W1 ? p.wasserstein->w1 : p.wasserstein->w2;
      const auto a = static_cast<Eigen::Index>(p.a),
                 b = static_cast<Eigen::Index>(p.b);
      EXPECT_EQ(m.matrix(a, b), v);
      EXPECT_EQ(m.matrix(b, a), v);
    }
    EXPECT_EQ(m.matrix.diagonal().maxCoeff(), 0);
  }
  // A sample metric's matrix needs every sample.
  CompareRequest missing{three_profiles(true), Metric::W2};
  EXPECT_THROW(compare(std::move(missing)), suite::Error);
}

TEST(Wasserstein, TheMapTakesW2AsItIs) {
  EXPECT_EQ(parse_metric("--metric", "w2", true), Metric::W2);
  EXPECT_EQ(parse_metric("--matrix", "w1", false), Metric::W1);
  try {
    parse_metric("--metric", "w1", true);
    FAIL() << "w1 taken for a map";
  } catch (const suite::Error& e) {
    EXPECT_STREQ(e.what(),
                 "--metric needs one of likeness, similarity, r2, ks, w2, "
                 "not \"w1\"");
  }
  MapRequest request{three_profiles(false)};
  request.metric = Metric::W2;
  const MapResult r = map(std::move(request));
  // Three points are placed at their distances exactly.
  CompareRequest w2{three_profiles(false), Metric::W2};
  const Eigen::MatrixXd d = compare(std::move(w2)).matrix;
  for (auto [i, j] : {std::pair{0, 1}, {0, 2}, {1, 2}}) {
    const MapPoint &p = r.points[static_cast<std::size_t>(i)],
                   &q = r.points[static_cast<std::size_t>(j)];
    EXPECT_NEAR(std::hypot(p.x - q.x, p.y - q.y), d(i, j), 1e-9 * d(i, j));
  }
  EXPECT_NE(r.svg.find("scaling of W2"), std::string::npos);
  MapRequest without{three_profiles(true)};
  without.metric = Metric::W2;
  EXPECT_THROW(map(std::move(without)), suite::Error);
}

// pdstats itself: the samples beside the profiles pdprofile writes are
// read for w2 as for ks, the matrix and the map agree, and without
// samples w2 is refused.
TEST(Wasserstein, PdstatsReadsTheSamplesForW2) {
  test_support::ScratchFolder folder;
  folder.write("run1", "10.0 2.0\n12.5 1.5\n");
  folder.write("run2", "6.0 1.0\n9.5 0.8\n");
  folder.write("run3", "8.0 1.0\n11.0 1.2\n14.0 0.9\n10.5 2.0\n");
  test_support::ChildSetup profile;
  profile.argv = {PDPROFILE_EXE};
  profile.folder = folder.path();
  profile.input = "run1\n0\n20\nrun2\n0\n20\nrun3\n0\n20\nstop\n";
  ASSERT_EQ(test_support::run_program(profile).status, 0);
  auto pdstats = [&](std::vector<std::string> args) {
    args.insert(args.begin(), PDSTATS_EXE);
    return test_support::run_program(args, folder.path());
  };
  const std::vector<std::string> files{"run1.prob", "run2.prob", "run3.prob"};
  std::vector<std::string> args{"compare", "--matrix", "w2"};
  args.insert(args.end(), files.begin(), files.end());
  test_support::RunResult r = pdstats(args);
  ASSERT_EQ(r.status, 0) << r.err;
  // {10, 12.5} and {6, 9.5}: 4 and 3 apart on halves, W2 = sqrt(12.5).
  EXPECT_EQ(r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1)),
            ",run1,run2,run3\nrun1,0,3.5355339059327378,1.479019945774904");
  args = {"map", "--metric", "w2", "-o", "map.svg", "--csv", "map.csv"};
  args.insert(args.end(), files.begin(), files.end());
  r = pdstats(args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream csv(folder.read("map.csv"));
  std::string line;
  std::getline(csv, line);
  std::vector<std::pair<double, double>> xy;
  while (std::getline(csv, line)) {
    const char* at = line.c_str() + line.find(',') + 1;
    char* end = nullptr;
    const double x = std::strtod(at, &end);
    xy.emplace_back(x, std::strtod(end + 1, nullptr));
  }
  ASSERT_EQ(xy.size(), 3u);
  EXPECT_NEAR(
      std::hypot(xy[0].first - xy[1].first, xy[0].second - xy[1].second),
      std::sqrt(12.5), 1e-9);
  args.push_back("--no-samples");
  r = pdstats(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("pdstats: w2 needs the sample of every profile", 0), 0u)
      << r.err;
}

}  // namespace
}  // namespace statistics
