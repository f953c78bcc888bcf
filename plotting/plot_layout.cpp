#include "plotting/plot_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "figure/log_ticks.h"
#include "figure/palette.h"
#include "figure/svg_writer.h"
#include "plotting/sample_marks.h"

namespace plotting {

using figure::choose_ticks;
using figure::curve_colour;
using figure::kAxisFont;
using figure::kKeyGrey;
using figure::kTickFont;
using figure::kTitleFont;
using figure::text_width;
using figure::Ticks;

namespace {

// Room above the highest point shown, as a share of the density span.
constexpr double kHeadroom = 0.05;

struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void add(double v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  bool empty() const { return low > high; }
};

double widest_label(const Ticks& t) {
  double widest = 0;
  for (const auto& l : t.labels) {
    widest = std::max(widest, text_width(l, kTickFont));
  }
  return widest;
}

// The ticks of `t` that lie in [low, high], to a hair.
Ticks ticks_inside(const Ticks& t, double low, double high) {
  double hair = (high / 2 - low / 2) * 2e-9;  // halves: the span may overflow
  Ticks inside;
  for (std::size_t i = 0; i < t.values.size(); ++i) {
    if (t.values[i] >= low - hair && t.values[i] <= high + hair) {
      inside.values.push_back(t.values[i]);
      inside.labels.push_back(t.labels[i]);
    }
  }
  return inside;
}

// Ticks whose labels do not crowd each other along `length` pixels: side
// by side on the x axis, one above the other on a vertical one. Within a
// given range the axis runs from `low` to `high` exactly, and only the
// ticks inside it are kept (at least two where any step allows it).
Ticks ticks_along(double low, double high, double length, bool vertical,
                  bool within = false) {
  Ticks fallback;
  for (int intervals = std::max(2, static_cast<int>(length / 50));;
       --intervals) {
    Ticks t = choose_ticks(low, high, intervals);
    if (within) t = ticks_inside(t, low, high);
    bool enough = !within || t.values.size() >= 2;
    double needed = vertical ? kTickFont + 10 : widest_label(t) + 12;
    double spacing = length / static_cast<double>(t.values.size() - 1);
    if (enough && (needed <= spacing || intervals <= 1)) return t;
    if (enough && fallback.values.empty()) fallback = t;
    if (intervals <= 1) return fallback.values.empty() ? t : fallback;
  }
}

// Step 1: legend rows above the plot, flowing across the full width; the
// returned height is where the plot may start.
double flow_legend(std::vector<LegendEntry>& legend, double width, double top) {
  if (legend.empty()) return top;
  double x = kPad;
  int rows = 1;
  for (auto& e : legend) {
    double w = kSwatch + 6 + text_width(e.text, kTickFont);
    if (x > kPad && x + w > width - kPad) {
      x = kPad;
      ++rows;
    }
    e.x = x;
    e.y = top + (rows - 1) * kLegendRow + kLegendRow / 2.0;
    x += w + 18;
  }
  return top + rows * kLegendRow + 12;
}

// Overlaid, the legend names every sample; stacked, each panel names its
// own and the legend keeps only the line-style key.
std::vector<LegendEntry> make_legend(const std::vector<Series>& series,
                                     const PlotSettings& s,
                                     const EdfGaps& gaps) {
  std::vector<LegendEntry> legend;
  if (!s.stack) {
    for (std::size_t i = 0; i < series.size(); ++i) {
      legend.push_back({legend_text(series[i], s.cumulative), curve_colour(i),
                        nullptr, 0, 0});
    }
  }
  if (s.cumulative || s.edf)
    legend.push_back({"density", kKeyGrey, nullptr, 0, 0});
  if (s.cumulative)
    legend.push_back({"cumulative %", kKeyGrey, kCumulativeDash, 0, 0});
  if (s.edf) {
    std::string key = "EDF (steps)";
    if (s.band > 0) key = "EDF (steps), " + figure::num(s.band) + " % DKW band";
    legend.push_back({key, kKeyGrey, nullptr, 0, 0});
  }
  if (s.mark_ks && gaps.found) {
    char text[64];
    std::snprintf(text, sizeof text, "KS D = %.3f", gaps.d);
    legend.push_back({text, kGapInk, nullptr, 0, 0});
    std::snprintf(text, sizeof text, "Kuiper V = %.3f", gaps.v);
    legend.push_back({text, kGapInk, kKuiperDash, 0, 0});
  }
  return legend;
}

// Step 2: the x span of the points drawn, unless a range is given.
Range x_span(const std::vector<Series>& series, const PlotSettings& s) {
  if (s.xrange) return {s.xrange->low, s.xrange->high};
  Range xr;
  for (const Series& one : series) {
    const Profile& p = one.profile;
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      if (!std::isfinite(p.x[i])) continue;
      bool d = std::isfinite(p.density[i]);
      if (d || (s.cumulative && std::isfinite(p.cumulative[i]))) xr.add(p.x[i]);
    }
  }
  if (xr.empty()) xr = {0, 1};
  return xr;
}

// Step 3: the densities and histogram bars of a panel's samples over the
// x shown, read from zero.
Range density_span(const std::vector<Series>& series,
                   const std::vector<std::vector<Bin>>& bins,
                   const Panel& panel, const PlotSettings& s, Range shown) {
  Range yr;
  auto in_view = [&](double x) {
    return !s.xrange || (x >= shown.low && x <= shown.high);
  };
  for (std::size_t m : panel.members) {
    const Profile& p = series[m].profile;
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      if (std::isfinite(p.x[i]) && std::isfinite(p.density[i]) &&
          in_view(p.x[i]))
        yr.add(p.density[i]);
    }
    for (const Bin& b : bins[m]) {
      if (!s.xrange || (b.right > shown.low && b.left < shown.high))
        yr.add(b.height);
    }
  }
  if (!yr.empty()) yr.low = std::min(yr.low, 0.0);
  return yr;
}

