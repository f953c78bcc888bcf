// Unmixing's exact fits on samples and profiles whose optimum is known by
// hand, and the refusals of requests that cannot be fitted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/profile_engine.h"
#include "samples/named_inputs.h"
#include "statistics/unmix.h"
#include "suite/error.h"
#include "unmix_inputs.h"

namespace statistics {
namespace {

// A flat profile on the grid 0, 1, 2, 3: the distribution-function metrics
// use only the samples.
samples::NamedProfile flat(const std::string& name) {
  // The label, not the bare name, is what the refusal messages quote, as in "A.prob and S.prob lie
  // on different grids".
  std::string label = name;
  label.append(".prob");
  return samples::named_profile_of_text(
      "0 0.25 25\n1 0.25 50\n2 0.25 75\n3 0.25 100\n", name, label);
}

using unmix_test::one_sink;
using unmix_test::sample;

// Sources and their samples are parallel lists, as are sinks and theirs: a test that adds or
// removes an entry in one must do the same in the other. A comes first, so weights[0] is A's and
// weights[1] is B's.
UnmixRequest samples_request(const std::vector<float>& a,
                             const std::vector<float>& b,
                             const std::vector<float>& sink,
                             UnmixMetric metric) {
  UnmixRequest r;
  r.sources = {flat("A"), flat("B")};
  r.sinks = {flat("S")};
  r.source_samples = {sample("A", a), sample("B", b)};
  r.sink_samples = {sample("S", sink)};
  r.options.metric = metric;
  return r;
}

// weight_a alone fixes the expected mix, since B takes 1 - weight_a.
struct CdfCase {
  const char* why;
  std::vector<float> a, b, sink;
  UnmixMetric metric;
  double weight_a, objective;
};

// For the sink {1, 3, 4} and weight w on A, F_sink - F_model is 1/3 - w/2, 1/3 - w, 1/6 - w/2 and
// 0 at 1, 2, 3 and 4. Kuiper's V, highest less lowest, is least at w = 1/3, where they are 1/6, 0,
// 0, 0. For cvm the model is held against 1/6, 1/2 and 5/6 at the sink's grains: at w = 1/6 it
// misses by 1/12, 1/12 and 1/6, whose squares sum to 1/24. A pooled sink has 3 of its 10 grains
// from A, so w = 0.3 fits it exactly.
const CdfCase kCdfCases[] = {
    {"ks: D = 1/9",
     {1, 2},
     {3, 4},
     {1, 3, 4},
     UnmixMetric::Ks,
     4.0 / 9,
     1.0 / 9},
    {"kuiper: V = 1/6",
     {1, 2},
     {3, 4},
     {1, 3, 4},
     UnmixMetric::Kuiper,
     1.0 / 3,
     1.0 / 6},
    // 1/24 of squares and 1/(12 * 3).
    {"cvm: W^2 = 5/72",
     {1, 2},
     {3, 4},
     {1, 3, 4},
     UnmixMetric::Cvm,
     1.0 / 6,
     5.0 / 72},
    {"ks of the pooled sink",
     {1, 2, 5},
     {3, 4, 6, 7, 8, 9, 10},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     UnmixMetric::Ks,
     0.3,
     0},
    {"kuiper of the pooled sink",
     {1, 2, 5},
     {3, 4, 6, 7, 8, 9, 10},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     UnmixMetric::Kuiper,
     0.3,
     0},
};

TEST(UnmixExact, DistributionFunctionOptima) {
  for (const CdfCase& c : kCdfCases) {
    UnmixResult r = unmix(samples_request(c.a, c.b, c.sink, c.metric));
    ASSERT_EQ(r.weights.size(), 2u) << c.why;
    EXPECT_NEAR(r.weights[0].weight, c.weight_a, 1e-12) << c.why;
    EXPECT_NEAR(r.weights[1].weight, 1 - c.weight_a, 1e-12) << c.why;
    EXPECT_EQ(r.weights[0].source, "A");
    EXPECT_EQ(r.weights[1].sink, "S");
    ASSERT_EQ(r.fits.size(), 1u);
    EXPECT_NEAR(r.fits[0].objective, c.objective, 1e-12) << c.why;
    // The gap is optional, so its presence is asserted before it is read; an EXPECT here would let
    // the next line dereference an empty one.
    ASSERT_TRUE(r.fits[0].gap);
    EXPECT_LE(*r.fits[0].gap, 1e-9) << c.why;
    EXPECT_EQ(r.fits[0].n_sink, c.sink.size());
    EXPECT_TRUE(r.notes.empty()) << c.why;
  }
}

// Where many weights reach the optimum, the tie rule picks the least
// squares one and the ranges span them all: a sink {5} of A = {1, 6} and
// B = {2, 7} has D = 1/2 at every weight, and the sum of squares of
// F_sink - F_model at 1, 2, 5, 6, 7, w^2/4 + 1/2 + (1 - w)^2/4, is least at
// w = 1/2.
TEST(UnmixExact, TiesTakeTheLeastSquaresOptimumAndRangesSpanThem) {
  // From 2 up to 6 the model stands at 1/2 whatever the weight, while the sink steps from 0 to 1
  // at 5. That alone holds D at 1/2, so only the tie rule can settle the weight.
  UnmixRequest r = samples_request({1, 6}, {2, 7}, {5}, UnmixMetric::Ks);
  r.options.ranges = true;
  UnmixResult out = unmix(r);
  EXPECT_NEAR(out.fits[0].objective, 0.5, 1e-12);
  EXPECT_NEAR(out.weights[0].weight, 0.5, 1e-9);
  ASSERT_TRUE(out.weights[0].opt_min && out.weights[0].opt_max);
  EXPECT_NEAR(*out.weights[0].opt_min, 0, 1e-9);
  EXPECT_NEAR(*out.weights[0].opt_max, 1, 1e-9);
}

// A source none of whose grains lies in the sink's range takes weight 0.
TEST(UnmixExact, ASourceOutsideTheSinkTakesNoWeight) {
  // Weight on B, whose grains start at 100, holds the model below 1 at 2.5, where the sink has
  // already reached 1. C lies near the sink as A does, so the fit still has two useful sources to
  // share the weight between.
  for (UnmixMetric metric :
       {UnmixMetric::Ks, UnmixMetric::Kuiper, UnmixMetric::Cvm}) {
    UnmixRequest r =
        samples_request({1, 2, 3}, {100, 101}, {1.5f, 2.5f}, metric);
    // C is appended to both lists, which keeps B at index 1.
    r.sources.push_back(flat("C"));
    r.source_samples.push_back(sample("C", {1, 2, 3, 4}));
    UnmixResult out = unmix(r);
    EXPECT_NEAR(out.weights[1].weight, 0, 1e-12) << unmix_metric_name(metric);
  }
}

// Profiles made by the engine: A's and B's grains, and the sink of both
// pooled, over a range holding every grain +- 5 sigma.
samples::NamedProfile engine_profile(const std::string& name,
                                     const std::vector<float>& value,
                                     const std::vector<float>& error) {
  // The grains less or plus 5 sigma reach from 100 - 5 * 5 = 75 to 300 + 5 * 8 = 340, inside 0 to
  // 400, so no curve is cut off at an end.
  engine::Grid grid = engine::walk_grid(0, 400);
  std::vector<engine::ProfileRow> rows =
      engine::compute_profile(grid, [&](engine::ProfileSums& sums) {
        sums.add_pairs(value.data(), error.data(), value.size());
      });
  return samples::profile_as_written(rows, name, name + ".prob");
}

// A gives 4 of the 10 pooled grains and B gives 6, so the sink's density is 0.4 of A's plus 0.6 of
// B's and each metric should find those weights. The perfect fit scores 0 for l2, a distance, and
// 1 for the other three.
TEST(UnmixExact, DensityMetricsOfAPooledProfile) {
  const std::vector<float> a{100, 120, 130, 150}, ea{5, 6, 4, 8};
  const std::vector<float> b{200, 230, 240, 250, 260, 300},
      eb{7, 5, 9, 6, 5, 8};
  std::vector<float> pooled = a, epooled = ea;
  pooled.insert(pooled.end(), b.begin(), b.end());
  epooled.insert(epooled.end(), eb.begin(), eb.end());
  // No samples are attached: density metrics are fitted from the rows alone, which is also why
  // ks_d must come back empty.
  UnmixRequest r;
  r.sources = {engine_profile("A", a, ea), engine_profile("B", b, eb)};
  r.sinks = {engine_profile("S", pooled, epooled)};
  struct Expect {
    UnmixMetric metric;
    double objective;
  };
  for (Expect e :
       {Expect{UnmixMetric::Likeness, 1}, Expect{UnmixMetric::L2, 0},
        Expect{UnmixMetric::R2, 1}, Expect{UnmixMetric::Similarity, 1}}) {
    r.options.metric = e.metric;
    UnmixResult out = unmix(r);
    const char* why = unmix_metric_name(e.metric);
    EXPECT_NEAR(out.weights[0].weight, 0.4, 1e-6) << why;
    EXPECT_NEAR(out.weights[1].weight, 0.6, 1e-6) << why;
    EXPECT_NEAR(out.fits[0].objective, e.objective, 1e-6) << why;
    EXPECT_FALSE(out.fits[0].ks_d) << why;
    ASSERT_TRUE(out.fits[0].gap);
    EXPECT_LE(*out.fits[0].gap, 1e-9) << why;
  }
}

TEST(UnmixExact, ModelsAreTheWeightedSumsOfTheSourcesRows) {
  UnmixRequest r = samples_request({1, 2}, {3, 4}, {1, 3, 4}, UnmixMetric::Ks);
  // B's rows are replaced so that the two sources differ and the weights show in the model. The
  // samples stay as they were, so ks still gives A 4/9, and the first density is 0.25 * 4/9 + 0.5
  // * 5/9 = 7/18.
  r.sources[1] = samples::named_profile_of_text(
      "0 0.5 50\n1 0.5 100\n2 0 100\n3 0 100\n", "B", "B.prob");
  r.options.models = true;
  UnmixResult out = unmix(r);
  const auto& model = out.fits[0].model;
  ASSERT_EQ(model.size(), 4u);
  const double w = 4.0 / 9;
  EXPECT_FLOAT_EQ(model[0].density,
                  static_cast<float>(0.25 * w + 0.5 * (1 - w)));
  EXPECT_FLOAT_EQ(model[3].cumulative_percent, 100.0f);
  EXPECT_EQ(model[2].x, 2.0f);
}

// Each sink is fitted on its own, on whichever core: its weights are the
// same bytes in a run of many sinks as alone.
TEST(UnmixExact, ASinksFitDoesNotDependOnTheOthers) {
  std::vector<float> a, b;
  for (int i = 0; i < 60; ++i) {
    // % binds as tightly as * and before +, so a holds 100 + (7i mod 90), within 100 to 189, and b
    // holds 150 + (11i mod 120), within 150 to 269. The two overlap, so the weights are not
    // settled by range alone.
    a.push_back(static_cast<float>(100 + 7 * i % 90));
    b.push_back(static_cast<float>(150 + 11 * i % 120));
  }
  for (UnmixMetric metric :
       {UnmixMetric::Ks, UnmixMetric::Kuiper, UnmixMetric::Cvm}) {
    UnmixRequest all = samples_request(a, b, {}, metric);
    // The helper always adds a sink S, here with no grains; it and its sample are both dropped
    // before the forty are added.
    all.sinks.clear();
    all.sink_samples.clear();
    for (int s = 0; s < 40; ++s) {
      std::vector<float> v;
      for (int i = 0; i < 30; ++i)
        v.push_back(i % (s % 5 + 2) == 0
                        ? a[static_cast<std::size_t>((i + s) % 60)]
                        : b[static_cast<std::size_t>(i)]);
      char name[8];
      std::snprintf(name, sizeof name, "S%d", s);
      all.sinks.push_back(flat(name));
      all.sink_samples.push_back(sample(name, v));
    }
    UnmixResult together = unmix(all);
    for (std::size_t s = 0; s < all.sinks.size(); ++s) {
      UnmixResult alone = unmix(one_sink(all, s));
      for (std::size_t j = 0; j < 2; ++j) {
        // Weights lie sink by sink with two sources each, so sink 3 has entries 6 and 7. The
        // comparison is exact because a tolerance would hide a result that depends on the other
        // sinks or on the order of work.
        EXPECT_EQ(alone.weights[j].weight, together.weights[2 * s + j].weight)
            << unmix_metric_name(metric) << " sink " << s;
      }
    }
  }
}

// change is a plain function pointer, so the lambdas in the table cannot capture anything.
struct Refusal {
  const char* why;
  void (*change)(UnmixRequest&);
  const char* message;
};

// Each change breaks one thing in a request that is otherwise valid.
const Refusal kRefusals[] = {
    {"one source",
     [](UnmixRequest& r) {
       // The sample goes with its source, so the lists still match in length and the number of
       // sources is all that is wrong.
       r.sources.pop_back();
       r.source_samples.pop_back();
     },
     "unmix needs at least two sources, not 1"},
    {"a sink that is a source", [](UnmixRequest& r) { r.sinks[0] = flat("A"); },
     "A.prob is both a source and a sink: a sink is not made of itself; take "
     "it out of the sources or out of the sinks"},
    {"a source without its sample",
     [](UnmixRequest& r) { r.source_samples[1].reset(); },
     "ks needs the sample of every source and sink, and the source B.prob has "
     "none: give its sample (--samples), or fit a density metric (likeness, "
     "similarity, r2 or l2)"},
    {"grids that differ",
     [](UnmixRequest& r) {
       // The row count stays at four and only the third x moves, from 2 to 2.5, so the grids must
       // be compared value by value.
       r.sinks[0] = samples::named_profile_of_text(
           "0 0.25 25\n1 0.25 50\n2.5 0.25 75\n3 0.25 100\n", "S", "S.prob");
     },
     "A.prob and S.prob lie on different grids: row 3 has x \"2\" and \"2.5\"; "
     "profile every source and sink over the same range (the same xmin and "
     "xmax)"},
    {"a NaN density",
     [](UnmixRequest& r) {
       // The request's metric is ks, which fits from the samples, yet a NaN density in a profile
       // is still refused.
       r.sources[1] = samples::named_profile_of_text(
           "0 0.25 25\n1 NaN 50\n2 0.25 75\n3 0.25 100\n", "B", "B.prob");
     },
     "B.prob:2: the density is NaN or infinite; check its sample with pdstats "
     "check"},
};

TEST(UnmixExact, Refusals) {
  for (const Refusal& c : kRefusals) {
    // The request is built anew for each case because change alters it in place.
    UnmixRequest r =
        samples_request({1, 2}, {3, 4}, {1, 3, 4}, UnmixMetric::Ks);
    c.change(r);
    try {
      unmix(r);
      // Reached only when unmix returns. An exception of another type is not caught here and fails
      // the test through GoogleTest.
      ADD_FAILURE() << c.why << ": not refused";
    } catch (const suite::Error& e) {
      // The text is the bare message; the command adds "pdstats: " before it and a newline after
      // it on stderr.
      EXPECT_EQ(std::string(e.what()), c.message) << c.why;
    }
  }
}

}  // namespace
}  // namespace statistics
