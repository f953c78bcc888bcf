// compare in bounded memory: the pairs handed on in blocks in the table's
// order, each distinct exact p-value computed once and giving the bits of
// the p-value computed pair by pair, and the matrices computing only the
// metric asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/profile_engine.h"
#include "pdstats/csv.h"
#include "samples/named_inputs.h"
#include "statistics/compare.h"
#include "statistics/pair_metrics.h"
#include "statistics/profile_metrics.h"
#include "statistics/profile_set.h"
#include "statistics/two_sample.h"

namespace statistics {
namespace {

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

// Both results bit for bit, and so byte for byte in a table.
void expect_same_bits(const TwoSampleResult& a, const TwoSampleResult& b,
                      const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(a.n_a, b.n_a);
  EXPECT_EQ(a.n_b, b.n_b);
  for (auto [x, y] : {std::pair{a.ks, b.ks}, std::pair{a.kuiper, b.kuiper}}) {
    EXPECT_EQ(bits(x.statistic), bits(y.statistic));
    EXPECT_EQ(bits(x.p), bits(y.p));
    EXPECT_EQ(pdstats::csv_number(x.p), pdstats::csv_number(y.p));
    EXPECT_EQ(x.exact, y.exact);
  }
}

// Values of a few populations, rounded to whole numbers so that samples
// share values and ties.
std::vector<float> grains(std::size_t count, float centre, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> value(centre, 30);
  std::vector<float> v(count);
  for (float& x : v) x = std::round(value(rng));
  return v;
}

struct SamplePair {
  const char* name;
  std::vector<float> a, b;
};

// Sizes on each side of every limit of the exact p-values.
std::vector<SamplePair> sample_pairs() {
  return {
      {"same size, close", grains(300, 500, 1), grains(300, 505, 2)},
      {"same size, the same D again", grains(300, 500, 3), grains(300, 505, 4)},
      {"same size, apart", grains(300, 500, 5), grains(300, 650, 6)},
      {"ties within and across", {1, 1, 2, 2, 3}, {2, 2, 3, 3, 3, 4}},
      {"exact Kuiper, no common divisor", grains(99, 500, 7),
       grains(101, 520, 8)},
      {"Kuiper asymptotic past 10,000 pairs", grains(101, 500, 9),
       grains(100, 520, 10)},
      {"KS asymptotic past 10,000 values", grains(10001, 500, 11),
       grains(40, 510, 12)},
      {"a sample against itself", grains(50, 500, 13), grains(50, 500, 13)},
      {"one value", {7}, grains(20, 5, 14)},
      {"an empty sample", {}, grains(20, 500, 15)},
  };
}

TEST(PValueCache, GivesTheBitsOfEachPairComputedAlone) {
  const std::vector<SamplePair> pairs = sample_pairs();
  std::vector<TwoSampleCounts> counts;
  for (const SamplePair& p : pairs)
    counts.push_back(two_sample_counts(sorted_values(p.a), sorted_values(p.b)));
  // Added in two parts: the second finds some tails held already.
  ExactTails tails;
  tails.add({counts.begin(), counts.begin() + 2});
  tails.add(counts);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto a = sorted_values(pairs[i].a), b = sorted_values(pairs[i].b);
    expect_same_bits(tails.result(counts[i]), two_sample_tests(a, b),
                     pairs[i].name);
    TwoSampleResult statistics = two_sample_statistics(counts[i]);
    EXPECT_EQ(bits(statistics.ks.statistic),
              bits(two_sample_tests(a, b).ks.statistic));
  }
}

TEST(PValueCache, ComputesEachDistinctSizesAndStatisticOnce) {
  // 40 samples of 30 values of one population: 780 pairs, few distinct D.
  std::vector<std::vector<float>> samples;
  for (unsigned s = 0; s < 40; ++s)
    samples.push_back(sorted_values(grains(30, 500, s)));
  std::vector<TwoSampleCounts> counts;
  std::set<std::tuple<int64_t, int64_t, int64_t, bool>> distinct;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    for (std::size_t j = i + 1; j < samples.size(); ++j) {
      TwoSampleCounts c = two_sample_counts(samples[i], samples[j]);
      counts.push_back(c);
      distinct.insert({c.m, c.n, std::max(c.above, c.below), false});
      distinct.insert({c.m, c.n, c.above + c.below, true});
    }
  }
  ExactTails tails;
  tails.add(counts);
  tails.add(counts);
  EXPECT_EQ(tails.held(), distinct.size());
  EXPECT_LT(tails.held(), counts.size() / 4);
}