// The share of the density span left above the highest point: enough for
// a line of text where peak labels or the panel's name stand there.
double headroom(const std::vector<Series>& series, const Panel& panel,
                const PlotSettings& s, double curve_height) {
  bool text_on_top =
      s.stack ||
      std::any_of(panel.members.begin(), panel.members.end(),
                  [&](std::size_t m) { return !series[m].peaks.empty(); });
  if (!text_on_top) return kHeadroom;
  double reserve = kTickFont + 16;
  return std::max(kHeadroom, reserve / std::max(1.0, curve_height - reserve));
}

// The advice for panels that do not fit: a height pdplot draws, else how
// many panels the tallest picture holds.
[[noreturn]] void refuse_stack(std::size_t count, double height,
                               double missing) {
  const long now = static_cast<long>(height);
  const long wanted = now + static_cast<long>(std::ceil(missing));
  std::string why = "--stack: " + std::to_string(count) +
                    " panels do not fit in a height of " + std::to_string(now) +
                    " pixels; ";
  if (wanted <= kLargestPicture) {
    throw Error(why + "give --height " + std::to_string(wanted) + " or more");
  }
  // The plot's height grows with the picture's, pixel for pixel.
  double tallest = static_cast<double>(count) * (kLeastPanel + kPanelGap) -
                   kPanelGap - missing + (kLargestPicture - height);
  auto fit = static_cast<long>(
      std::floor((tallest + kPanelGap) / (kLeastPanel + kPanelGap)));
  throw Error(why + "the tallest picture, --height " +
              std::to_string(kLargestPicture) + ", holds " +
              std::to_string(fit) + "; plot the samples in groups of " +
              std::to_string(fit) + " or fewer");
}

