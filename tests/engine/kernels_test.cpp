// Every kernel this machine runs gives the bits of the scalar kernel: on
// the samples of the other row-sum tests, on errors whose reciprocal is not
// exact where the quotient is a subnormal midpoint, on NaN operands, in the
// band where e, r or the term is subnormal, and where terms are left out as
// negligible against the running sums; and the kernels of both builds of
// the exponential, each against its replica.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exp_replica.h"
#include "kernel.h"
#include "kernel_plan.h"
#include "kernels_avx2.h"
#include "kernels_avx512.h"
#include "kernels_scalar.h"
#include "pair_windows.h"
#include "reciprocal_division.h"
#include "row_blocks.h"
#include "sample_pairs.h"
#include "vector_kinds.h"

namespace {

using test_pairs::bits_of;
using test_pairs::Pairs;

struct Kernel {
  std::string name;
  engine::RowSumsFn fn;
  bool windowed;
};

// The vector kernels of one kind, both kinds of each plan of it.
std::vector<Kernel> vector_kernels(engine::KernelKind kind) {
  std::vector<Kernel> kernels;
  for (const engine::KernelPlan& plan : engine::plans_this_machine_runs()) {
    if (plan.kind != kind) continue;
    kernels.push_back(
        {std::string(plan.name) + ", any pair", plan.any_pair, false});
    kernels.push_back(
        {std::string(plan.name) + ", windowed", plan.windowed, true});
  }
  return kernels;
}

// The running sums after pairs p on rows x from start, on fn and on the
// scalar kernel.
struct Outcome {
  std::vector<uint32_t> got, want;
};
Outcome sums_of(engine::RowSumsFn fn, const std::vector<float>& x,
                const Pairs& p, const std::vector<float>& start) {
  std::vector<float> got(start);
  fn(x.data(), got.data(), x.size(), p.view());
  std::vector<float> want(start);
  engine::row_sums_scalar(x.data(), want.data(), x.size(), p.view());
  return {bits_of(got), bits_of(want)};
}

// The pairs a windowed kernel may take: those that have a window.
Pairs windowed_only(const Pairs& p) {
  Pairs w;
  for (size_t j = 0; j < p.size(); ++j) {
    if (engine::has_window(p.mu[j], p.s2[j])) w.add(p.mu[j], p.sigma[j]);
  }
  return w;
}

// The tests of the kernels this machine runs, once for each vector kind:
// skipped where the processor lacks it, or where the plan leaves it out
// (the platform's expf is not a build the vector kernels replicate, or the
// replica's check failed).
class VectorKernels : public test_kinds::VectorKind {
 protected:
  void SetUp() override {
    VectorKind::SetUp();
    if (IsSkipped()) return;
    kernels_ = vector_kernels(GetParam());
    if (kernels_.empty())
      GTEST_SKIP() << "no " << test_kinds::kind_name(GetParam())
                   << " kernels in this machine's plan";
  }
  std::vector<Kernel> kernels_;
};

INSTANTIATE_TEST_SUITE_P(Isa, VectorKernels, test_kinds::kVectorKinds,
                         test_kinds::kind_suffix);

std::vector<float> zeros(const std::vector<float>& x) {
  return std::vector<float>(x.size());
}

// The first row where two outcomes differ, for the message.
std::string first_difference(const Outcome& o, const std::vector<float>& x) {
  for (size_t i = 0; i < o.got.size(); ++i) {
    if (o.got[i] != o.want[i]) {
      return "row " + std::to_string(i) + " x " + std::to_string(x[i]);
    }
  }
  return "";
}

TEST_P(VectorKernels, GiveTheBitsOfTheScalarKernelOnTheTestSamples) {
  struct Case {
    const char* name;
    float xmin, xmax;
    size_t pairs;
    bool specials;
  };
  const Case cases[] = {
      {"spread sample", 0.0f, 4000.0f, 300, false},
      {"spread sample, specials", 0.0f, 4000.0f, 300, true},
      {"narrow range", 0.1f, 0.7f, 300, true},
      {"below zero", -50.0f, -10.0f, 300, true},
      {"small scale", 0.0f, 1e-12f, 200, true},
  };
  std::mt19937 rng(31);
  for (const Case& c : cases) {
    std::vector<float> x =
        engine::padded_grid(test_pairs::walk(c.xmin, c.xmax));
    x.resize(std::min<size_t>(x.size(), 1024));
    Pairs p =
        test_pairs::spread_pairs(rng, c.pairs, c.xmin, c.xmax, c.specials);
    std::vector<float> start = zeros(x);
    start[7] = NAN;
    start[100] = 1e4f;
    for (const Kernel& k : kernels_) {
      Outcome o = sums_of(k.fn, x, k.windowed ? windowed_only(p) : p, start);
      EXPECT_EQ(o.got, o.want)
          << k.name << ", " << c.name << ": " << first_difference(o, x);
    }
  }
}

// The windowed kernels pick a look's pairs first and then add them, runs
// of one kind of division at a time: counts around the 64 pairs of a look,
// pairs that keep the division alone, in runs and at a look's edges, far
// pairs left out among them, all in file order.
TEST_P(VectorKernels, AddPickedPairsInFileOrder) {
  struct Case {
    const char* name;
    size_t pairs;
    size_t divide_every;  // 0: none keeps the division
    size_t divide_run;
  };
  const Case cases[] = {
      {"no pair", 0, 0, 0},
      {"one pair", 1, 0, 0},
      {"two pairs", 2, 0, 0},
      {"one look", 64, 0, 0},
      {"a look and one", 65, 0, 0},
      {"one dividing pair", 1, 1, 1},
      {"every third", 150, 3, 1},
      {"runs of five", 200, 11, 5},
      {"at a look's edge", 130, 64, 2},
  };
  std::mt19937 rng(59);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> x(256);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = 980.0f + 0.125f * static_cast<float>(i);
  for (const Case& c : cases) {
    Pairs p;
    for (size_t j = 0; j < c.pairs; ++j) {
      bool divide = c.divide_every && j % c.divide_every < c.divide_run;
      float sigma = divide ? 98.0f : 2.0f + 30.0f * unit(rng);
      // A few far ones, whose terms are exact zeros on a pass or all rows.
      float mu = j % 7 == 3 ? 1000.0f + 40.0f * sigma * unit(rng)
                            : 990.0f + 25.0f * unit(rng);
      p.add(mu, sigma);
    }
    std::vector<float> start = zeros(x);
    start[3] = 1.0f;
    start[130] = NAN;
    for (const Kernel& k : kernels_) {
      if (!k.windowed) continue;
      Outcome o = sums_of(k.fn, x, p, start);
      EXPECT_EQ(o.got, o.want)
          << k.name << ", " << c.name << ": " << first_difference(o, x);
    }
  }
}

// Errors whose reciprocal is not exact (even integers that are not powers
// of two), each at rows where q runs through the band: e is subnormal
// there, and some quotients e / sigma are exact midpoints, which a product
// with the reciprocal rounds the wrong way. One term a row, onto sums of 0.
TEST_P(VectorKernels, DivideByErrorsWhoseReciprocalIsNotExact) {
  const float errors[] = {
      98.0f,  -98.0f,  150.0f, 154.0f,         182.0f,          186.0f,
      196.0f, -196.0f, 198.0f, 3.0f * 0x1p26f, -5.0f * 0x1p30f, 0x1p26f + 2.0f};
  size_t midpoint_errors = 0;
  for (float sigma : errors) {
    midpoint_errors += engine::needs_division(sigma);
    // q from 86 to 104: |x - mu| from 13.1 to 14.5 sigma.
    const float mu = 0.25f * std::fabs(sigma);
    std::vector<float> x(4096);
    for (size_t i = 0; i < x.size(); ++i) {
      x[i] = mu + std::fabs(sigma) *
                      (13.1f + 1.4f * static_cast<float>(i) / 4096.0f);
    }
    Pairs p;
    p.add(mu, sigma);
    for (const Kernel& k : kernels_) {
      Outcome o = sums_of(k.fn, x, p, zeros(x));
      EXPECT_EQ(o.got, o.want)
          << k.name << ", error " << sigma << ": " << first_difference(o, x);
    }
  }
  EXPECT_GE(midpoint_errors, 8u);
  // A case that a product with RN(1 / -98) gets wrong.
  std::vector<float> x(128, 0x1.06ccdp+11f);
  Pairs p;
  p.add(0x1.84f486p+9f, -98.0f);
  for (const Kernel& k : kernels_) {
    Outcome o = sums_of(k.fn, x, p, zeros(x));
    EXPECT_EQ(o.got, o.want) << k.name << ", the known midpoint";
  }
}

// Which divisors keep the division: the class and its edges.
TEST(Kernels, OnlyEvenIntegersThatAreNotPowersOfTwoMayNeedTheDivision) {
  struct Case {
    float b;
    bool needs;
  };
  const Case cases[] = {
      {98.0f, true},
      {-98.0f, true},
      {196.0f, true},
      {6.0f, false},  // 1/6 is near
      {97.0f, false},
      {99.0f, false},
      {64.0f, false},
      {98.5f, false},
      {0.0f, false},
      {-0.0f, false},
      {INFINITY, false},
      {NAN, false},
      {1e-45f, false},
      {0x1p127f, false},
      {0x1.fffffep127f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::needs_division(c.b), c.needs) << c.b;
  }
  // Every float at or above 2^25 is an even integer; many need it (but not
  // those just above a power of two, whose reciprocals are near 2^-k(1 - k
  // eps)).
  int needing = 0;
  for (uint32_t bits = std::bit_cast<uint32_t>(0x1.5p26f), k = 0; k < 1000;
       ++k, ++bits) {
    needing += engine::needs_division(std::bit_cast<float>(bits));
  }
  EXPECT_GT(needing, 100);
  EXPECT_LT(needing, 900);
}

// With two NaN operands the first one wins in each division, as in the
// scalar kernel: a NaN row against a NaN value, a NaN value against a NaN
// error, and NaN sums against NaN terms, with signs and payloads apart.
TEST_P(VectorKernels, KeepTheNaNThatTheScalarKernelKeeps) {
  const float nan_a = std::bit_cast<float>(0x7FC01234u);
  const float nan_b = std::bit_cast<float>(0xFFC56789u);
  const float nan_c = std::bit_cast<float>(0x7FE00F00u);
  std::vector<float> x(128);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i) * 0.25f;
  x[3] = nan_a;
  x[4] = -INFINITY;
  std::vector<float> start = zeros(x);
  start[5] = nan_c;
  start[6] = -nan_c;
  struct Case {
    float mu, sigma;
  };
  const Case cases[] = {{nan_b, 1.0f},    {1.0f, nan_b},   {nan_b, nan_a},
                        {nan_a, -nan_b},  {2.0f, 0.0f},    {INFINITY, 1.0f},
                        {1.0f, INFINITY}, {-nan_c, nan_b}, {3.0f, -0.0f},
                        {1e-40f, 1e-41f}};
  for (const Case& c : cases) {
    Pairs p;
    p.add(c.mu, c.sigma);
    p.add(5.0f, 2.0f);
    for (const Kernel& k : kernels_) {
      if (k.windowed) continue;  // these pairs have no window
      Outcome o = sums_of(k.fn, x, p, start);
      EXPECT_EQ(o.got, o.want) << k.name << ", pair " << c.mu << " " << c.sigma
                               << ": " << first_difference(o, x);
    }
  }
}