// `count` profiles on one small grid, each of its own sample (every third
// without one), taken as made of them.
struct ManyProfiles {
  ProfileSet set;
  ProfileSamples samples;
  explicit ManyProfiles(std::size_t count) {
    ProfileInputs in;
    const engine::Grid grid = engine::walk_grid(0, 100);
    for (std::size_t i = 0; i < count; ++i) {
      std::vector<float> value =
          grains(5 + i % 7, 30 + 40 * (i % 3) / 2.0f, static_cast<unsigned>(i));
      std::vector<float> error(value.size(), 3);
      char name[24];
      std::snprintf(name, sizeof name, "p%zu", i);
      in.profiles.push_back(samples::profile_as_written(
          engine::compute_profile(grid, value.data(), error.data(),
                                  value.size()),
          name, name));
      if (i % 3 == 2) {
        in.samples.emplace_back();
      } else {
        samples::NamedSample s{name, name, {}};
        s.pairs.value = value;
        s.pairs.error = error;
        in.samples.emplace_back(std::move(s));
      }
      in.made_of_sample.push_back(true);
    }
    set = profile_set_of(in);
    samples = samples_of(in, set);
  }
};

TEST(ComparePairs, HandsOnBlocksOfPairsInTheTablesOrder) {
  // 400 profiles: 79,800 pairs, more than two blocks.
  const ManyProfiles many(400);
  const ProfileSet& set = many.set;
  const ProfileMetrics all = profile_metrics(set);
  std::vector<std::vector<float>> sorted;
  for (const auto& pairs : many.samples.pairs)
    sorted.push_back(pairs ? sorted_values(pairs->value)
                           : std::vector<float>());

  std::size_t blocks = 0, largest = 0, a = 0, b = 1;
  std::vector<ComparePair> handed;
  bool with_tests = compare_pairs(
      set, many.samples, [&](const std::vector<ComparePair>& block) {
        ++blocks;
        largest = std::max(largest, block.size());
        handed.insert(handed.end(), block.begin(), block.end());
      });
  EXPECT_TRUE(with_tests);
  EXPECT_GT(blocks, 1u);
  EXPECT_LT(largest, handed.size() / 2);
  ASSERT_EQ(handed.size(), 400u * 399u / 2u);
  for (const ComparePair& p : handed) {
    // Every pair a < b once, a's pairs in the order of b.
    ASSERT_EQ(p.a, a);
    ASSERT_EQ(p.b, b);
    auto i = static_cast<Eigen::Index>(a), j = static_cast<Eigen::Index>(b);
    EXPECT_EQ(bits(p.similarity), bits(all.similarity(i, j)));
    EXPECT_EQ(bits(p.likeness), bits(all.likeness(i, j)));
    EXPECT_EQ(bits(p.r2), bits(all.r2(i, j)));
    ASSERT_EQ(p.tests.has_value(), a % 3 != 2 && b % 3 != 2);
    if (p.tests) {
      expect_same_bits(*p.tests, two_sample_tests(sorted[a], sorted[b]),
                       set.names[a] + " against " + set.names[b]);
    }
    if (++b == set.size()) b = ++a + 1;
  }
  // The whole result holds the same pairs.
  EXPECT_EQ(compare(set, many.samples, std::nullopt).pairs.size(),
            handed.size());
}

