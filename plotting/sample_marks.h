// What is drawn of the measurements themselves: histogram bins and peak
// labels.
#pragma once

#include <string>
#include <vector>

namespace plotting {

// One histogram bar: [left, right) in x, its height in density units.
struct Bin {
  double left, right, height;
};

// Bins of `width` x units on multiples of it, holding the finite values;
// each bar's height is its count over (n * width), n the finite values,
// so that the bars have the area of the density curve. Empty bins are left
// out. Throws Error when a value lies too many bins from zero to count them.
std::vector<Bin> histogram_bins(const std::vector<double>& values,
                                double width);

// A peak's x with as many decimals as a thousandth of the x span needs.
std::string peak_label(double x, double span);

}  // namespace plotting
