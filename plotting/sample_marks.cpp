#include "plotting/sample_marks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "suite/error.h"

namespace plotting {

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
