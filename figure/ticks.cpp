#include "figure/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace figure {

namespace {

// Quotients such as 0.3 / 0.1 miss whole numbers by an ulp or so; a data
// bound that is a tick must not get a step of its own.
constexpr double kSlack = 1e-9;

// Exact decimal multiples: i * m * 10^k, dividing by the power of ten when
// k < 0 so that 3 * 0.1 comes out as 0.3.
double tick_value(long long i, int mantissa, int exponent) {
  double n = static_cast<double>(i * mantissa);
  return exponent >= 0 ? n * std::pow(10.0, exponent)
                       : n / std::pow(10.0, -exponent);
}

// Plain decimals with as many places as the step needs; exponent form
// where plain decimals would be long (tiny densities, huge x), each label
// with the digits it needs: 2.5e-7, 1e7.
std::string format_label(double value, int exponent, double largest) {
  if (value == 0) value = 0;  // never "-0"
  char buf[64];
  if (exponent >= -5 && largest < 1e7) {
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, -exponent), value);
    return buf;
  }
  if (value == 0) return "0";
  int own = static_cast<int>(std::floor(std::log10(std::fabs(value)) + kSlack));
  std::snprintf(buf, sizeof buf, "%.*e", std::max(0, own - exponent), value);
  std::string text = buf;
  std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  if (mantissa.find('.') != std::string::npos) {
    mantissa.erase(mantissa.find_last_not_of('0') + 1);
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  bool negative = text[e + 1] == '-';
  std::string power = text.substr(e + 2);
  power.erase(0, std::min(power.find_first_not_of('0'), power.size() - 1));
  return mantissa + "e" + (negative ? "-" : "") + power;
}

}  // namespace

Ticks choose_ticks(double low, double high, int max_intervals) {
  constexpr double kMax = std::numeric_limits<double>::max();
  if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
    low = 0;
    high = 1;
  }
  // A span lost in the precision of its bounds counts as a single value.
  double magnitude = std::max(std::fabs(low), std::fabs(high));
  if (high - low <= magnitude * 1e-12) {
    if (magnitude == 0) {
      low = 0;
      high = 1;
    } else {
      low = std::max(low - magnitude * 0.1, -kMax);
      high = std::min(high + magnitude * 0.1, kMax);
    }
  }
  // Steps must be normal doubles whose powers of ten are exact enough.
  if (high - low < kLeastSpan) high = low + kLeastSpan;
  // The bounds above keep every tick index, low / step, below 10^18.
  max_intervals = std::clamp(max_intervals, 1, 10000);

  // The rough step is span / max_intervals, taken in halves so that a span
  // near the double range stays finite.
  double half_rough = (high / 2 - low / 2) / max_intervals;
  int exponent =
      static_cast<int>(std::floor(std::log10(half_rough) + std::log10(2.0)));
  // Ten times 10^307 is the largest step with a finite value.
  exponent = std::clamp(exponent, -305, 307);
  int mantissa = 1;
  long long first = 0, last = 0;
  // The smallest of 1, 2, 5 times 10^exponent that fits, else 10 times:
  // that step exceeds the rough one, so it is at most one interval over.
  for (int m : {1, 2, 5, 10}) {
    double step = tick_value(1, m, exponent);
    first = static_cast<long long>(std::floor(low / step + kSlack));
    last = static_cast<long long>(std::ceil(high / step - kSlack));
    if (last - first <= max_intervals || m == 10) {
      mantissa = m;
      break;
    }
  }
  if (mantissa == 10) {
    mantissa = 1;
    ++exponent;
  }
  // An end tick beyond the largest double is dropped: the axis ends at the
  // last finite one and the data past it is cut off.
  auto finite_at = [&](long long i) {
    return std::isfinite(tick_value(i, mantissa, exponent));
  };
  while (first < last && !finite_at(first)) ++first;
  while (last > first && !finite_at(last)) --last;
  if (last == first) {
    if (finite_at(last + 1)) {
      ++last;
    } else {
      --first;
    }
  }

  Ticks ticks;
  for (long long i = first; i <= last; ++i) {
    ticks.values.push_back(tick_value(i, mantissa, exponent));
  }
  double largest =
      std::max(std::fabs(ticks.values.front()), std::fabs(ticks.values.back()));
  for (double v : ticks.values) {
    ticks.labels.push_back(format_label(v, exponent, largest));
  }
  return ticks;
}

}  // namespace figure
