// What is drawn of the measurements themselves: histogram bins and peak
// labels.
#pragma once

#include <cstddef>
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

// A sample's empirical distribution function as steps, in percent, from
// x = from to x = to: 0 up to the lowest finite value, k / n after the
// kth, n the finite values; each level moved by `shift` percent and kept
// within 0 to 100 (the bounds of a confidence band). Empty without a
// finite value.
struct Steps {
  std::vector<double> x, y;
};
Steps edf_steps(const std::vector<double>& values, double from, double to,
                double shift = 0);

// The half width, in percent, of the Dvoretzky-Kiefer-Wolfowitz band of
// `confidence` percent about the EDF of n values: 100 sqrt(ln(2 / a) /
// (2 n)), a = 1 - confidence / 100.
double dkw_half_width(double confidence, std::size_t n);

// Where two samples' EDFs are furthest apart: at x, one at `low` percent
// and the other at `high`.
struct EdfGap {
  double x = 0, low = 0, high = 0;
};

// The gaps that make the two-sample statistics of samples a and b: the
// Kolmogorov-Smirnov D = sup |F_a - F_b| at `ks`, and Kuiper's V = sup
// (F_a - F_b) + sup (F_b - F_a) at `a_above` and `b_above` (a gap of
// zero height where one EDF never rises above the other). The first x
// of each sup is taken. Empty samples give `found` false.
struct EdfGaps {
  bool found = false;
  double d = 0, v = 0;  // as fractions
  EdfGap ks, a_above, b_above;
};
EdfGaps edf_gaps(const std::vector<double>& a, const std::vector<double>& b);

// A peak's x with as many decimals as a thousandth of the x span needs.
std::string peak_label(double x, double span);

}  // namespace plotting
