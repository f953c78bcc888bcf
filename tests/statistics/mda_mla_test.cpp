// The minimum age model on the samples that once stopped a whole run:
// simulated young single-population samples, ordinary detrital samples,
// equal grains and subnormal errors; and its global optimum, checked
// against a profile of the likelihood computed here independently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mda_grains.h"
#include "statistics/mda.h"

namespace stats_test {
namespace {

using statistics::MdaResult;
using statistics::MdaSample;

// Uniform and normal draws written out, so that a seed gives the same
// samples with every standard library.
class Draws {
 public:
  explicit Draws(uint64_t seed) : rng_(seed) {}
  double uniform() { return static_cast<double>(rng_() >> 11) * 0x1p-53; }
  double normal() {
    for (;;) {
      double u = 2 * uniform() - 1, v = 2 * uniform() - 1, r = u * u + v * v;
      if (r > 0 && r < 1) return u * std::sqrt(-2 * std::log(r) / r);
    }
  }

 private:
  std::mt19937_64 rng_;
};

// A tuff's sample: 3 to 40 grains of one age from 1 to 300 Ma, errors 0.5
// to 5 % of it.
Grains young_sample(uint64_t seed) {
  Draws d(seed);
  const int n = 3 + static_cast<int>(d.uniform() * 38);
  const double age = 1 + 299 * d.uniform();
  Grains g;
  for (int i = 0; i < n; ++i) {
    double sigma = age * (0.005 + 0.045 * d.uniform());
    g.emplace_back(age + sigma * d.normal(), sigma);
  }
  return g;
}

// The model's log-likelihood written out afresh: log ages z, errors s.
double log_likelihood(const std::vector<double>& z,
                      const std::vector<double>& s, double gamma, double sigma,
                      double p) {
  double total = 0;
  for (std::size_t i = 0; i < z.size(); ++i) {
    const double d = z[i] - gamma, t = std::hypot(s[i], sigma);
    const double at_min = std::exp(-0.5 * d * d / (s[i] * s[i])) / s[i];
    const double above = 2 * std::exp(-0.5 * d * d / (t * t)) / t * 0.5 *
                         std::erfc(-d * sigma / (s[i] * t) / std::sqrt(2.0));
    total += std::log((p * at_min + (1 - p) * above) / std::sqrt(2 * M_PI));
  }
  return total;
}

struct LogAges {
  std::vector<double> z, s;
};
LogAges log_ages(const Grains& g) {
  LogAges a;
  for (const auto& [age, sigma] : g) {
    // As the sample holds them: floats.
    const double t = static_cast<float>(age), e = static_cast<float>(sigma);
    a.z.push_back(std::log(t));
    a.s.push_back(e / t);
  }
  return a;
}

// The profile at gamma by brute force: sigma on a log grid, p by bisection
// on the derivative of the likelihood, which is concave in p.
double profile_at(const LogAges& a, double gamma) {
  double best = -INFINITY;
  for (int k = 0; k <= 100; ++k) {
    const double sigma = std::exp(-9.2 + 11.5 * k / 100.0);
    double lo = 0, hi = 1;
    for (int it = 0; it < 40; ++it) {
      const double mid = 0.5 * (lo + hi), h = 1e-7;
      if (log_likelihood(a.z, a.s, gamma, sigma, mid + h) >
          log_likelihood(a.z, a.s, gamma, sigma, mid - h))
        lo = mid;
      else
        hi = mid;
    }
    best = std::max(best, log_likelihood(a.z, a.s, gamma, sigma, lo));
  }
  return best;
}

TEST(MdaMla, EveryYoungSinglePopulationSampleGetsAnAge) {
  int failures = 0, boundaries = 0;
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    Grains g = young_sample(seed);
    MdaSample s = sample_of(g);
    MdaResult r = statistics::minimum_age_model(s);
    std::optional<statistics::MlaFit> fit =
        statistics::fit_minimum_age_model(s);
    bool good = r.found && fit && std::isfinite(r.age) && r.se && *r.se > 0 &&
                *r.lo < r.age && r.age < *r.hi;
    if (good) {
      const double youngest = std::min_element(g.begin(), g.end())->first;
      const double oldest = std::max_element(g.begin(), g.end())->first;
      good = r.age > 0.5 * youngest && r.age < oldest;
      const bool one = fit->boundary == statistics::MlaBoundary::OnePopulation;
      boundaries += fit->boundary != statistics::MlaBoundary::None;
      // A boundary is said; one population's is the weighted mean of the
      // log ages.
      good = good && (fit->boundary != statistics::MlaBoundary::None) ==
                         !r.note.empty();
      if (one) {
        double sum_w = 0, sum_wz = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
          const double e = s.sigma[i] / s.age[i], w = 1 / (e * e);
          sum_w += w;
          sum_wz += w * std::log(s.age[i]);
        }
        good = good && std::fabs(fit->gamma - sum_wz / sum_w) < 1e-12;
      }
    }
    if (!good) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << ": " << r.note << " found " << r.found
                    << " age " << r.age << " se " << (r.se ? *r.se : -1)
                    << " n " << g.size() << " b "
                    << (fit ? static_cast<int>(fit->boundary) : 9) << " sigma "
                    << (fit ? fit->sigma : 0) << " p " << (fit ? fit->p : 0);
    }
  }
  EXPECT_EQ(failures, 0);
  // One population: most are at a boundary.
  EXPECT_GT(boundaries, 150);
}

