// Axis ticks at round numbers, and their labels.
#pragma once

#include <string>
#include <vector>

namespace figure {

// Round-number ticks for an axis: steps of 1, 2 or 5 times a power of ten.
// The first and last tick enclose the data, and the axis runs between them;
// only where a tick would lie beyond the largest double does the axis end
// at the last finite one, short of the data.
struct Ticks {
  std::vector<double> values;
  std::vector<std::string> labels;  // same length as values
  double low() const { return values.front(); }
  double high() const { return values.back(); }
};

// Ticks for data between `low` and `high`, with at most `max_intervals`
// steps between the first and the last tick (at least one step). An empty
// or non-finite range gets the ticks of 0..1; a single value gets a small
// range around it; a range narrower than kLeastSpan is widened upwards to
// it (subnormal data then lies at its low end). Every tick value is finite.
inline constexpr double kLeastSpan = 1e-300;
Ticks choose_ticks(double low, double high, int max_intervals);

}  // namespace figure
