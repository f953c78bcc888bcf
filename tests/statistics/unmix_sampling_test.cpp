// Unmixing's peers' ways, kept to compare with the exact optimum: Monte
// Carlo trials seeded a stream a sink, and the lattice of the simplex.
#include "statistics/unmix_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "samples/named_inputs.h"
#include "statistics/unmix.h"
#include "suite/error.h"
#include "unmix_inputs.h"

namespace statistics {
namespace {

// Runs unmix on small two-source mixtures and compares the sampled answers with the exact ks
// optimum, which for the first sink can be worked out by hand. Each test takes a base request,
// changes its options or samples, and reads back weights, fits and replicates. The profiles all
// hold the same two rows, so sources and sinks differ only by their names and samples. Weights
// come back as one flat list, sink after sink with A before B, so sink s has its pair at 2s and 2s
// + 1. The last test takes requests that must be refused and compares the whole message.
samples::NamedProfile flat(const std::string& name) {
  std::string label = name;
  label.append(".prob");
  return samples::named_profile_of_text("0 0.5 50\n1 0.5 100\n", name, label);
}

using unmix_test::one_sink;
using unmix_test::sample;

// A = {1, 2}, B = {3, 4}; sinks {1, 3, 4} (ks optimum w_A = 4/9) and
// others.
UnmixRequest request(UnmixMethod method, int sinks) {
  UnmixRequest r;
  r.sources = {flat("A"), flat("B")};
  r.source_samples = {sample("A", {1, 2}), sample("B", {3, 4})};
  for (int s = 0; s < sinks; ++s) {
    char name[8];
    std::snprintf(name, sizeof name, "S%d", s);
    r.sinks.push_back(flat(name));
    // Sink 0 keeps the sample with the hand-worked optimum; each later one ends in its own value,
    // 2.5 for S1 and 3.5 for S2, so no two sinks share a sample.
    r.sink_samples.push_back(
        sample(name, s == 0 ? std::vector<float>{1, 3, 4}
                            : std::vector<float>{1, 2, 3, 4, 4.5f, 1.5f + s}));
  }
  r.options.method = method;
  return r;
}

TEST(UnmixSampling, GridFindsTheLatticePointNearestTheOptimum) {
  UnmixRequest r = request(UnmixMethod::Grid, 1);
  r.options.step = 0.01;
  UnmixResult out = unmix(r);
  // The neighbour 0.45 loses: at value 2 it misses the sink by 0.45 - 1/3 = 0.1167, while 0.44
  // misses by at most 0.1133.
  EXPECT_DOUBLE_EQ(out.weights[0].weight, 0.44);
  // With two sources, a step of 0.01 gives w_A = 0, 0.01, ..., 1, which is 101 points.
  EXPECT_EQ(out.fits[0].trials, 101u);
  EXPECT_EQ(out.fits[0].kept, 1u);
  // D = max(|1/3 - 0.44|, |1/3 - 0.22|) = 1/3 - 0.22, against 1/9 at the
  // optimum.
  ASSERT_TRUE(out.fits[0].gap);
  EXPECT_NEAR(*out.fits[0].gap, (1.0 / 3 - 0.22) - 1.0 / 9, 1e-12);
}

TEST(UnmixSampling, MonteCarloLandsNearTheOptimumAndKeepsItsShare) {
  UnmixRequest r = request(UnmixMethod::MonteCarlo, 1);
  r.options.replicates = true;
  UnmixResult out = unmix(r);
  // The kept trials, best first: the first is nearest the optimum's D.
  ASSERT_EQ(out.fits[0].replicates.size(), 100u);
  const double first = out.fits[0].replicates.front()[0];
  EXPECT_LE(std::abs(first - 4.0 / 9), 0.01);
  EXPECT_NEAR(out.weights[0].weight, 4.0 / 9, 0.01);
  ASSERT_TRUE(out.weights[0].lo && out.weights[0].hi);
  EXPECT_LE(*out.weights[0].lo, out.weights[0].weight);
  EXPECT_GE(*out.weights[0].hi, out.weights[0].weight);
  // The request sets neither trials nor share, so these two counts pin the defaults: 10000 trials,
  // of which 1 % are kept.
  EXPECT_EQ(out.fits[0].trials, 10000u);
  EXPECT_EQ(out.fits[0].kept, 100u);
  // No drawn mixture can fit better than the exact optimum, so the gap can't be negative.
  EXPECT_GE(*out.fits[0].gap, 0);
}

// Each sink's stream is its own: alone or among others, the same bytes;
// another seed, other draws.
TEST(UnmixSampling, ASinksDrawsDependOnTheSeedAndItsNameAlone) {
  UnmixRequest all = request(UnmixMethod::MonteCarlo, 12);
  all.options.trials = 500;
  all.options.keep_percent = 10;
  // The largest 64-bit seed, 2^64 - 1, so a seed narrowed or read as signed on the way has a
  // chance to show.
  all.options.seed = 18446744073709551615ULL;
  UnmixResult together = unmix(all);
  for (std::size_t s = 0; s < all.sinks.size(); ++s) {
    UnmixResult alone = unmix(one_sink(all, s));
    // Equality is exact, with no tolerance: a sink's draws may not shift with its place in the
    // list or the number of sinks beside it.
    EXPECT_EQ(alone.weights[0].weight, together.weights[2 * s].weight) << s;
    EXPECT_EQ(*alone.weights[1].hi, *together.weights[2 * s + 1].hi) << s;
  }
  all.options.seed = 0;
  EXPECT_NE(unmix(all).weights[0].weight, together.weights[0].weight);
  EXPECT_EQ(fnv1a("a"), 0xaf63dc4c8601ec8cULL);
}

// The bootstrap's spread holds the fit's weight, the sink's own misfit to
// its resamples is a misfit, and a sink's replicates are its own.
TEST(UnmixSampling, BootstrapSpreadAndSelfMisfit) {
  UnmixRequest r = request(UnmixMethod::Exact, 3);
  std::vector<float> a, b, sink;
  for (int i = 0; i < 50; ++i) {
    a.push_back(100.0f + static_cast<float>(i));
    b.push_back(130.0f + static_cast<float>(i));
    // The sink takes 25 values of A and 17 of B, so A's share is well inside (0, 1) and the spread
    // has room on both sides of the weight. The sources overlap from 130 to 149.
    if (i % 2 == 0) sink.push_back(a.back());
    if (i % 3 == 0) sink.push_back(b.back());
  }
  r.source_samples = {sample("A", a), sample("B", b)};
  // Only the pairs are replaced. The three sinks now hold the same data but keep their own names.
  for (auto& s : r.sink_samples) s->pairs = sample("x", sink).pairs;
  r.options.bootstrap = 200;
  r.options.perturb = true;
  UnmixResult all = unmix(r);
  const UnmixWeight& w = all.weights[0];
  ASSERT_TRUE(w.lo && w.hi);
  EXPECT_LT(*w.lo, w.weight);
  EXPECT_GT(*w.hi, w.weight);
  const UnmixFit& f = all.fits[0];
  ASSERT_TRUE(f.self_median && f.self_p95);
  EXPECT_GT(*f.self_median, 0);
  EXPECT_GE(*f.self_p95, *f.self_median);
  EXPECT_LT(*f.self_p95, 1);
  EXPECT_EQ(f.trials, 200u);
  // Index 4 is sink 2's weight of A, after two sinks of two weights each. Run alone, that sink
  // must give the same lower bound to the last bit.
  EXPECT_EQ(*unmix(one_sink(r, 2)).weights[0].lo, *all.weights[4].lo);
}

TEST(UnmixSampling, Refusals) {
  struct Case {
    const char* why;
    UnmixMethod method;
    std::size_t trials;
    double keep, step;
    const char* message;
  };
  const Case cases[] = {
      {"no trial", UnmixMethod::MonteCarlo, 0, 1, 0,
       "--trials needs a whole number of trials above 0"},
      {"a step whose reciprocal is not whole", UnmixMethod::Grid, 1, 1, 0.3,
       "--step needs 1/S whole (0.1, 0.05, 0.01...), not 0.3"},
  };
  for (const Case& c : cases) {
    // A new request for each case keeps one case's bad option from reaching the next.
    UnmixRequest r = request(c.method, 1);
    r.options.trials = c.trials;
    r.options.keep_percent = c.keep;
    r.options.step = c.step;
    try {
      unmix(r);
      // Reached only if unmix returns. The failure is not fatal, so the remaining cases still run.
      ADD_FAILURE() << c.why;
    } catch (const suite::Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.why;
    }
  }
  try {
    // Ten weights in steps of 1/100 that sum to 1 can be chosen in C(109, 9) = 4263421511271 ways;
    // for two sources the same count is C(101, 1) = 101.
    lattice_points(10, 0.01);
    ADD_FAILURE() << "a lattice of 4.3e12 points";
  } catch (const suite::Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "--step 0.01 makes 4263421511271 lattice points for 10 sources, "
              "above 10^7: take a coarser step");
  }
}

}  // namespace
}  // namespace statistics