// The band of q from 80 to the bound, over many errors, and the rows just
// inside the window's edge.
TEST_P(VectorKernels, GiveTheScalarBitsInTheSubnormalBand) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int round = 0; round < 40; ++round) {
    float sigma = std::ldexp(0.5f + unit(rng), round % 20 - 10);
    float mu = 100.0f * unit(rng);
    std::vector<float> x(1024);
    float side = round % 2 ? 1.0f : -1.0f;
    for (size_t i = 0; i < x.size(); ++i) {
      float t =
          12.6f + 1.85f * static_cast<float>(i) / 1024.0f;  // q from 79 to 105
      x[i] = mu + side * sigma * t;
    }
    if (side < 0) std::reverse(x.begin(), x.end());
    Pairs p;
    for (int j = 0; j < 5; ++j)
      p.add(mu + sigma * 0.01f * static_cast<float>(j), sigma);
    for (const Kernel& k : kernels_) {
      Outcome o = sums_of(k.fn, x, p, zeros(x));
      EXPECT_EQ(o.got, o.want)
          << k.name << ", sigma " << sigma << ": " << first_difference(o, x);
    }
  }
}

// Terms left out against large running sums: sums at powers of two (where
// the float below is nearer) and just above them, terms around 2^-24 to
// 2^-28 of the sums, a negative error among them, and the largest and
// smallest sums that still let terms go.
TEST_P(VectorKernels, LeaveOutOnlyTermsThatCannotChangeTheSums) {
  std::mt19937 rng(43);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float levels[] = {1024.0f,  std::nextafter(1024.0f, INFINITY),
                          3.0f,     0x1p-60f,
                          0x1p-61f, 1e30f,
                          0x1p100f};
  std::vector<float> x(256);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = 50.0f + 0.01f * static_cast<float>(i);
  for (float level : levels) {
    std::vector<float> start(x.size(), level);
    start[40] = std::nextafter(level, 0.0f);
    start[200] = NAN;
    Pairs p;
    for (int j = 0; j < 300; ++j) {
      float sigma = 0.5f + unit(rng);
      // Terms of 2^-20 to 2^-32 of the sum at the nearest row, some far
      // below it, some near the top of a sum of 2^100.
      double target = std::ldexp(level, -20 - static_cast<int>(12 * unit(rng)));
      double peak = 1.0 / (sigma * 2.5066283);
      double q = target < peak ? std::log(peak / target) : 0.0;
      float offset = sigma * static_cast<float>(std::sqrt(2.0 * q));
      float mu = unit(rng) < 0.5f ? 50.0f - offset : 52.55f + offset;
      p.add(mu, j % 97 == 50 ? -sigma : sigma);
    }
    for (const Kernel& k : kernels_) {
      Outcome o = sums_of(k.fn, x, k.windowed ? windowed_only(p) : p, start);
      EXPECT_EQ(o.got, o.want)
          << k.name << ", sums at " << level << ": " << first_difference(o, x);
    }
  }
}

