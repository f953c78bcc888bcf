#include "plotting/panel_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "figure/svg_writer.h"
#include "plotting/plot_layout.h"
#include "plotting/svg_plot.h"

namespace plotting {
namespace {

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// A sample of narrow and broad humps at `centres`, each `height` high at
// its top, with those tops as its peaks; its cumulative column rises
// steeply where the names stand.
Series humps(const std::string& label, const std::vector<double>& centres,
             const std::vector<double>& widths,
             const std::vector<double>& heights) {
  Profile p;
  p.name = label + ".prob";
  const int rows = 3000;
  double sum = 0;
  Series one;
  for (int i = 0; i < rows; ++i) {
    double x = i * 100.0 / rows;
    double d = 0;
    for (std::size_t k = 0; k < centres.size(); ++k) {
      double z = (x - centres[k]) / widths[k];
      d += heights[k] * std::exp(-z * z / 2);
    }
    sum += d;
    p.x.push_back(x);
    p.density.push_back(d);
    p.cumulative.push_back(0);
  }
  double running = 0;
  for (int i = 0; i < rows; ++i) {
    running += p.density[i];
    p.cumulative[i] = 100 * running / sum;
  }
  one = series_of(p);
  one.label = label;
  // The peaks are the rows above both neighbours.
  for (int i = 1; i + 1 < rows; ++i) {
    if (p.density[i] > p.density[i - 1] && p.density[i] >= p.density[i + 1])
      one.peaks.push_back({p.x[i], p.density[i]});
  }
  return one;
}

// Three samples whose highest peaks stand in the top left corner, where a
// stacked panel's name goes, among lower ones close by.
std::vector<Series> three(std::size_t name_length) {
  std::string name(name_length, 'W');
  std::string other = name;
  other.front() = 'b';
  return {
      humps(name, {4, 7, 30, 33, 60, 62.5, 90}, {0.6, 0.8, 2, 1, 3, 1, 4},
            {1, 0.6, 0.3, 0.28, 0.1, 0.12, 0.05}),
      humps(other, {3, 20, 21.5, 50, 80}, {0.5, 1, 0.7, 5, 2},
            {2, 1.5, 1.2, 0.1, 0.6}),
      humps(std::string(name_length, 'x'), {10, 12, 40, 41.8, 70},
            {0.7, 0.9, 1.2, 0.9, 8}, {0.8, 0.75, 0.7, 0.65, 0.2}),
  };
}

// True when the segment from a to b comes within `clearance` of the box
// (taken at tenths of a pixel along it, as a renderer fills its stroke).
bool segment_meets(double ax, double ay, double bx, double by,
                   const TextBox& box, double clearance) {
  double length = std::hypot(bx - ax, by - ay);
  int steps = std::max(1, static_cast<int>(std::ceil(length * 10)));
  for (int i = 0; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps;
    double x = ax + (bx - ax) * t, y = ay + (by - ay) * t;
    if (x > box.left - clearance && x < box.right + clearance &&
        y > box.top - clearance && y < box.bottom + clearance)
      return true;
  }
  return false;
}

// The first point of the curve, as the frame maps it, whose line meets the
// box; -1 when none does.
long curve_meets(const std::vector<double>& xs, const std::vector<double>& ys,
                 const Frame& f, const TextBox& box) {
  for (std::size_t i = 1; i < xs.size(); ++i) {
    // Half the line's width of 1.5 px.
    if (segment_meets(f.px(xs[i - 1]), f.py(ys[i - 1]), f.px(xs[i]),
                      f.py(ys[i]), box, 0.75))
      return static_cast<long>(i);
  }
  return -1;
}

struct Case {
  bool stack, cumulative;
  std::size_t name_length;
  int width, height;
};

std::string describe(const Case& c) {
  return std::string(c.stack ? "stacked" : "overlaid") +
         (c.cumulative ? "" : ", densities only") + ", names of " +
         std::to_string(c.name_length) + ", " + std::to_string(c.width) + "x" +
         std::to_string(c.height);
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (bool stack : {false, true})
    for (bool cumulative : {true, false})
      for (std::size_t length : {1u, 12u, 40u})
        for (auto [w, h] :
             {std::pair{200, 200}, {500, 400}, {800, 500}, {1600, 900}})
          all.push_back({stack, cumulative, length, w, h});
  return all;
}

// Every text the panels hold stands inside its frame, clear of the frame,
// of every other text and mark and of every line drawn in the panel; each
// marker drawn has its label, and a panel's highest peak keeps its label
// wherever any label is kept.
TEST(PanelTexts, NoTextMeetsTextLinesOrFrameInAnyLayout) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(describe(c));
    std::vector<Series> series = three(c.name_length);
    PlotSettings s;
    s.stack = c.stack;
    s.cumulative = c.cumulative;
    s.width = c.width;
    s.height = c.stack ? std::max(c.height, 490) : c.height;
    Layout l = plan_layout(series, s);
    std::vector<PanelTexts> texts = place_panel_texts(l, series, s);
    ASSERT_EQ(texts.size(), l.panels.size());
    std::size_t labels = 0;
    for (std::size_t k = 0; k < l.panels.size(); ++k) {
      const Panel& p = l.panels[k];
      const PanelTexts& t = texts[k];
      std::vector<TextBox> boxes;
      for (const PeakLabel& label : t.labels) boxes.push_back(label.box);
      if (c.stack) {
        ASSERT_TRUE(t.named) << "panel " << k;
        boxes.push_back(t.name_box);
      }
      labels += t.labels.size();
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        const TextBox& b = boxes[i];
        EXPECT_TRUE(b.left > l.left && b.right < l.right() && b.top > p.top &&
                    b.bottom < p.top + p.curve_height())
            << "panel " << k << ", text " << i << " on or beyond the frame";
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
          EXPECT_FALSE(b.meets(boxes[j])) << "texts " << i << " and " << j;
        for (const PeakLabel& other : t.labels)
          EXPECT_FALSE(b.meets(other.marker))
              << "text " << i << " over the marker at " << other.text;
        for (std::size_t m : p.members) {
          const Profile& pr = series[m].profile;
          EXPECT_EQ(curve_meets(pr.x, pr.density, p.density, b), -1)
              << "panel " << k << ", text " << i << " over a density";
          if (c.cumulative) {
            EXPECT_EQ(curve_meets(pr.x, pr.cumulative, p.cumulative, b), -1)
                << "panel " << k << ", text " << i << " over a cumulative";
          }
        }
      }
      // The highest peak of the panel.
      if (!t.labels.empty()) {
        double highest = 0;
        for (std::size_t m : p.members)
          for (const PeakMark& peak : series[m].peaks)
            highest = std::max(highest, peak.height);
        double kept = 0;
        for (const PeakLabel& label : t.labels)
          kept = std::max(kept, series[label.member].peaks[label.peak].height);
        EXPECT_EQ(kept, highest) << "panel " << k << " lost its highest label";
      }
    }
    std::string svg = render_svg(series, s);
    EXPECT_EQ(count(svg, "l-4 -7h8z"), labels) << "a marker without label";
    if (c.width >= 800) {
      EXPECT_GE(labels, c.stack ? 9u : 5u);
    }
  }
}

}  // namespace
}  // namespace plotting
