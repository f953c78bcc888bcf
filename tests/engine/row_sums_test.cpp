// The vector path gives the bits of the scalar path, which calls the
// platform's expf itself; the sweep of the exponential replica over every input
// is in exp_replica_exhaustive_test.cpp.
#include "row_sums.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "exp_replica.h"
#include "kernel.h"
#include "kernel_plan.h"
#include "kernels_avx2.h"
#include "kernels_scalar.h"
#include "profile_engine.h"
#include "sample_pairs.h"

namespace {

using engine::KernelPath;

bool vector_path_available() {
  return engine::chosen_kernel_path() != KernelPath::Scalar;
}

using test_pairs::bits_of;
using test_pairs::Pairs;
using test_pairs::walk;

// Random pairs near the grid, errors of a fraction of the range, with the
// pairs that take the special paths mixed in.
Pairs random_pairs(std::mt19937& rng, size_t n, float lo, float hi,
                   bool specials) {
  std::uniform_real_distribution<float> value(lo, hi);
  std::uniform_real_distribution<float> error(0.001f * (hi - lo),
                                              0.05f * (hi - lo));
  std::uniform_int_distribution<int> pick(0, 40);
  Pairs p;
  for (size_t j = 0; j < n; ++j) {
    float m = value(rng);
    float s = error(rng);
    if (specials) test_pairs::make_special(pick(rng), hi - lo, m, s);
    p.add(m, s);
  }
  return p;
}

TEST(RowSums, VectorPathGivesTheBitsOfTheScalarPath) {
  if (!vector_path_available())
    GTEST_SKIP() << "no vector path on this machine";
  struct Case {
    const char* name;
    float xmin, xmax;
    size_t pairs;
    bool specials;
  };
  const Case cases[] = {
      {"plain sample", 0.0f, 20.0f, 300, false},
      {"special values", 0.0f, 20.0f, 300, true},
      {"2049 rows", 0.1f, 0.7f, 200, true},
      {"wide range", -1000.0f, 4000.0f, 100, true},
      {"subnormal scale", 0.0f, 1e-38f, 50, false},
  };
  std::mt19937 rng(2024);
  for (const Case& c : cases) {
    std::vector<float> x = walk(c.xmin, c.xmax);
    if (std::string(c.name) == "2049 rows") {
      ASSERT_EQ(x.size(), 2049u);
    }
    Pairs p = random_pairs(rng, c.pairs, c.xmin, c.xmax, c.specials);
    std::vector<float> scalar(x.size());
    engine::row_sums_scalar(x.data(), scalar.data(), x.size(), p.view());
    std::vector<float> vector;
    engine::compute_row_sums(x, vector, p.view(), engine::kernel_plan());
    EXPECT_EQ(bits_of(vector), bits_of(scalar)) << c.name;
  }
}

TEST(RowSums, ThreadedSumsOfALargeSampleMatchTheScalarPath) {
  std::mt19937 rng(99);
  Pairs p = random_pairs(rng, 20000, 0.0f, 500.0f, false);
  std::vector<float> x = walk(0.0f, 500.0f);
  x.resize(600);  // enough rows for several threads, few enough to be quick
  std::vector<float> scalar(x.size());
  engine::row_sums_scalar(x.data(), scalar.data(), x.size(), p.view());
  std::vector<float> chosen;
  engine::compute_row_sums(x, chosen, p.view(), engine::kernel_plan());
  EXPECT_EQ(bits_of(chosen), bits_of(scalar));
  std::vector<float> threaded_scalar;
  engine::compute_row_sums(x, threaded_scalar, p.view(), engine::scalar_plan());
  EXPECT_EQ(bits_of(threaded_scalar), bits_of(scalar));
}

TEST(Kernel, KnownValuesAndNaNSigns) {
  struct Case {
    float x, mu, sigma;
    uint32_t bits;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 1.0f, std::bit_cast<uint32_t>(1.0f / 2.5066283f)},
      {5.0f, 5.0f, 0.0f, 0x7FC00000u},  // 0/0 in the exponent, sign flipped
      {4.0f, 5.0f, 0.0f, 0xFFC00000u},  // 0/0 after the exponential
      {0.0f, 0.0f, -1.0f, std::bit_cast<uint32_t>(-1.0f / 2.5066283f)},
      {100.0f, 0.0f, 1.0f, 0x00000000u},
      {100.0f, 0.0f, -1.0f, 0x80000000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::bit_cast<uint32_t>(engine::gdist(c.x, c.mu, c.sigma)),
              c.bits)
        << c.x << " " << c.mu << " " << c.sigma;
  }
  // With two NaN operands the left one wins, whatever order the compiler picks.
  float negative_nan = -NAN;
  float positive_nan = NAN;
  EXPECT_EQ(
      std::bit_cast<uint32_t>(engine::add_left(negative_nan, positive_nan)),
      std::bit_cast<uint32_t>(negative_nan));
  EXPECT_EQ(
      std::bit_cast<uint32_t>(engine::add_left(positive_nan, negative_nan)),
      std::bit_cast<uint32_t>(positive_nan));
}

TEST(ExpReplica, ScalarReplicasTellTheTwoBuildsApart) {
  for (float x : engine::exp_replica::kTellingInputs) {
    EXPECT_NE(
        std::bit_cast<uint32_t>(engine::exp_replica::expf_replica<true>(x)),
        std::bit_cast<uint32_t>(engine::exp_replica::expf_replica<false>(x)))
        << x;
  }
}

}  // namespace

namespace {

// Sums taken on batch by batch while pairs arrive equal the sums over the
// whole sample at once, whatever the pieces the pairs come in.
TEST(ProfileSums, BatchesGiveTheSumsOfTheWholeSample) {
  std::mt19937 rng(77);
  size_t count = 3 * engine::ProfileSums::kBatchPairs + 1234;
  std::vector<float> x = walk(0.0f, 20.0f);
  x.resize(64);
  // Without special values too: a NaN term would hide a later wrong one.
  for (bool specials : {false, true}) {
    Pairs p = random_pairs(rng, count, 0.0f, 20.0f, specials);
    std::vector<float> whole(x.size(), 0.0f);
    engine::row_sums_scalar(x.data(), whole.data(), x.size(), p.view());
    engine::ProfileSums sums(x);
    size_t given = 0;
    for (size_t piece : {size_t{1}, size_t{70000}, size_t{5}, size_t{100000}}) {
      sums.add_pairs(p.mu.data() + given, p.sigma.data() + given, piece);
      given += piece;
    }
    sums.add_pairs(p.mu.data() + given, p.sigma.data() + given, count - given);
    EXPECT_EQ(bits_of(sums.finish()), bits_of(whole))
        << (specials ? "specials" : "plain");
  }
}

TEST(ProfileSums, ASmallSampleIsSummedAtTheEnd) {
  std::vector<float> x = {0.0f, 1.0f};
  engine::ProfileSums sums(x, engine::scalar_plan());
  float value[2] = {0.0f, 1.0f};
  float error[2] = {1.0f, 1.0f};
  sums.add_pairs(value, error, 2);
  std::vector<float> got = sums.finish();
  EXPECT_EQ(got[0],
            engine::gdist(0.0f, 0.0f, 1.0f) + engine::gdist(0.0f, 1.0f, 1.0f));
  EXPECT_EQ(got[1],
            engine::gdist(1.0f, 0.0f, 1.0f) + engine::gdist(1.0f, 1.0f, 1.0f));
}

}  // namespace