// A negative term can bring the sums far below the least one a look saw: a
// term negligible against that one may not be against the lowered sums, so
// after it no term of the look is left out as negligible. Sums of 0.4, a
// term of about -0.3989, then one of about 2^-30 of 0.4 but 2^-21 of what is
// left.
TEST_P(VectorKernels, LeaveOutNoTermAfterANegativeOneUntilTheNextLook) {
  std::vector<float> x(32);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = 10.0f + 0.001f * static_cast<float>(i);
  Pairs p;
  p.add(10.016f, -1.0f);
  p.add(10.016f + 6.45f, 1.0f);
  std::vector<float> start(x.size(), 0.4f);
  for (const Kernel& k : kernels_) {
    Outcome o = sums_of(k.fn, x, p, start);
    EXPECT_EQ(o.got, o.want) << k.name << ": " << first_difference(o, x);
  }
}

// The scalar kernel with the replica of one build of the exponential in
// place of the platform's.
template <bool Fused>
void replica_row_sums(const float* x, float* sums, size_t rows,
                      const engine::PairView& p) {
  for (size_t i = 0; i < rows; ++i) {
    for (size_t j = 0; j < p.n; ++j) {
      size_t k = p.at(j);
      float d = x[i] - p.mu[k];
      float d2 = d * d;
      float h = d2 * 0.5f;
      float q = h / p.s2[k];
      float e = engine::exp_replica::expf_replica<Fused>(-q);
      float r = e / p.sigma[k];
      sums[i] = engine::add_left(sums[i], r / engine::kSqrtTwoPi);
    }
  }
}

