/*
 * Checks that stacked panels can share one density axis, and that the option for it is refused
 * unless the picture is stacked. The layout is examined directly through plan_layout, without
 * drawing, while the refusal goes through plot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pdplot/command_line.h"
#include "plotting/plot.h"
#include "plotting/plot_layout.h"
#include "plotting/svg_plot.h"

namespace plotting {
namespace {

// A bell of height top at centre over x from 0 to 20. The cumulative is a plain running sum capped
// at 100, enough for a rising curve but not scaled to end at 100.
Series hump(const std::string& name, double centre, double top) {
  Profile p;
  p.name = name;
  double sum = 0;
  for (int i = 0; i <= 400; ++i) {
    double x = i * 0.05;
    double d = top * std::exp(-(x - centre) * (x - centre) / 2);
    sum += d;
    p.x.push_back(x);
    p.density.push_back(d);
    p.cumulative.push_back(std::min(100.0, sum));
  }
  return series_of(p);
}

// Stacked with --same-scale, every panel has the density axis of the
// highest curve, however tall each panel and whatever its rug; without
// it each has its own.
TEST(SameScale, StackedPanelsShareOneDensityAxis) {
  // The highest curve is the last, so panels[2] is the reference for the others below.
  const std::vector<Series> three = {hump("a.prob", 5, 0.1),
                                     hump("b.prob", 10, 0.05),
                                     hump("c.prob", 15, 0.4)};
  PlotSettings s;
  s.stack = true;
  s.height = 490;
  // Planned before same_scale is set: tops of 0.1 and 0.4 then give axes that end at different
  // heights.
  Layout own = plan_layout(three, s);
  EXPECT_NE(own.panels[0].yt.high(), own.panels[2].yt.high());
  for (bool rug : {false, true}) {
    s.same_scale = true;
    s.rug = rug;
    std::vector<Series> drawn = three;
    // Only the middle panel gets values, so the rug's row is wanted in one panel and not in its
    // neighbours, and the axes must agree all the same.
    if (rug) drawn[1].values = std::vector<double>{9, 10, 11};  // a rug row
    Layout one = plan_layout(drawn, s);
    for (const Panel& p : one.panels) {
      EXPECT_EQ(p.yt.values, one.panels[2].yt.values) << "rug " << rug;
      EXPECT_EQ(p.yt.labels, one.panels[2].yt.labels);
      EXPECT_GE(p.yt.high(), 0.4);
      EXPECT_EQ(p.density.y_high, one.panels[2].density.y_high);
    }
  }
}

TEST(SameScale, IsAnOptionOfStackedPictures) {
  // The parser takes the two switches together; the rule that one needs the other is tested on
  // plot below.
  pdplot::CommandLine cl =
      pdplot::parse_command_line({"--stack", "--same-scale", "a.prob"});
  EXPECT_TRUE(cl.settings.same_scale);
  PlotRequest request;
  request.profiles.push_back(
      {"a", "a.prob", hump("a.prob", 5, 0.1).profile, {}, {}});
  request.options.picture.same_scale = true;
  try {
    plot(request);
    FAIL() << "--same-scale without --stack drew";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "--same-scale is for stacked panels: give --stack too");
  }
  // plot was given a copy, so the same request serves again, and stacking is the only change
  // between refusal and picture.
  request.options.picture.stack = true;
  EXPECT_FALSE(plot(request).svg.empty());
}

}  // namespace
}  // namespace plotting
