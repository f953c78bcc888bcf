// Leaving out the exact zeros changes no bit: the skipping sums equal the
// full sums, and no row outside a pair's window can have q at or below the
// bound.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "kernel_plan.h"
#include "kernels_avx2.h"
#include "kernels_avx512.h"
#include "pair_windows.h"
#include "row_sums.h"
#include "sample_pairs.h"
#include "vector_kinds.h"

namespace {

using test_pairs::bits_of;
using test_pairs::Pairs;
using test_pairs::spread_pairs;
using test_pairs::walk;

// q of the kernel, step by step as the kernel rounds it.
float q_of(float x, float mu, float s2) {
  float d = x - mu;
  float d2 = d * d;
  float h = d2 * 0.5f;
  return h / s2;
}

TEST(SkippingSums, EqualTheFullSums) {
  struct Case {
    const char* name;
    float xmin, xmax;
    size_t pairs;
  };
  const Case cases[] = {
      {"spread sample", 0.0f, 4000.0f, 3000},
      {"2049 rows", 0.1f, 0.7f, 1500},
      {"range below zero", -50.0f, -10.0f, 1500},
      {"one row", 5.0f, 5.0f, 200},
      {"small scale", 0.0f, 1e-12f, 500},
      {"squares too small for windows", 0.0f, 1e-30f, 500},
      {"NaN row", NAN, 5.0f, 200},
      {"infinite row", -INFINITY, 0.0f, 200},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    std::vector<float> x = walk(c.xmin, c.xmax);
    // Pairs near 0 to 5 where the grid's start is not a number.
    float lo = std::isfinite(c.xmin) ? c.xmin : 0.0f;
    for (bool specials : {false, true}) {
      Pairs p = spread_pairs(rng, c.pairs, lo, c.xmax, specials);
      std::vector<float> full;
      engine::compute_row_sums_full(x, full, p.view(), engine::scalar_plan());
      // Every plan, with its own kernels and its own scan for each block's
      // pairs.
      for (const engine::KernelPlan& plan : engine::plans_this_machine_runs()) {
        std::vector<float> skipping;
        engine::compute_row_sums(x, skipping, p.view(), plan);
        EXPECT_EQ(bits_of(skipping), bits_of(full))
            << plan.name << ", " << c.name << (specials ? ", specials" : "");
      }
    }
  }
}

// Running sums carried over from earlier pairs, NaN and infinite ones among
// them, go on as in the full path.
TEST(SkippingSums, TakeOnRunningSums) {
  std::mt19937 rng(8);
  std::vector<float> x = walk(0.0f, 4000.0f);
  Pairs p = spread_pairs(rng, 2000, 0.0f, 4000.0f, false);
  std::vector<float> start(x.size(), 0.0f);
  for (size_t i = 0; i < start.size(); i += 97)
    start[i] = 1e-3f * static_cast<float>(i);
  start[5] = NAN;
  start[700] = -NAN;
  start[9000] = INFINITY;
  std::vector<float> full(start);
  engine::compute_row_sums_full(x, full, p.view(), engine::kernel_plan());
  std::vector<float> skipping(start);
  engine::compute_row_sums(x, skipping, p.view(), engine::kernel_plan());
  EXPECT_EQ(bits_of(skipping), bits_of(full));
}

// Errors chosen so that q at one grid row lands on the bound, one step below
// it and one step above it: the first two must be summed there.
TEST(SkippingSums, KeepPairsWhoseQLandsOnTheBound) {
  const float bound = engine::kZeroExponentBound;
  const float targets[3] = {std::nextafter(bound, 0.0f), bound,
                            std::nextafter(bound, INFINITY)};
  std::vector<float> x = walk(0.0f, 4000.0f);
  std::mt19937 rng(9);
  std::uniform_int_distribution<size_t> row(0, x.size() - 1);
  std::uniform_real_distribution<float> offset(-300.0f, 300.0f);
  Pairs p;
  int found[3] = {0, 0, 0};
  for (int attempt = 0;
       attempt < 20000 && (found[0] < 20 || found[1] < 20 || found[2] < 20);
       ++attempt) {
    float xr = x[row(rng)];
    float mu = xr + offset(rng);
    float h = (xr - mu) * (xr - mu) * 0.5f;
    float sigma = std::sqrt(h / bound);
    for (int step = 0; step < 64; ++step) {
      float s = sigma;
      for (int k = 0; k < step; ++k)
        s = std::nextafter(s, step % 2 ? 0.0f : INFINITY);
      float q = q_of(xr, mu, s * s);
      for (int t = 0; t < 3; ++t) {
        if (q != targets[t]) continue;
        ++found[t];
        p.add(mu, s);
        if (t < 2) {
          engine::PairWindow w = engine::window_of(mu, s * s);
          EXPECT_TRUE(xr >= w.lo && xr <= w.hi)
              << mu << " " << s << " at " << xr;
        }
      }
    }
  }
  for (int t = 0; t < 3; ++t)
    EXPECT_GT(found[t], 0) << "no pair lands on target " << t;
  std::vector<float> full;
  engine::compute_row_sums_full(x, full, p.view(), engine::kernel_plan());
  std::vector<float> skipping;
  engine::compute_row_sums(x, skipping, p.view(), engine::kernel_plan());
  EXPECT_EQ(bits_of(skipping), bits_of(full));
}

// The first floats beyond each edge of a window have q above the bound,
// over scales from squares near the smallest windowed one to values near
// the largest float.
TEST(PairWindows, TheFirstFloatsBeyondTheEdgesAreExactZeros) {
  std::mt19937 rng(10);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> mu_power(-60, 127);
  std::uniform_int_distribution<int> sigma_power(-52, 62);
  int checked = 0;
  for (int k = 0; k < 200000; ++k) {
    float mu = std::ldexp(unit(rng) - 0.5f, mu_power(rng));
    float sigma = std::ldexp(0.5f + unit(rng), sigma_power(rng));
    float s2 = sigma * sigma;
    if (!engine::has_window(mu, s2)) continue;
    engine::PairWindow w = engine::window_of(mu, s2);
    float below = static_cast<float>(w.lo);
    if (below >= w.lo) below = std::nextafter(below, -INFINITY);
    float above = static_cast<float>(w.hi);
    if (above <= w.hi) above = std::nextafter(above, INFINITY);
    for (float x : {below, above}) {
      if (!std::isfinite(x)) continue;
      ASSERT_GT(q_of(x, mu, s2), engine::kZeroExponentBound)
          << mu << " " << sigma << " " << x;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100000);
}

// What leaving pairs out rests on, on this machine's own expf.
TEST(PairWindows, ThePlatformExponentialIsZeroBelowTheBound) {
  EXPECT_TRUE(engine::kernel_plan().zero_terms_skippable);
}

TEST(PairWindows, OnlyFinitePairsWithANormalSquareHaveOne) {
  struct Case {
    float mu, s2;
    bool windowed;
  };
  const Case cases[] = {
      {1.0f, 1.0f, true},  {1.0f, 0x1p-100f, true},  {1.0f, 0x1p-101f, false},
      {1.0f, 0.0f, false}, {1.0f, INFINITY, false},  {1.0f, NAN, false},
      {NAN, 1.0f, false},  {-INFINITY, 1.0f, false}, {-3e38f, 3e38f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::has_window(c.mu, c.s2), c.windowed)
        << c.mu << " " << c.s2;
  }
}

// Once for each vector kind, skipped where the processor lacks it.
class WindowedKernel : public test_kinds::VectorKind {};

INSTANTIATE_TEST_SUITE_P(Isa, WindowedKernel, test_kinds::kVectorKinds,
                         test_kinds::kind_suffix);

// The kernel for windowed pairs gives the bits of the kernel for any pair,
// on both builds of the exponential and every lookup, inside and outside the
// windows, onto running sums that are NaN or infinite in places.

TEST_P(WindowedKernel, GivesTheBitsOfTheGeneralKernel) {
  struct Build {
    const char* name;
    engine::RowSumsFn any_pair, windowed;
  };
  using engine::Avx2Lookup;
  std::vector<Build> builds;
  if (GetParam() == engine::KernelKind::Avx2) {
    using engine::Avx2Division;
    builds.push_back(
        {"avx2 gather, fused",
         engine::row_sums_avx2<true, Avx2Lookup::Gather, Avx2Division::Float>,
         engine::windowed_row_sums_avx2<true, Avx2Lookup::Gather,
                                        Avx2Division::Float>});
    builds.push_back(
        {"avx2 gather, plain",
         engine::row_sums_avx2<false, Avx2Lookup::Gather, Avx2Division::Float>,
         engine::windowed_row_sums_avx2<false, Avx2Lookup::Gather,
                                        Avx2Division::Float>});
    builds.push_back(
        {"avx2 permutes, reciprocals, fused",
         engine::row_sums_avx2<true, Avx2Lookup::Permute,
                               Avx2Division::Reciprocal>,
         engine::windowed_row_sums_avx2<true, Avx2Lookup::Permute,
                                        Avx2Division::Reciprocal>});
    builds.push_back(
        {"avx2 permutes, reciprocals, plain",
         engine::row_sums_avx2<false, Avx2Lookup::Permute,
                               Avx2Division::Reciprocal>,
         engine::windowed_row_sums_avx2<false, Avx2Lookup::Permute,
                                        Avx2Division::Reciprocal>});
  }
  if (GetParam() == engine::KernelKind::Avx512) {
    builds.push_back({"avx512, fused", engine::row_sums_avx512<true>,
                      engine::windowed_row_sums_avx512<true>});
    builds.push_back({"avx512, plain", engine::row_sums_avx512<false>,
                      engine::windowed_row_sums_avx512<false>});
  }
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int round = 0; round < 200; ++round) {
    float origin = 4000.0f * unit(rng) - 1000.0f;
    float step = std::ldexp(unit(rng) + 0.5f, -6 - round % 10);
    std::vector<float> x(64);
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = origin + step * static_cast<float>(i);
    Pairs p;
    for (size_t count = 1 + round % 37, j = 0; j < count; ++j) {
      float sigma = std::ldexp(unit(rng) + 0.5f, -8 + round % 12) *
                    (j % 5 == 0 ? -1.0f : 1.0f);
      p.add(origin + (unit(rng) - 0.3f) * 30.0f * std::fabs(sigma), sigma);
    }
    std::vector<float> start(x.size(), 0.0f);
    start[3] = NAN;
    start[40] = -INFINITY;
    for (const Build& b : builds) {
      std::vector<float> general(start);
      b.any_pair(x.data(), general.data(), x.size(), p.view());
      std::vector<float> windowed(start);
      b.windowed(x.data(), windowed.data(), x.size(), p.view());
      ASSERT_EQ(bits_of(windowed), bits_of(general))
          << b.name << " round " << round;
    }
  }
}

}  // namespace
