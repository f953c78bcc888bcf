#include "plotting/sample_marks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "suite/error.h"

namespace plotting {

namespace {

std::vector<double> finite_sorted(const std::vector<double>& values) {
  std::vector<double> out;
  for (double v : values) {
    if (std::isfinite(v)) out.push_back(v);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

Steps edf_steps(const std::vector<double>& values, double from, double to,
                double shift) {
  std::vector<double> sorted = finite_sorted(values);
  Steps steps;
  if (sorted.empty()) return steps;
  const double n = static_cast<double>(sorted.size());
  auto level = [&](std::size_t k) {
    return std::clamp(100 * (static_cast<double>(k) / n) + shift, 0.0, 100.0);
  };
  steps.x.push_back(std::min(from, sorted.front()));
  steps.y.push_back(level(0));
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    steps.x.push_back(sorted[k]);
    steps.y.push_back(level(k));
    steps.x.push_back(sorted[k]);
    steps.y.push_back(level(k + 1));
  }
  steps.x.push_back(std::max(to, sorted.back()));
  steps.y.push_back(level(sorted.size()));
  return steps;
}

EdfGaps edf_gaps(const std::vector<double>& a, const std::vector<double>& b) {
  EdfGaps gaps;
  std::vector<double> sa = finite_sorted(a), sb = finite_sorted(b);
  if (sa.empty() || sb.empty()) return gaps;
  gaps.found = true;
  const double na = static_cast<double>(sa.size());
  const double nb = static_cast<double>(sb.size());
  // Step 1: both EDFs just after each value of either, in one merge.
  std::size_t i = 0, j = 0;
  double most = 0, least = 0;  // of F_a - F_b
  gaps.a_above = gaps.b_above = gaps.ks = {std::min(sa[0], sb[0]), 0, 0};
  while (i < sa.size() || j < sb.size()) {
    double x =
        j == sb.size() || (i < sa.size() && sa[i] <= sb[j]) ? sa[i] : sb[j];
    while (i < sa.size() && sa[i] == x) ++i;
    while (j < sb.size() && sb[j] == x) ++j;
    double fa = static_cast<double>(i) / na, fb = static_cast<double>(j) / nb;
    double diff = fa - fb;
    EdfGap gap{x, 100 * std::min(fa, fb), 100 * std::max(fa, fb)};
    // Step 2: the first x of each sup.
    if (diff > most) {
      most = diff;
      gaps.a_above = gap;
    }
    if (diff < least) {
      least = diff;
      gaps.b_above = gap;
    }
  }
  gaps.d = std::max(most, -least);
  bool a_first =
      most > -least || (most == -least && gaps.a_above.x <= gaps.b_above.x);
  gaps.ks = a_first ? gaps.a_above : gaps.b_above;
  gaps.v = most - least;
  return gaps;
}

double dkw_half_width(double confidence, std::size_t n) {
  double alpha = 1 - confidence / 100;
  return 100 * std::sqrt(std::log(2 / alpha) / (2 * static_cast<double>(n)));
}

std::vector<Bin> histogram_bins(const std::vector<double>& values,
                                double width) {
  // Bin numbers stay whole in a double up to 2^53.
  constexpr double kMostBins = 9007199254740992.0;
  std::vector<double> numbers;
  numbers.reserve(values.size());
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    double k = std::floor(v / width);
    if (!(std::fabs(k) < kMostBins)) {
      char buf[96];
      std::snprintf(buf, sizeof buf,
                    "--histogram %g: bins too narrow for the value %g", width,
                    v);
      throw suite::Error(buf);
    }
    numbers.push_back(k);
  }
  std::sort(numbers.begin(), numbers.end());
  const double n = static_cast<double>(numbers.size());
  constexpr double kMax = std::numeric_limits<double>::max();
  std::vector<Bin> bins;
  for (std::size_t at = 0; at < numbers.size();) {
    std::size_t end = at;
    while (end < numbers.size() && numbers[end] == numbers[at]) ++end;
    double k = numbers[at];
    const auto count = static_cast<double>(end - at);
    // Wide bins of many values: n * width may overflow where the height
    // does not.
    double height =
        std::isfinite(n * width) ? count / (n * width) : count / n / width;
    if (!std::isfinite(height)) {
      char buf[96];
      std::snprintf(buf, sizeof buf,
                    "--histogram %g: bins too narrow to draw (their bars "
                    "would be infinitely high)",
                    width);
      throw suite::Error(buf);
    }
    // The edges of a bin at the end of the double range stay finite.
    bins.push_back(
        {std::max(k * width, -kMax), std::min((k + 1) * width, kMax), height});
    at = end;
  }
  return bins;
}

std::string peak_label(double x, double span) {
  // A thousandth of the span, as places after the point or as significant
  // digits; clamped as doubles, since the logarithm may be infinite.
  const bool known = span > 0 && std::isfinite(span);
  char buf[64];
  if (std::fabs(x) >= 1e15) {
    // Plain decimals would be long and end in noise.
    double digits =
        known ? std::ceil(std::log10(std::fabs(x) / (span / 1000))) : 1;
    std::snprintf(buf, sizeof buf, "%.*g",
                  static_cast<int>(std::clamp(digits, 1.0, 17.0)), x);
    return buf;
  }
  double decimals = known ? std::ceil(-std::log10(span / 1000)) : 0;
  std::snprintf(buf, sizeof buf, "%.*f",
                static_cast<int>(std::clamp(decimals, 0.0, 6.0)), x);
  std::string label = buf;
  // A value that rounds to zero is shown without its sign.
  if (label[0] == '-' && label.find_first_of("123456789") == std::string::npos)
    label.erase(0, 1);
  return label;
}

}  // namespace plotting