// Step 4: the panels, one above the other with a gap, sharing the plot's
// height; each gets its density ticks with headroom above its highest
// point (and room for peak labels or the panel's name), or with one scale
// the ticks of the highest point of all.
void place_panels(Layout& l, const std::vector<Series>& series,
                  const PlotSettings& s, Range shown) {
  std::size_t count = s.stack ? std::max<std::size_t>(series.size(), 1) : 1;
  double total = l.plot_bottom - l.plot_top;
  double each = std::max(
      kLeastPanel, std::floor((total - kPanelGap * (count - 1.0)) / count));
  double needed = count * (each + kPanelGap) - kPanelGap;
  if (needed > total) refuse_stack(count, l.height, needed - total);
  // With one scale, every panel's density axis is the one that holds the
  // highest of them all, in the shortest panel's ticks.
  std::vector<Panel> panels;
  for (std::size_t k = 0; k < count; ++k) {
    Panel panel;
    if (s.stack) {
      if (k < series.size()) panel.members.push_back(k);
    } else {
      for (std::size_t i = 0; i < series.size(); ++i)
        panel.members.push_back(i);
    }
    panel.top = l.plot_top + k * (each + kPanelGap);
    panel.height = each;
    for (std::size_t m : panel.members) {
      if (s.rug && series[m].values) ++panel.rug_rows;
    }
    panel.clip_id = k == 0 ? "plot-area" : "plot-area-" + std::to_string(k + 1);
    panels.push_back(panel);
  }
  const bool one_scale = s.stack && s.same_scale;
  Range all;
  double shortest = std::numeric_limits<double>::infinity();
  for (const Panel& panel : panels) {
    Range yr = density_span(series, l.bins, panel, s, shown);
    if (!yr.empty()) {
      all.add(yr.low);
      all.add(yr.high);
    }
    shortest = std::min(shortest, panel.curve_height());
  }
  for (Panel& panel : panels) {
    double curve_height = one_scale ? shortest : panel.curve_height();
    Range yr = one_scale ? all : density_span(series, l.bins, panel, s, shown);
    if (yr.empty()) {
      yr = {0, 1};
    } else {
      // Near the largest double the room above is what is left of it.
      yr.high = std::min(yr.high + (yr.high - yr.low) *
                                       headroom(series, panel, s, curve_height),
                         std::numeric_limits<double>::max());
    }
    panel.yt = ticks_along(yr.low, yr.high, curve_height, true);
    panel.ct = s.stack ? ticks_along(0, 100, panel.curve_height(), true)
                       : choose_ticks(0, 100, 5);
    l.panels.push_back(panel);
  }
  l.plot_bottom = l.panels.back().bottom();
}

}  // namespace

std::string legend_text(const Series& series, bool cumulative) {
  std::string t = series.label;
  if (series.values)
    t += " (n = " + std::to_string(series.values->size()) + ")";
  if (nothing_to_draw(series.profile, cumulative)) t += " (empty)";
  return t;
}

Layout plan_layout(const std::vector<Series>& series, const PlotSettings& s) {
  Layout l;
  l.width = s.width;
  l.height = s.height;
  if (s.mark_ks && series.size() == 2 && series[0].values && series[1].values)
    l.gaps = edf_gaps(*series[0].values, *series[1].values);
  l.legend = make_legend(series, s, l.gaps);
  for (const Series& one : series) {
    l.bins.push_back(s.histogram_width > 0 && one.values
                         ? histogram_bins(*one.values, s.histogram_width)
                         : std::vector<Bin>{});
  }
  double top = kPad;
  if (!s.title.empty()) top += kTitleFont + 8;
  top = flow_legend(l.legend, l.width, top);

  // Below the plot the x labels and axis title; beside it the tick labels
  // and the rotated axis titles.
  const double bottom_margin =
      kTickLength + 4 + kTickFont + 8 + kAxisFont + kPad;
  l.plot_top = std::round(top);
  l.plot_bottom =
      l.plot_top +
      std::max(40.0, std::round(l.height - bottom_margin - l.plot_top));
  Range shown = x_span(series, s);
  place_panels(l, series, s, shown);

  // Step 5: the widest labels beside the panels fix the plot's width, and
  // that the x ticks.
  double widest_y = 0, widest_c = 0;
  for (const Panel& p : l.panels) {
    widest_y = std::max(widest_y, widest_label(p.yt));
    widest_c = std::max(widest_c, widest_label(p.ct));
  }
  l.left = std::round(kPad + kAxisFont + 8 + widest_y + kTickLength + 4);
  double right_margin = s.percent_axis()
                            ? kTickLength + 4 + widest_c + 8 + kAxisFont + kPad
                            : kPad + 12;
  l.plot_width = std::max(40.0, std::round(l.width - l.left - right_margin));
  l.xt = s.log_x ? figure::log_ticks(shown.low, shown.high, l.plot_width,
                                     s.xrange.has_value())
                 : ticks_along(shown.low, shown.high, l.plot_width, false,
                               s.xrange.has_value());
  double x_low = s.xrange ? shown.low : l.xt.low();
  double x_high = s.xrange ? shown.high : l.xt.high();

  // Step 6: each panel's curves above its strips of rug ticks.
  for (Panel& p : l.panels) {
    p.density = {x_low,  x_high, p.yt.low(),   p.yt.high(),
                 l.left, p.top,  l.plot_width, p.curve_height()};
    p.cumulative = p.density;
    p.cumulative.y_low = p.ct.low();
    p.cumulative.y_high = p.ct.high();
  }
  return l;
}

}  // namespace plotting