struct Build {
  std::string name;
  engine::RowSumsFn fn, replica;
  bool windowed;
};

template <bool Fused>
void add_builds(std::vector<Build>& builds, engine::KernelKind kind) {
  using engine::Avx2Division;
  using engine::Avx2Lookup;
  const std::string expf = Fused ? ", fused expf" : ", plain expf";
  auto add = [&](const std::string& name, engine::RowSumsFn any,
                 engine::RowSumsFn windowed) {
    builds.push_back({name + expf, any, replica_row_sums<Fused>, false});
    builds.push_back(
        {name + expf + ", windowed", windowed, replica_row_sums<Fused>, true});
  };
  if (kind == engine::KernelKind::Avx512) {
    add("avx512", engine::row_sums_avx512<Fused>,
        engine::windowed_row_sums_avx512<Fused>);
    return;
  }
  add("avx2 gather, float divisions",
      engine::row_sums_avx2<Fused, Avx2Lookup::Gather, Avx2Division::Float>,
      engine::windowed_row_sums_avx2<Fused, Avx2Lookup::Gather,
                                     Avx2Division::Float>);
  add("avx2 permutes, float divisions",
      engine::row_sums_avx2<Fused, Avx2Lookup::Permute, Avx2Division::Float>,
      engine::windowed_row_sums_avx2<Fused, Avx2Lookup::Permute,
                                     Avx2Division::Float>);
  add("avx2 gather, reciprocals",
      engine::row_sums_avx2<Fused, Avx2Lookup::Gather,
                            Avx2Division::Reciprocal>,
      engine::windowed_row_sums_avx2<Fused, Avx2Lookup::Gather,
                                     Avx2Division::Reciprocal>);
  add("avx2 permutes, reciprocals",
      engine::row_sums_avx2<Fused, Avx2Lookup::Permute,
                            Avx2Division::Reciprocal>,
      engine::windowed_row_sums_avx2<Fused, Avx2Lookup::Permute,
                                     Avx2Division::Reciprocal>);
}

