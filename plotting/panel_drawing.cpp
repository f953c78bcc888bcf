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

bool shown(const Frame& f, double x) {
  return std::isfinite(x) && x >= f.x_low && x <= f.x_high;
}

// A peak gets its marker and label where its top is a point in the frame.
bool shown(const Frame& f, const PeakMark& peak) {
  return shown(f, peak.x) && std::isfinite(peak.height);
}

void draw_histogram(std::string& out, const Frame& f,
                    const std::vector<Bin>& bins, const char* colour) {
  std::string d;
  double base = f.py(0);
  for (const Bin& b : bins) {
    if (b.right < f.x_low || b.left > f.x_high) continue;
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
    if (shown(f, v)) at.push_back(std::llround(f.px(v) * 10));
  }
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  if (at.empty()) return;
  std::string d;
  for (std::int64_t tenths : at) {
    put(d, "M", num(static_cast<double>(tenths) / 10), " ", num(row_top), "v",
        num(kRugRow - 2));
  }
  put(out, "<path stroke=\"", colour,
      "\" stroke-width=\"1\" stroke-linecap=\"butt\" d=\"", d, "\"/>\n");
}

void draw_peak_markers(std::string& out, const Frame& f, const Series& one,
                       const char* colour) {
  std::string d;
  for (const PeakMark& peak : one.peaks) {
    if (!shown(f, peak)) continue;
    put(d, "M", num(f.px(peak.x)), " ", num(f.py(peak.height) - 3),
        "l-4 -7h8z");
  }
  if (d.empty()) return;
  put(out, "<path fill=\"", colour, "\" stroke=\"none\" d=\"", d, "\"/>\n");
}

void draw_panel(std::string& out, const Layout& l, const Panel& p,
                const std::vector<Series>& series, const PlotSettings& s) {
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
  for (std::size_t m : p.members) {
    const Profile& pr = series[m].profile;
    std::string d = curve_path(pr.x, pr.density, p.density);
    if (d.empty()) continue;
    put(out, "<path stroke=\"", curve_colour(m), "\" d=\"", d, "\"/>\n");
  }
  double row_top = p.density.top + p.density.height + 2;
  for (std::size_t m : p.members) {
    if (!s.rug || !series[m].values) continue;
    draw_rug(out, p.density, series[m], curve_colour(m), row_top);
    row_top += kRugRow;
  }
  for (std::size_t m : p.members) {
    draw_peak_markers(out, p.density, series[m], curve_colour(m));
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
    put(out, "<clipPath id=\"", p.clip_id, "\"><rect x=\"",
        num(l.left - spill_x), "\" y=\"", num(p.top - 2), "\" width=\"",
        num(l.plot_width + 2 * spill_x), "\" height=\"", num(p.height + 4),
        "\"/></clipPath>");
  }
  out += "</defs>\n";
}

void draw_frames(std::string& out, const Layout& l, const PlotSettings& s) {
  figure::AxesPaths axes;
  for (const Panel& p : l.panels) {
    const figure::AxesBox box{l.left, p.top, l.plot_width, p.height};
    bool lowest = &p == &l.panels.back();
    for (double v : l.xt.values) {
      axes.x_tick(box, std::round(p.density.px(v)), lowest);
    }
    for (double v : p.yt.values) axes.y_tick(box, std::round(p.density.py(v)));
    if (s.cumulative) {
      for (double v : p.ct.values) {
        axes.right_tick(box, std::round(p.cumulative.py(v)));
      }
    }
    axes.frame(box);
  }
  axes.draw(out);
}

void draw_contents(std::string& out, const Layout& l,
                   const std::vector<Series>& series, const PlotSettings& s) {
  for (const Panel& p : l.panels) draw_panel(out, l, p, series, s);
}

