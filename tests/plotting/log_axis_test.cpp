/*
 * Checks the logarithmic x axis from its ticks up to the finished picture. log_ticks is tested
 * directly on a table given in x, converted to log10 on the way in and back on the way out. The
 * tests of drawing build a request from ages(), whose density has a single hump near 100, and look
 * for tick and peak labels in the SVG that plot() returns, or for the exact message when options
 * contradict each other. The last test covers only how the command line stores the two options.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "figure/log_ticks.h"
#include "pdplot/command_line.h"
#include "plotting/plot.h"
#include "plotting/plot_layout.h"

namespace plotting {
namespace {

struct TickCase {
  const char* why;
  double low, high, length;  // of x, not its log
  bool within;
  double first, last;                 // the axis' ends, in x
  std::vector<std::string> labelled;  // the labels written, in order
  std::size_t marks;                  // every tick, labelled or not
};

// Marks stand at 1 to 9 times each power of ten. From 50 to 5000 that is 5 (50 to 90), 9 (100 to
// 900) and 5 (1000 to 5000), 19 in all, whatever the length; the length decides only which get a
// label. From 15 to 850 it is 20 to 90 and 100 to 800, 16 marks, as neither 10 nor 900 is within
// the range. Over nine decades only the 10 powers themselves are left.
const TickCase kTicks[] = {
    {"ages from 50 to 4500 Ma",
     50,
     4500,
     800,
     false,
     50,
     5000,
     {"50", "100", "200", "500", "1000", "2000", "5000"},
     19},
    {"a narrow axis keeps the decades",
     50,
     4500,
     120,
     false,
     50,
     5000,
     {"100", "1000"},
     19},
    {"nine decades: decades alone",
     1e-3,
     1e6,
     800,
     false,
     1e-3,
     1e6,
     {"0.001", "0.01", "0.1", "1", "10", "100", "1000", "10000", "100000",
      "1000000"},
     10},
    {"within a decade every tick",
     20,
     60,
     800,
     false,
     20,
     60,
     {"20", "30", "40", "50", "60"},
     5},
    {"a range given is kept exactly",
     15,
     850,
     800,
     true,
     15,
     850,
     {"20", "50", "100", "200", "500"},
     16},
    {"far decades in exponent form",
     1e-12,
     1e-9,
     800,
     false,
     1e-12,
     1e-9,
     {"1e-12", "2e-12", "5e-12", "1e-11", "2e-11", "5e-11", "1e-10", "2e-10",
      "5e-10", "1e-9"},
     28},
};

TEST(LogAxis, TicksAtDecadesAndBetween) {
  for (const TickCase& c : kTicks) {
    figure::Ticks t = figure::log_ticks(std::log10(c.low), std::log10(c.high),
                                        c.length, c.within);
    std::vector<std::string> labelled;
    // A tick without a label has an empty string in its place, so the labels alone do not tell how
    // many ticks there are.
    for (const std::string& l : t.labels) {
      if (!l.empty()) labelled.push_back(l);
    }
    EXPECT_EQ(labelled, c.labelled) << c.why;
    EXPECT_EQ(t.values.size(), c.marks) << c.why;
    if (!c.within) {
      // The tolerance is relative because the ends go down to 1e-12, where a fixed one of 1e-9
      // would accept almost anything.
      EXPECT_NEAR(std::pow(10, t.low()), c.first, c.first * 1e-9) << c.why;
      EXPECT_NEAR(std::pow(10, t.high()), c.last, c.last * 1e-9) << c.why;
    }
    EXPECT_TRUE(std::is_sorted(t.values.begin(), t.values.end())) << c.why;
  }
}

// A normal curve in ln x, centred at ln 100 with a deviation of 0.05, divided by x to give a
// density in x. Rows are 4.5 apart, so none falls on 100; the highest is the 22nd step, x = 99,
// which is why the tests look for a peak at 99.00.
samples::NamedProfile ages(const std::string& name) {
  samples::NamedProfile p{name, name + ".kde", {}, {}, {}};
  p.profile.name = name + ".kde";
  double sum = 0;
  for (int i = 0; i <= 1000; ++i) {
    double x = i * 4.5;  // 0 to 4500, the first row at 0
    // The floor of 1e-9 keeps the logarithm and the division finite in the row at x = 0; z is then
    // about -507 and the density comes out as 0.
    double z = (std::log(std::max(x, 1e-9)) - std::log(100.0)) / 0.05;
    double d = std::exp(-z * z / 2) / std::max(x, 1e-9);
    sum += d;
    p.profile.x.push_back(x);
    p.profile.density.push_back(d);
    p.profile.cumulative.push_back(sum);
  }
  // Scaling has to wait until sum holds the total; the last row then reaches 100.
  for (double& c : p.profile.cumulative) c = 100 * c / sum;
  return p;
}

PlotRequest request_of(bool log_estimate) {
  PlotRequest r;
  r.profiles.push_back(ages("z"));
  // Must equal the profile.name that ages("z") sets, as the estimate is listed by that name.
  if (log_estimate) r.log_estimates.push_back("z.kde");
  r.options.peaks = true;
  r.options.peak_options.min_pairs = 0;
  return r;
}

// An estimate of ln x is drawn on a log axis unless told otherwise, its
// peak labelled in x; x of 0 has no place on it and is left out.
TEST(LogAxis, AnEstimateOfLnXIsDrawnOnALogAxis) {
  std::string svg = plot(request_of(true)).svg;
  EXPECT_NE(svg.find(">1000</text>"), std::string::npos);
  EXPECT_NE(svg.find(">50</text>"), std::string::npos);
  EXPECT_NE(svg.find(">99.00</text>"), std::string::npos)
      << "the grid's row at 99";
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  // --log-x asks for the same of any profile.
  PlotRequest asked = request_of(false);
  // Both ways of asking must give the same picture, byte for byte.
  asked.options.picture.log_x = true;
  EXPECT_EQ(plot(asked).svg, svg);
  // A linear axis is the default of the rest.
  EXPECT_EQ(plot(request_of(false)).svg.find(">50</text>"), std::string::npos);
}

TEST(LogAxis, WhatALogAxisCannotDrawIsRefusedWithWhy) {
  struct Refusal {
    bool log_estimate;
    void (*set)(PlotOptions&);
    const char* message;
  };
  // Bins of width 10 would shrink along a log axis: 50 to 60 covers 0.079 of a decade, 1000 to
  // 1010 only 0.004. A range starting at 0 is refused because 0 has no logarithm.
  const Refusal refusals[] = {
      {true, [](PlotOptions& o) { o.linear_x = true; },
       "--linear-x: z.kde is an estimate of ln x (kde --log), whose density "
       "is read on a log x axis; leave out --linear-x"},
      {false,
       [](PlotOptions& o) {
         o.linear_x = true;
         o.picture.log_x = true;
       },
       "--linear-x and --log-x: give one of them"},
      {true, [](PlotOptions& o) { o.picture.histogram_width = 10; },
       "--histogram: bins of one width in x are not drawn for z.kde (an "
       "estimate of ln x) on a log x axis; leave out --histogram"},
      {false,
       [](PlotOptions& o) {
         o.picture.log_x = true;
         o.picture.xrange = XRange{0, 4500};
       },
       "--xrange: --log-x shows x above 0 only; give LOW above 0"},
  };
  for (const Refusal& r : refusals) {
    PlotRequest request = request_of(r.log_estimate);
    r.set(request.options);
    try {
      plot(request);
      ADD_FAILURE() << "drew: " << r.message;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
}

TEST(LogAxis, OptionsOfPdplot) {
  pdplot::CommandLine cl = pdplot::parse_command_line({"--log-x", "a.prob"});
  // log_x is a setting of the picture, while linear_x is kept beside the settings, just as
  // PlotOptions keeps it beside picture.
  EXPECT_TRUE(cl.settings.log_x);
  EXPECT_TRUE(pdplot::parse_command_line({"--linear-x", "a.kde"}).linear_x);
}

}  // namespace
}  // namespace plotting