// A machine's plans take only the build of its platform's expf; the other
// build's kernels, made for other machines, are held here against the
// scalar kernel on that build's replica: on test samples, and on rows where
// the two replicas differ.
// Once for each vector kind, skipped where the processor lacks it.
class KernelBuilds : public test_kinds::VectorKind {};

INSTANTIATE_TEST_SUITE_P(Isa, KernelBuilds, test_kinds::kVectorKinds,
                         test_kinds::kind_suffix);

TEST_P(KernelBuilds, OfEitherExpfBuildGiveTheBitsOfItsReplica) {
  std::vector<Build> builds;
  add_builds<true>(builds, GetParam());
  add_builds<false>(builds, GetParam());
  std::mt19937 rng(47);
  struct Case {
    const char* name;
    std::vector<float> x;
    Pairs p;
  };
  std::vector<Case> cases;
  for (bool specials : {false, true}) {
    std::vector<float> x = engine::padded_grid(test_pairs::walk(0.0f, 400.0f));
    x.resize(1024);
    cases.push_back(
        {specials ? "spread sample, specials" : "spread sample", x,
         test_pairs::spread_pairs(rng, 200, 0.0f, 400.0f, specials)});
  }
  // At d = 1 this sigma gives q = 0.5 / RN(sigma^2) = -a for the negative
  // telling input a.
  Case telling{"telling input", std::vector<float>(32, 1.0f), Pairs()};
  telling.p.add(0.0f, 0x1.6c9cecp-4f);
  telling.x[9] = -1.0f;
  std::vector<float> fused(32, 0.0f);
  std::vector<float> plain(32, 0.0f);
  replica_row_sums<true>(telling.x.data(), fused.data(), 32, telling.p.view());
  replica_row_sums<false>(telling.x.data(), plain.data(), 32, telling.p.view());
  ASSERT_NE(bits_of(fused), bits_of(plain)) << "the builds agree on every row";
  cases.push_back(telling);
  for (const Case& c : cases) {
    std::vector<float> start = zeros(c.x);
    start[7] = NAN;
    start[20] = 1e4f;
    for (const Build& b : builds) {
      std::vector<float> got(start);
      std::vector<float> want(start);
      b.fn(c.x.data(), got.data(), c.x.size(),
           (b.windowed ? windowed_only(c.p) : c.p).view());
      b.replica(c.x.data(), want.data(), c.x.size(),
                (b.windowed ? windowed_only(c.p) : c.p).view());
      Outcome o{bits_of(got), bits_of(want)};
      EXPECT_EQ(o.got, o.want)
          << b.name << ", " << c.name << ": " << first_difference(o, c.x);
    }
  }
}

}  // namespace