TEST(MdaMla, AMaximumJustInsideTheBoundaryIsFound) {
  // Young samples whose best fit lies near the boundaries (p near 1 or 0),
  // and the age where the profile computed here is highest: a climb that
  // reaches the edge p = 1 stays there, since the dispersion has no slope
  // on it, and one on the ridge p = 0 may miss a maximum inside.
  const std::pair<uint64_t, double> kCases[] = {
      {53, 238.8667}, {149, 241.5677}, {231, 51.0234}, {261, 122.5983}};
  for (const auto& [seed, age] : kCases) {
    const Grains g = young_sample(seed);
    auto fit = statistics::fit_minimum_age_model(sample_of(g));
    ASSERT_TRUE(fit.has_value());
    EXPECT_EQ(fit->boundary, statistics::MlaBoundary::None) << seed;
    EXPECT_GE(fit->log_likelihood,
              profile_at(log_ages(g), std::log(age)) - 1e-6)
        << seed;
  }
}

// Two grains near 248 Ma below a cluster of nine at 258 Ma, and twenty
// older: the likelihood over the minimum age has a maximum at each, the
// higher at 257. A single climb from the youngest grains stopped at 247.80.
Grains two_minima() {
  return {{248.9, 2.23}, {246.9, 2.23}, {258.0, 1.68}, {258.3, 1.68},
          {258.0, 1.68}, {260.1, 1.68}, {257.8, 1.68}, {257.9, 1.68},
          {257.8, 1.68}, {259.0, 1.68}, {258.2, 1.68}, {421.1, 4},
          {429.3, 4},    {304.9, 4},    {428.8, 4},    {356.6, 4},
          {515.8, 4},    {461.0, 4},    {522.1, 4},    {419.9, 4},
          {354.5, 4},    {491.7, 4},    {373.1, 4},    {423.2, 4},
          {468.0, 4},    {556.5, 4},    {417.4, 4},    {392.4, 4},
          {297.6, 4},    {559.5, 4},    {485.7, 4}};
}

// An ordinary sample without a young population: 300 grains spread evenly
// in log age over 1,124-4,094 Ma, errors 0.5 to 2 %; seed 102 gives ages
// of 1,111-4,105 Ma, on which the single climb's optimiser failed.
Grains spread_sample(uint64_t seed) {
  Draws d(seed);
  Grains g;
  for (int i = 0; i < 300; ++i) {
    const double t = 1124 * std::exp(std::log(4094.0 / 1124) * d.uniform());
    const double sigma = 0.01 * t * (0.5 + 1.5 * d.uniform());
    g.emplace_back(t + sigma * d.normal(), sigma);
  }
  return g;
}

struct Finding {
  const char* why;
  Grains grains;
  bool found;
  bool boundary;
  double age;  // 0: not checked
};

TEST(MdaMla, TheSamplesThatStoppedARunGiveAnAgeOrSayWhy) {
  const Finding kFindings[] = {
      {"4 equal grains: one population", Grains(4, {100, 1}), true, true, 100},
      {"one grain with a subnormal error",
       {{100, 1e-40}, {101, 1}, {102, 1}, {150, 2}},
       false,
       false,
       0},
      {"subnormal errors only",
       {{100, 1e-40}, {100, 1e-41}, {100, 1e-42}},
       false,
       false,
       0},
      {"300 grains over 1,111-4,105 Ma", spread_sample(102), true, false, 0},
  };
  for (const Finding& f : kFindings) {
    MdaResult r = statistics::minimum_age_model(sample_of(f.grains));
    ASSERT_EQ(r.found, f.found) << f.why;
    if (!f.found) {
      // The reason, with the line of the grain.
      EXPECT_NE(r.note.find("line 1 "), std::string::npos) << r.note;
      continue;
    }
    EXPECT_TRUE(std::isfinite(r.age)) << f.why;
    EXPECT_EQ(r.note.rfind("the grains are one population", 0) == 0, f.boundary)
        << f.why << ": " << r.note;
    if (f.age > 0) {
      EXPECT_NEAR(r.age, f.age, 1e-9 * f.age) << f.why;
    }
  }
  // The 300 grains: at least as likely as the profile computed here.
  const LogAges a = log_ages(spread_sample(102));
  auto fit = statistics::fit_minimum_age_model(sample_of(spread_sample(102)));
  ASSERT_TRUE(fit.has_value());
  EXPECT_GE(fit->log_likelihood, profile_at(a, fit->gamma) - 1e-6);
}

TEST(MdaMla, TheGlobalMaximumOfTwo) {
  const LogAges a = log_ages(two_minima());
  // The profile, computed here: a maximum below 252 Ma, a dip, a higher
  // maximum above.
  double young = -INFINITY, old = -INFINITY, dip = INFINITY;
  for (int k = 0; k <= 44; ++k) {
    const double age = 240 + 0.5 * k;
    const double v = profile_at(a, std::log(age));
    if (age < 251) young = std::max(young, v);
    if (age >= 251 && age <= 254) dip = std::min(dip, v);
    if (age > 254) old = std::max(old, v);
  }
  ASSERT_LT(dip, young - 0.5);
  ASSERT_GT(old, young + 0.5);
  auto fit = statistics::fit_minimum_age_model(sample_of(two_minima()));
  ASSERT_TRUE(fit.has_value());
  EXPECT_EQ(fit->boundary, statistics::MlaBoundary::None);
  EXPECT_GT(std::exp(fit->gamma), 254);
  EXPECT_GE(fit->log_likelihood, old - 1e-6);
  EXPECT_GE(fit->log_likelihood, profile_at(a, fit->gamma) - 1e-6);
  // The age the single climb gave is the lower maximum.
  EXPECT_GT(fit->log_likelihood, profile_at(a, std::log(247.804)) + 0.5);
  // Its own log-likelihood, as written afresh here.
  EXPECT_NEAR(fit->log_likelihood,
              log_likelihood(a.z, a.s, fit->gamma, fit->sigma, fit->p), 1e-9);
}

}  // namespace
}  // namespace stats_test