namespace {

struct Box {
  double left, top, right, bottom;
  bool meets(const Box& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

bool meets_any(const Box& box, const std::vector<Box>& boxes) {
  return std::any_of(boxes.begin(), boxes.end(),
                     [&](const Box& b) { return b.meets(box); });
}

// Where a stacked panel's name stands: its top left corner unless peak
// labels or markers stand there, else the first place to the right that
// they leave clear. Where none is, the place whose labels met are the
// lowest, and those labels are left out: the name never takes the place
// of a higher peak's label.
double place_name(const Layout& l, const Panel& p, double width,
                  std::vector<PeakLabel>& labels,
                  const std::vector<Box>& label_boxes,
                  const std::vector<Box>& markers) {
  // The box of the swatch and the text, with a little room around.
  auto box_at = [&](double left) {
    return Box{left - 4, p.top, left + kSwatch + 6 + width + 4,
               p.top + kTickFont + 8};
  };
  std::vector<double> lefts{l.left + 8};
  for (const std::vector<Box>* boxes : {&label_boxes, &markers}) {
    for (const Box& b : *boxes) {
      if (b.right + 4 > l.left + 8) lefts.push_back(b.right + 4);
    }
  }
  std::sort(lefts.begin(), lefts.end());
  auto fits = [&](double left) {
    return left == l.left + 8 || box_at(left).right <= l.right() - 4;
  };
  for (double left : lefts) {
    if (!fits(left)) continue;
    Box box = box_at(left);
    if (!meets_any(box, label_boxes) && !meets_any(box, markers)) return left;
  }
  // The labels are highest first: the place whose first label met comes
  // latest gives way to the lowest ones.
  double best = l.left + 8;
  std::size_t best_first = 0;
  for (double left : lefts) {
    if (!fits(left)) continue;
    Box box = box_at(left);
    std::size_t first = 0;
    while (first < label_boxes.size() && !label_boxes[first].meets(box))
      ++first;
    if (first > best_first) {
      best = left;
      best_first = first;
    }
  }
  Box box = box_at(best);
  std::vector<PeakLabel> clear;
  for (std::size_t k = 0; k < labels.size(); ++k) {
    if (!label_boxes[k].meets(box)) clear.push_back(labels[k]);
  }
  labels = std::move(clear);
  return best;
}

}  // namespace

std::vector<PanelTexts> place_panel_texts(const Layout& l,
                                          const std::vector<Series>& series,
                                          const PlotSettings& s) {
  std::vector<PanelTexts> texts;
  for (const Panel& p : l.panels) {
    const Frame& f = p.density;
    PanelTexts placed;
    placed.name_left = l.left + 8;
    std::vector<PeakLabel> labels;
    std::vector<Box> markers;
    for (std::size_t m : p.members) {
      for (const PeakMark& peak : series[m].peaks) {
        if (!shown(f, peak)) continue;
        double x = f.px(peak.x), y = f.py(peak.height);
        labels.push_back({x, y - 13, peak_label(peak.x, f.x_high - f.x_low)});
        markers.push_back({x - 4, y - 10, x + 4, y - 3});
      }
    }
    // The highest peaks are labelled first; a label that would cover one
    // already placed is left out, its marker kept.
    std::stable_sort(
        labels.begin(), labels.end(),
        [](const PeakLabel& a, const PeakLabel& b) { return a.y < b.y; });
    std::vector<Box> taken;
    for (const PeakLabel& label : labels) {
      double half = text_width(label.text, kTickFont) / 2 + 2;
      Box box{label.x - half, label.y - kTickFont, label.x + half, label.y + 3};
      if (meets_any(box, taken)) continue;
      taken.push_back(box);
      placed.labels.push_back(label);
    }
    if (s.stack && !p.members.empty()) {
      double width = text_width(
          legend_text(series[p.members.front()], s.cumulative), kTickFont);
      placed.name_left = place_name(l, p, width, placed.labels, taken, markers);
    }
    texts.push_back(std::move(placed));
  }
  return texts;
}

void draw_peak_labels(std::string& out, const std::vector<PanelTexts>& texts) {
  for (const PanelTexts& panel : texts) {
    for (const PeakLabel& label : panel.labels)
      text(out, label.x, label.y, label.text, "middle");
  }
}

}  // namespace plotting