TEST(MetricMatrix, ComputesOnlyTheMetricAskedForWithTheSameBits) {
  const ManyProfiles many(40);
  // Every profile with its sample, for the tests' matrices.
  ProfileSamples all_samples = many.samples;
  for (std::size_t i = 2; i < 40; i += 3)
    all_samples.pairs[i] = all_samples.pairs[0];
  const ProfileMetrics all = profile_metrics(many.set);
  for (auto [metric, wanted] :
       {std::pair{Metric::Similarity, WantedMetrics{.similarity = true}},
        std::pair{Metric::Likeness, WantedMetrics{.likeness = true}},
        std::pair{Metric::R2, WantedMetrics{.r2 = true}}}) {
    SCOPED_TRACE(metric_name(metric));
    const ProfileMetrics only = profile_metrics(many.set, wanted);
    EXPECT_EQ(only.similarity.size() > 0, wanted.similarity);
    EXPECT_EQ(only.likeness.size() > 0, wanted.likeness);
    EXPECT_EQ(only.r2.size() > 0, wanted.r2);
    const Eigen::MatrixXd& full = metric == Metric::Similarity ? all.similarity
                                  : metric == Metric::Likeness ? all.likeness
                                                               : all.r2;
    const Eigen::MatrixXd m = metric_matrix(many.set, all_samples, metric);
    for (Eigen::Index i = 0; i < m.rows(); ++i)
      for (Eigen::Index j = 0; j < m.cols(); ++j)
        ASSERT_EQ(bits(m(i, j)), bits(full(i, j)));
  }
  for (Metric metric :
       {Metric::Ks, Metric::KsP, Metric::Kuiper, Metric::KuiperP}) {
    SCOPED_TRACE(metric_name(metric));
    const Eigen::MatrixXd m = metric_matrix(many.set, all_samples, metric);
    // Each pair i <= j in its order, the matrix symmetric.
    for (std::size_t i = 0; i < 40; ++i) {
      for (std::size_t j = i; j < 40; ++j) {
        TwoSampleResult r =
            two_sample_tests(sorted_values(all_samples.pairs[i]->value),
                             sorted_values(all_samples.pairs[j]->value));
        double want = metric == Metric::Ks       ? r.ks.statistic
                      : metric == Metric::KsP    ? r.ks.p
                      : metric == Metric::Kuiper ? r.kuiper.statistic
                                                 : r.kuiper.p;
        ASSERT_EQ(
            bits(m(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j))),
            bits(want));
      }
    }
  }
}

// Likeness by the plain sums it is defined by: each slice of 512 rows
// summed as one expression, the slices added in order.
double plain_likeness(const ProfileSet& set, std::size_t a, std::size_t b) {
  const auto rows = static_cast<Eigen::Index>(set.rows());
  Eigen::Map<const Eigen::VectorXd> width(set.row_width.data(), rows),
      f(set.profiles[a].density.data(), rows),
      g(set.profiles[b].density.data(), rows);
  const Eigen::VectorXd fa = f.cwiseProduct(width), gb = g.cwiseProduct(width);
  double sum = 0;
  for (Eigen::Index start = 0; start < rows; start += 512) {
    const Eigen::Index len = std::min<Eigen::Index>(512, rows - start);
    sum += (fa.segment(start, len) - gb.segment(start, len)).cwiseAbs().sum();
  }
  return 1 - 0.5 * sum;
}

TEST(ProfileMetrics, LikenessHasTheBitsOfThePlainSums) {
  // Grids whose last slice holds 1, 2, 3, 4, 5 or 7 rows, or is whole; 37
  // profiles, so that no tile's pairs come in whole fours.
  for (Eigen::Index rows : {1, 2, 3, 5, 7, 512, 515, 1028, 1031}) {
    SCOPED_TRACE(rows);
    std::mt19937 rng(static_cast<unsigned>(rows));
    std::uniform_real_distribution<double> density(0, 0.01);
    ProfileSet set;
    for (int p = 0; p < 37; ++p) {
      profiles::Profile profile;
      for (Eigen::Index r = 0; r < rows; ++r) {
        profile.x.push_back(static_cast<double>(r));
        profile.density.push_back(density(rng));
      }
      set.profiles.push_back(profile);
      set.names.emplace_back("s");
    }
    set.row_width.assign(static_cast<std::size_t>(rows), 0.75);
    const Eigen::MatrixXd likeness =
        profile_metrics(set, {.likeness = true}).likeness;
    for (std::size_t a = 0; a < 37; ++a) {
      for (std::size_t b = a + 1; b < 37; ++b) {
        ASSERT_EQ(bits(likeness(static_cast<Eigen::Index>(a),
                                static_cast<Eigen::Index>(b))),
                  bits(plain_likeness(set, a, b)))
            << a << " against " << b;
      }
    }
  }
}

}  // namespace
}  // namespace statistics
