/*
 * Turns a sample into histogram bars of unit total area and formats the x value printed beside a
 * peak. The two functions share no state.
 */
#include "plot/sample_marks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "profiles/error.h"

namespace plot {

std::vector<Bin> histogram_bins(const std::vector<double>& values,
                                double width) {
  // Bin numbers stay whole in a double up to 2^53.
  constexpr double kMostBins = 9007199254740992.0;
  // Bars sit on multiples of the width, so samples binned with one width line up. Values 0.1, 0.2
  // and 0.7 at width 0.5 give numbers 0, 0, 1 and heights 2/1.5 and 1/1.5.
  std::vector<double> numbers;
  numbers.reserve(values.size());
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    double k = std::floor(v / width);
    // Negated so that a NaN quotient is refused too.
    if (!(std::fabs(k) < kMostBins)) {
      char buf[96];
      std::snprintf(buf, sizeof buf,
                    "--histogram %g: bins too narrow for the value %g", width,
                    v);
      throw profiles::Error(buf);
    }
    numbers.push_back(k);
  }
  std::sort(numbers.begin(), numbers.end());
  const double n = static_cast<double>(numbers.size());
  std::vector<Bin> bins;
  for (std::size_t at = 0; at < numbers.size();) {
    std::size_t end = at;
    while (end < numbers.size() && numbers[end] == numbers[at]) ++end;
    double k = numbers[at];
    bins.push_back({k * width, (k + 1) * width,
                    static_cast<double>(end - at) / (n * width)});
    at = end;
  }
  return bins;
}

std::string peak_label(double x, double span) {
  int decimals = 0;
  if (span > 0 && std::isfinite(span)) {
    // Digits fine enough for a thousandth of the span: 50 gives 0.05, whose negated logarithm 1.3
    // rounds up to 2 decimals.
    decimals =
        std::clamp(static_cast<int>(std::ceil(-std::log10(span / 1000))), 0, 6);
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  std::string label = buf;
  // A value that rounds to zero is shown without its sign.
  if (label[0] == '-' && label.find_first_of("123456789") == std::string::npos)
    label.erase(0, 1);
  return label;
}

}  // namespace plot
