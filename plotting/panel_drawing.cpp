/*
 * Draws the panels of a figure into an SVG string from a layout computed beforehand: clip paths,
 * axes, panel contents and peak labels. Each panel carries a density frame and a cumulative frame
 * that map data to pixels, and lists its members as indices into the series. Those indices also
 * pick bins and colours, so a series keeps its colour in whichever panel it appears. The functions
 * append to the caller's string and hold no state.
 */
#include "plotting/panel_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "figure/axes_box.h"
#include "figure/palette.h"
#include "figure/svg_writer.h"
#include "plotting/sample_marks.h"

namespace plotting {

using figure::curve_colour;
using figure::kTickFont;
using figure::num;
using figure::put;
using figure::text;
using figure::text_width;

namespace {

// Both ends of the window count as shown; NaN and infinities do not.
bool shown(const Frame& f, double x) {
  return std::isfinite(x) && x >= f.x_low && x <= f.x_high;
}

void draw_histogram(std::string& out, const Frame& f,
                    const std::vector<Bin>& bins, const char* colour) {
  std::string d;
  double base = f.py(0);
  for (const Bin& b : bins) {
    // Only bars wholly outside the window are skipped. One that straddles an edge is written whole
    // and cut by the panel's clip path.
    if (b.right < f.x_low || b.left > f.x_high) continue;
    // Each bar is a closed outline standing on density zero, so gaps between bins stay open.
    put(d, "M", num(f.px(b.left)), " ", num(base), "V", num(f.py(b.height)),
        "H", num(f.px(b.right)), "V", num(base), "Z");
  }
  if (d.empty()) return;
  put(out, "<path fill=\"", colour, "\" fill-opacity=\"0.2\" stroke=\"", colour,
      "\" stroke-width=\"1\" d=\"", d, "\"/>\n");
}

// One tick a value, at most one a tenth of a pixel: a large sample keeps a
// small picture.
void draw_rug(std::string& out, const Frame& f, const Series& one,
              const char* colour, double row_top) {
  std::vector<std::int64_t> at;
  for (double v : *one.values) {
    // Whole tenths make near neighbours equal, so that sorting and unique can merge them: pixels
    // 100.02 and 100.04 both become 1000 and share the tick at 100.
    if (shown(f, v)) at.push_back(std::llround(f.px(v) * 10));
  }
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  if (at.empty()) return;
  std::string d;
  for (std::int64_t tenths : at) {
    // Two pixels shorter than the row, which keeps the rugs of successive members apart.
    put(d, "M", num(static_cast<double>(tenths) / 10), " ", num(row_top), "v",
        num(kRugRow - 2));
  }
  put(out, "<path stroke=\"", colour,
      "\" stroke-width=\"1\" stroke-linecap=\"butt\" d=\"", d, "\"/>\n");
}

// The markers of the peaks labelled, in the series' order of its peaks.
void draw_peak_markers(std::string& out, const PanelTexts& texts,
                       std::size_t member, const char* colour) {
  // Pointers into the caller's labels, which may be in another order and belong to several
  // members; sorting these leaves the labels themselves untouched.
  std::vector<const PeakLabel*> kept;
  for (const PeakLabel& label : texts.labels) {
    if (label.member == member) kept.push_back(&label);
  }
  std::sort(
      kept.begin(), kept.end(),
      [](const PeakLabel* a, const PeakLabel* b) { return a->peak < b->peak; });
  std::string d;
  for (const PeakLabel* label : kept) {
    // A triangle pointing down, its tip 3 pixels above the mark and its 8 pixel wide top 7 pixels
    // higher.
    put(d, "M", num(label->mark_x), " ", num(label->mark_y - 3), "l-4 -7h8z");
  }
  if (d.empty()) return;
  put(out, "<path fill=\"", colour, "\" stroke=\"none\" d=\"", d, "\"/>\n");
}

// A sample's EDF as steps, over its confidence band where one is asked.
void draw_edf(std::string& out, const Frame& f,
              const std::vector<double>& values, double band,
              const char* colour) {
  Steps steps = edf_steps(values, f.x_low, f.x_high);
  if (steps.x.empty()) return;
  if (band > 0) {
    double n = 0;
    // Only finite values count towards the sample size that sets the band's width.
    for (double v : values) n += std::isfinite(v) ? 1 : 0;
    double half = dkw_half_width(band, static_cast<std::size_t>(n));
    Steps upper = edf_steps(values, f.x_low, f.x_high, half);
    Steps lower = edf_steps(values, f.x_low, f.x_high, -half);
    std::string d;
    // The band is one polygon: forwards along the upper steps, then backwards along the lower ones
    // to close it.
    for (std::size_t i = 0; i < upper.x.size(); ++i) {
      put(d, i == 0 ? "M" : "L", num(f.px(upper.x[i])), " ",
          num(f.py(upper.y[i])));
    }
    for (std::size_t i = lower.x.size(); i-- > 0;) {
      put(d, "L", num(f.px(lower.x[i])), " ", num(f.py(lower.y[i])));
    }
    put(out, "<path fill=\"", colour,
        "\" fill-opacity=\"0.15\" stroke=\"none\" d=\"", d, "Z\"/>\n");
  }
  put(out, "<path stroke=\"", colour, "\" stroke-width=\"1\" d=\"",
      curve_path(steps.x, steps.y, f), "\"/>\n");
}

// The KS gap solid, Kuiper's two dashed beside it, each with short caps.
void draw_gaps(std::string& out, const Frame& f, const EdfGaps& gaps) {
  auto gap = [&](const EdfGap& g, const char* dash, double offset) {
    // A gap without height or outside the x window is left out, caps included.
    if (g.high <= g.low || !shown(f, g.x)) return;
    double x = f.px(g.x) + offset;
    put(out, "<path stroke=\"", kGapInk, "\"");
    if (dash) put(out, " stroke-dasharray=\"", dash, "\"");
    put(out, " d=\"M", num(x), " ", num(f.py(g.low)), "V", num(f.py(g.high)),
        "M", num(x - 3), " ", num(f.py(g.low)), "h6M", num(x - 3), " ",
        num(f.py(g.high)), "h6\"/>\n");
  };
  gap(gaps.ks, nullptr, 0);
  // Both are moved 4 pixels right, so that they do not hide the KS line where they fall at the
  // same x.
  gap(gaps.a_above, kKuiperDash, 4);
  gap(gaps.b_above, kKuiperDash, 4);
}

// The order is the stacking order: histograms lowest, then cumulative curves, EDFs and gaps, with
// densities over them and peak markers on top. Everything is inside the panel's clip group.
void draw_panel(std::string& out, const Layout& l, const Panel& p,
                const std::vector<Series>& series, const PlotSettings& s,
                const PanelTexts& texts) {
  put(out, "<g clip-path=\"url(#", p.clip_id,
      ")\" fill=\"none\" stroke-width=\"1.5\" "
      "stroke-linejoin=\"round\" stroke-linecap=\"round\">\n");
  for (std::size_t m : p.members) {
    draw_histogram(out, p.density, l.bins[m], curve_colour(m));
  }
  if (s.cumulative) {
    for (std::size_t m : p.members) {
      const Profile& pr = series[m].profile;
      std::string d = curve_path(pr.x, pr.cumulative, p.cumulative);
      if (d.empty()) continue;
      put(out, "<path stroke=\"", curve_colour(m), "\" stroke-dasharray=\"",
          kCumulativeDash, "\" d=\"", d, "\"/>\n");
    }
  }
  if (s.edf) {
    for (std::size_t m : p.members) {
      // A series without a sample has no values to step through, so the pointer is tested before
      // it is followed.
      if (series[m].values)
        draw_edf(out, p.cumulative, *series[m].values, s.band, curve_colour(m));
    }
  }
  if (l.gaps.found) draw_gaps(out, p.cumulative, l.gaps);
  for (std::size_t m : p.members) {
    const Profile& pr = series[m].profile;
    std::string d = curve_path(pr.x, pr.density, p.density);
    if (d.empty()) continue;
    put(out, "<path stroke=\"", curve_colour(m), "\" d=\"", d, "\"/>\n");
  }
  // Rug rows stack downwards from just below the density frame, in member order; a member without
  // a sample takes no row.
  double row_top = p.density.top + p.density.height + 2;
  for (std::size_t m : p.members) {
    if (!s.rug || !series[m].values) continue;
    draw_rug(out, p.density, series[m], curve_colour(m), row_top);
    row_top += kRugRow;
  }
  for (std::size_t m : p.members) {
    draw_peak_markers(out, texts, m, curve_colour(m));
  }
  out += "</g>\n";
}

}  // namespace

void draw_clip_paths(std::string& out, const Layout& l, const PlotSettings& s) {
  // Curves may spill a little past the box so that lines on its edges
  // (densities of zero, 100 %) are not cut in half; a range asked for is
  // cut at the frame's sides exactly.
  double spill_x = s.xrange ? 0 : 2;
  out += "<defs>";
  for (const Panel& p : l.panels) {
    // The id must be the one draw_panel refers to. With a spill of 2, a box from 60 that is 700
    // wide is clipped from 58 over 704 pixels.
    put(out, "<clipPath id=\"", p.clip_id, "\"><rect x=\"",
        num(l.left - spill_x), "\" y=\"", num(p.top - 2), "\" width=\"",
        num(l.plot_width + 2 * spill_x), "\" height=\"", num(p.height + 4),
        "\"/></clipPath>");
  }
  out += "</defs>\n";
}

void draw_frames(std::string& out, const Layout& l, const PlotSettings& s) {
  // Gathers the lines of all panels and writes them once, after the loop.
  figure::AxesPaths axes;
  for (const Panel& p : l.panels) {
    const figure::AxesBox box{l.left, p.top, l.plot_width, p.height};
    // Compared by address, so the loop variable must stay a reference; a copy would never match.
    bool lowest = &p == &l.panels.back();
    for (double v : l.xt.values) {
      axes.x_tick(box, std::round(p.density.px(v)), lowest);
    }
    for (double v : p.yt.values) axes.y_tick(box, std::round(p.density.py(v)));
    if (s.percent_axis()) {
      for (double v : p.ct.values) {
        axes.right_tick(box, std::round(p.cumulative.py(v)));
      }
    }
    axes.frame(box);
  }
  axes.draw(out);
}

void draw_contents(std::string& out, const Layout& l,
                   const std::vector<Series>& series, const PlotSettings& s,
                   const std::vector<PanelTexts>& texts) {
  // The texts go with the panels by position, so there must be at least one entry per panel.
  for (std::size_t k = 0; k < l.panels.size(); ++k)
    draw_panel(out, l, l.panels[k], series, s, texts[k]);
}

// Written outside the panels' clip groups, so a label near a frame's edge is not cut as its marker
// may be.
void draw_peak_labels(std::string& out, const std::vector<PanelTexts>& texts) {
  for (const PanelTexts& panel : texts) {
    for (const PeakLabel& label : panel.labels)
      text(out, label.x, label.y, label.text, "middle");
  }
}

}  // namespace plotting
