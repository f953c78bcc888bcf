/*
 * Picks the youngest grains of a sample and turns them into an age with its interval. Grains enter
 * through a check that rejects unusable values and errors, and are then handled as indices sorted
 * by age plus a multiple of sigma. The selections of several grains differ in which indices they
 * keep and share one weighted mean, while a single grain is reported with its own error. A
 * dispatcher maps each method to its function and keeps the density profile for the two methods
 * that read it. The name table serves both parsing and printing.
 */
#include "statistics/mda.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "suite/arguments.h"
#include "suite/error.h"

namespace statistics {

namespace {

struct MethodName {
  MdaMethod method;
  const char* name;
};

// The order here is the order all_mda_methods returns. Ysg must stay first, because the error text
// in parse_mda_methods puts a comma before every method but that one.
constexpr MethodName kMethodNames[] = {
    {MdaMethod::Ysg, "YSG"},     {MdaMethod::Yc1s2, "YC1s2"},
    {MdaMethod::Yc2s3, "YC2s3"}, {MdaMethod::Y3za, "Y3Za"},
    {MdaMethod::Y3zo, "Y3Zo"},   {MdaMethod::Ysp, "YSP"},
    {MdaMethod::Ypp, "YPP"},     {MdaMethod::Tau, "tau"},
    {MdaMethod::Ydz, "YDZ"},     {MdaMethod::Mla, "MLA"}};

constexpr double kZ95 = 1.96;

// The grains' indices sorted by the key, ties in file order.
template <class Key>
std::vector<std::size_t> sorted_by(const MdaSample& s, Key key) {
  std::vector<std::size_t> order(s.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // A NaN key would break the strict ordering the sort requires; make_mda_sample keeps such grains
  // out.
  std::stable_sort(
      order.begin(), order.end(),
      [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  return order;
}

std::vector<std::size_t> by_age_plus(const MdaSample& s, double k) {
  return sorted_by(s, [&](std::size_t i) { return s.age[i] + k * s.sigma[i]; });
}

// The running weighted sums of a growing set of grains (West's update), so
// that every prefix's MSWD costs one step.
struct RunningMean {
  double weight = 0, mean = 0, squares = 0;
  std::size_t n = 0;
  void add(double t, double w) {
    ++n;
    weight += w;
    double delta = t - mean;
    // The weight must already include this grain, and delta must be taken from the old mean: the
    // sum of squares below multiplies the distance to the old mean by the distance to the new one.
    mean += delta * w / weight;
    squares += w * delta * (t - mean);
  }
  // Needs at least two grains, as one would divide by zero.
  double mswd() const { return squares / static_cast<double>(n - 1); }
};

}  // namespace

const char* mda_method_name(MdaMethod method) {
  for (const MethodName& m : kMethodNames) {
    if (m.method == method) return m.name;
  }
  return "";
}

// The match is exact, case included: "tau" is found, "Tau" is not.
std::optional<MdaMethod> mda_method_named(const std::string& name) {
  for (const MethodName& m : kMethodNames) {
    if (name == m.name) return m.method;
  }
  return std::nullopt;
}

std::vector<MdaMethod> all_mda_methods() {
  std::vector<MdaMethod> all;
  for (const MethodName& m : kMethodNames) all.push_back(m.method);
  return all;
}

MdaSample make_mda_sample(const std::vector<float>& value,
                          const std::vector<float>& error,
                          const std::vector<int64_t>& line,
                          const std::string& file) {
  MdaSample s;
  for (std::size_t i = 0; i < value.size(); ++i) {
    float v = value[i], e = error[i];
    const char* wrong = nullptr;
    // NaN is tested first because it compares false with everything, so the tests for 0 and below
    // would let it through.
    if (std::isnan(v)) {
      wrong = "the value is NaN";
    } else if (std::isnan(e)) {
      wrong = "the error is NaN";
    } else if (std::isinf(v) || std::isinf(e)) {
      wrong = "an infinite value or error";
    } else if (e == 0) {
      wrong = "error 0";
    } else if (e < 0) {
      wrong = "a negative error";
    }
    if (wrong != nullptr) {
      throw suite::Error("sample " + file + ":" + std::to_string(line[i]) +
                         ": " + wrong +
                         ": each grain needs a finite age and an error "
                         "above 0 (the methods weight a grain by "
                         "1/error^2)");
    }
    s.value.push_back(v);
    s.error.push_back(e);
    s.age.push_back(v);
    s.sigma.push_back(e);
    s.line.push_back(line[i]);
  }
  return s;
}

// Needs at least one grain, or the sums divide zero by zero. For 100 +- 1 and 103 +- 2 the weights
// are 1 and 0.25, so the age is 125.75 / 1.25 = 100.6, se is 0.894 and the MSWD is (0.36 + 1.44) /
// 1 = 1.8.
MdaResult weighted_mean(const MdaSample& s,
                        const std::vector<std::size_t>& grains) {
  double sum_w = 0, sum_wt = 0;
  for (std::size_t i : grains) {
    double w = 1 / (s.sigma[i] * s.sigma[i]);
    sum_w += w;
    sum_wt += w * s.age[i];
  }
  MdaResult r;
  r.found = true;
  r.age = sum_wt / sum_w;
  r.se = 1 / std::sqrt(sum_w);
  r.lo = r.age - kZ95 * *r.se;
  r.hi = r.age + kZ95 * *r.se;
  if (grains.size() >= 2) {
    double squares = 0;
    for (std::size_t i : grains) {
      double d = s.age[i] - r.age;
      squares += d * d / (s.sigma[i] * s.sigma[i]);
    }
    r.mswd = squares / static_cast<double>(grains.size() - 1);
  }
  r.grains = grains;
  std::sort(r.grains.begin(), r.grains.end());
  return r;
}

MdaResult youngest_single_grain(const MdaSample& s) {
  if (s.size() == 0) return {};
  // Sorting by age + 1 sigma lets a precise grain beat a younger but vague one: 105 +- 2 (107)
  // comes before 100 +- 10 (110).
  std::vector<std::size_t> order = by_age_plus(s, 1);
  std::size_t i = order.front();
  MdaResult r;
  r.found = true;
  r.age = s.age[i];
  r.se = s.sigma[i];
  r.lo = r.age - kZ95 * s.sigma[i];
  r.hi = r.age + kZ95 * s.sigma[i];
  r.grains = {i};
  return r;
}

std::vector<std::size_t> youngest_cluster(const MdaSample& s, double k,
                                          std::size_t least) {
  std::vector<std::size_t> order = by_age_plus(s, k);
  for (std::size_t i = 0; i < order.size(); ++i) {
    double top = s.age[order[i]] + k * s.sigma[order[i]];
    std::size_t end = i + 1;
    // Each grain is compared with the top of the cluster's first grain, the lowest top in it, and
    // intervals that only touch do not overlap. With k = 1, 100 +- 2 has its top at 102: 103 +- 2
    // starts at 101 and joins, 105 +- 3 starts at 102 and ends the cluster.
    while (end < order.size() &&
           s.age[order[end]] - k * s.sigma[order[end]] < top)
      ++end;
    if (end - i >= least) {
      return {order.begin() + static_cast<std::ptrdiff_t>(i),
              order.begin() + static_cast<std::ptrdiff_t>(end)};
    }
  }
  return {};
}

MdaResult youngest_cluster_1s(const MdaSample& s) {
  std::vector<std::size_t> cluster = youngest_cluster(s, 1, 2);
  if (cluster.empty()) return {};
  return weighted_mean(s, cluster);
}

MdaResult youngest_cluster_2s(const MdaSample& s) {
  std::vector<std::size_t> cluster = youngest_cluster(s, 2, 3);
  if (cluster.empty()) return {};
  return weighted_mean(s, cluster);
}

MdaResult youngest_three_any(const MdaSample& s) {
  if (s.size() < 3) return {};
  // With k = 0 the errors play no part in the choice, only in the mean.
  std::vector<std::size_t> order = by_age_plus(s, 0);
  order.resize(3);
  return weighted_mean(s, order);
}

MdaResult youngest_three_overlapping(const MdaSample& s) {
  std::vector<std::size_t> cluster = youngest_cluster(s, 2, 3);
  if (cluster.empty()) return {};
  // The cluster has at least three grains, so this only shortens it, to those lowest in age + 2
  // sigma.
  cluster.resize(3);
  return weighted_mean(s, cluster);
}

MdaResult youngest_statistical_population(const MdaSample& s) {
  std::vector<std::size_t> order = by_age_plus(s, 0);
  auto weight = [&](std::size_t i) { return 1 / (s.sigma[i] * s.sigma[i]); };
  for (std::size_t first = 0; first + 1 < order.size(); ++first) {
    RunningMean run;
    run.add(s.age[order[first]], weight(order[first]));
    run.add(s.age[order[first + 1]], weight(order[first + 1]));
    // The search settles on the first adjacent pair, by age, with an MSWD below 1; later starts
    // are not tried.
    if (!(run.mswd() < 1)) continue;
    // Every longer run from `first` on; the MSWD nearest 1 wins, the
    // shortest of equals.
    std::size_t best_end = first + 2;
    double best = std::fabs(run.mswd() - 1);
    // For ages 100, 101 and 102, all +- 1, the pair gives 0.5 and the three give 1, so all three
    // are kept. With 103 as the third the MSWD is 2.33, further from 1 than 0.5, and the pair
    // stays.
    for (std::size_t end = first + 3; end <= order.size(); ++end) {
      run.add(s.age[order[end - 1]], weight(order[end - 1]));
      double off = std::fabs(run.mswd() - 1);
      if (off < best) {
        best = off;
        best_end = end;
      }
    }
    return weighted_mean(
        s, {order.begin() + static_cast<std::ptrdiff_t>(first),
            order.begin() + static_cast<std::ptrdiff_t>(best_end)});
  }
  return {};
}

MdaResult MdaRun::result(MdaMethod method) {
  auto profile = [&]() -> const MdaProfile& {
    // Kept in the object, so YPP and tau on the same run build it once. Nothing locks it, so one
    // run must not be shared between threads.
    if (!profile_) profile_ = mda_profile(sample_);
    return *profile_;
  };
  switch (method) {
    case MdaMethod::Ysg:
      return youngest_single_grain(sample_);
    case MdaMethod::Yc1s2:
      return youngest_cluster_1s(sample_);
    case MdaMethod::Yc2s3:
      return youngest_cluster_2s(sample_);
    case MdaMethod::Y3za:
      return youngest_three_any(sample_);
    case MdaMethod::Y3zo:
      return youngest_three_overlapping(sample_);
    case MdaMethod::Ysp:
      return youngest_statistical_population(sample_);
    case MdaMethod::Ypp:
      return youngest_graphical_peak(sample_, profile());
    case MdaMethod::Tau:
      return tau_method(sample_, profile());
    case MdaMethod::Ydz:
      return youngest_detrital_zircon(sample_, seed_);
    case MdaMethod::Mla:
      return minimum_age_model(sample_);
  }
  return {};
}

std::vector<MdaMethod> parse_mda_methods(const std::string& option,
                                         const std::string& text) {
  std::vector<MdaMethod> methods;
  for (const std::string& name : suite::split_list(text)) {
    std::optional<MdaMethod> method = mda_method_named(name);
    if (!method) {
      std::string message = option + " needs a comma list of ";
      for (MdaMethod m : all_mda_methods()) {
        if (m != MdaMethod::Ysg) message += ", ";
        message += mda_method_name(m);
      }
      message += ", not \"";
      message += name;
      message += '"';
      throw suite::Error(message);
    }
    // Checked by method as the list grows, so the result holds no duplicates and keeps the order
    // given.
    if (std::find(methods.begin(), methods.end(), *method) != methods.end()) {
      std::string message = option + " names ";
      message += name;
      message += " twice";
      throw suite::Error(message);
    }
    methods.push_back(*method);
  }
  return methods;
}

}  // namespace statistics
