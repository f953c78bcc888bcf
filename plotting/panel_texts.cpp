#include "plotting/panel_texts.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <span>

#include "figure/svg_writer.h"
#include "plotting/sample_marks.h"

namespace plotting {

using figure::kTickFont;
using figure::text_width;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Half a curve's stroke and a hair: how near a text may come to a line.
constexpr double kLineClearance = 1.5;
// Between a text and the frame.
constexpr double kFrameClearance = 2;
// How far a label is moved up at a time, and the rows of a panel's name.
constexpr double kLabelStep = 2;
constexpr double kNameRow = kTickFont + 4;
// A label stands at most this far above its marker, where it still reads
// as that peak's.
constexpr double kMostRise = 2 * kNameRow;

bool shown(const Frame& f, double x) {
  return std::isfinite(x) && x >= f.x_low && x <= f.x_high;
}

// Every line drawn in a panel, as the y each spans in each pixel column of
// the frame: one span a line a column, for a line is a function of x.
class PanelLines {
 public:
  PanelLines(double left, double width)
      : left_(left), columns_(static_cast<std::size_t>(std::max(1.0, width))) {}

  // The polyline through the finite points; a non-finite one breaks it.
  void add_curve(std::span<const double> xs, std::span<const double> ys,
                 const Frame& f) {
    start_line();
    bool open = false;
    double px = 0, py = 0;
    for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
      if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
        open = false;
        continue;
      }
      double x = f.px(xs[i]), y = f.py(ys[i]);
      add_segment(open ? px : x, open ? py : y, x, y);
      open = true;
      px = x;
      py = y;
    }
  }

  // True when a line comes within kLineClearance of the box.
  bool meet(const TextBox& box) const {
    auto [first, last] =
        column_range(box.left - kLineClearance, box.right + kLineClearance);
    for (const Line& line : lines_) {
      for (std::size_t c = first; c < last; ++c) {
        if (line.low[c] - kLineClearance < box.bottom &&
            line.high[c] + kLineClearance > box.top)
          return true;
      }
    }
    return false;
  }

  // For each column, whether a line meets the band from top to bottom in
  // it or the columns beside it.
  std::vector<bool> blocked(double top, double bottom) const {
    std::vector<bool> out(columns_, false);
    for (const Line& line : lines_) {
      for (std::size_t c = 0; c < columns_; ++c) {
        if (line.low[c] - kLineClearance < bottom &&
            line.high[c] + kLineClearance > top)
          out[c] = true;
      }
    }
    // A line in a column comes as near as kLineClearance to its
    // neighbours' boxes.
    std::vector<bool> near = out;
    for (std::size_t c = 0; c < columns_; ++c) {
      if (!out[c]) continue;
      for (std::size_t n = c > 2 ? c - 2 : 0; n < std::min(columns_, c + 3);
           ++n)
        near[n] = true;
    }
    return near;
  }

  // The columns from left to right, as [first, last).
  std::pair<std::size_t, std::size_t> column_range(double left,
                                                   double right) const {
    double n = static_cast<double>(columns_);
    double first = std::clamp(std::floor(left - left_), 0.0, n);
    double last = std::clamp(std::floor(right - left_) + 1, 0.0, n);
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
  }

 private:
  struct Line {
    std::vector<double> low, high;  // pixels; low > high where it is not
  };

  void start_line() {
    lines_.push_back({std::vector<double>(columns_, kInf),
                      std::vector<double>(columns_, -kInf)});
  }

  void add_segment(double x0, double y0, double x1, double y1) {
    if (x1 < x0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    Line& line = lines_.back();
    auto [first, last] = column_range(x0, x1);
    for (std::size_t c = first; c < last; ++c) {
      double a = std::max(x0, left_ + static_cast<double>(c));
      double b = std::min(x1, left_ + static_cast<double>(c) + 1);
      double ya = y0, yb = y1;
      if (x1 > x0) {
        ya = y0 + (y1 - y0) * ((a - x0) / (x1 - x0));
        yb = y0 + (y1 - y0) * ((b - x0) / (x1 - x0));
      }
      line.low[c] = std::min({line.low[c], ya, yb});
      line.high[c] = std::max({line.high[c], ya, yb});
    }
  }

  double left_;
  std::size_t columns_;
  std::vector<Line> lines_;
};

// The curves of a panel's samples. A histogram's pale bars are not among
// them: a label may stand on a bar, as the peak it names often does.
PanelLines lines_of(const Layout& l, const Panel& p,
                    const std::vector<Series>& series, const PlotSettings& s) {
  PanelLines lines(l.left, l.plot_width);
  for (std::size_t m : p.members) {
    const Profile& pr = series[m].profile;
    if (s.cumulative) lines.add_curve(pr.x, pr.cumulative, p.cumulative);
    if (l.gaps.found) {
      for (const EdfGap* g : {&l.gaps.ks, &l.gaps.a_above, &l.gaps.b_above}) {
        // Kuiper's gaps stand 4 px right of their x.
        const double x[] = {g->x, g->x}, y[] = {g->low, g->high};
        lines.add_curve(x, y, p.cumulative);
        Frame shifted = p.cumulative;
        shifted.left += 4;
        lines.add_curve(x, y, shifted);
      }
    }
    if (s.edf && series[m].values) {
      Steps steps =
          edf_steps(*series[m].values, p.cumulative.x_low, p.cumulative.x_high);
      lines.add_curve(steps.x, steps.y, p.cumulative);
    }
    lines.add_curve(pr.x, pr.density, p.density);
  }
  return lines;
}

// The frame's inside, less the rug band, as texts may fill it.
TextBox inside_of(const Layout& l, const Panel& p) {
  return {l.left + kFrameClearance, p.top + kFrameClearance,
          l.right() - kFrameClearance,
          p.top + p.curve_height() - kFrameClearance};
}

bool within(const TextBox& box, const TextBox& inside) {
  return box.left >= inside.left && box.right <= inside.right &&
         box.top >= inside.top && box.bottom <= inside.bottom;
}

bool meets_any(const TextBox& box, const std::vector<PeakLabel>& labels) {
  return std::any_of(labels.begin(), labels.end(), [&](const PeakLabel& k) {
    return k.box.meets(box) || k.marker.meets(box);
  });
}

// Step 1 for one peak: its label straight above its marker (moved in from
// the frame's sides), else as little higher as is clear, then half its
// width to the left or right.
bool place_label(PeakLabel& label, const std::vector<PeakLabel>& placed,
                 const PanelLines& lines, const TextBox& inside) {
  // A marker at the frame's side is cut by it, but stands below its top.
  if (label.marker.top < inside.top || meets_any(label.marker, placed))
    return false;
  double half = (label.box.right - label.box.left) / 2;
  // By the frame's sides, the label is moved in as far as it must.
  double inward = std::max(0.0, inside.left - label.box.left) -
                  std::max(0.0, label.box.right - inside.right);
  const double lowest = label.y;
  for (double y = lowest;
       y - kTickFont >= inside.top && lowest - y <= kMostRise;
       y -= kLabelStep) {
    for (double shift : {inward, -half, half}) {
      TextBox box = label_box(label.x + shift, y, label.text);
      if (!within(box, inside) || meets_any(box, placed) ||
          box.meets(label.marker) || lines.meet(box))
        continue;
      label.x += shift;
      label.y = y;
      label.box = box;
      return true;
    }
  }
  return false;
}

TextBox name_box_at(double left, double baseline, double width) {
  return {left - 2, baseline - kTickFont, left + kSwatch + 6 + width + 2,
          baseline + 3};
}

constexpr std::size_t kNoLabel = std::numeric_limits<std::size_t>::max();

// A place of the name: the left end of its swatch, its baseline and the
// first (highest) label it meets, kNoLabel for none.
struct NamePlace {
  double left, baseline;
  std::size_t first_met;
};

// Step 2: the best place of a name `width` wide clear of the lines, row by
// row from the top, the leftmost in a row first: the first that meets no
// label, else the one whose first label met is the lowest.
std::optional<NamePlace> name_place(const PanelTexts& placed, const Layout& l,
                                    const Panel& p, double width,
                                    const PanelLines& lines,
                                    const TextBox& inside) {
  const double first_left = l.left + 8;
  const double span = kSwatch + 6 + width + 4;  // the box's width
  std::optional<NamePlace> best;
  for (double baseline = p.top + kTickFont + 4; baseline + 3 <= inside.bottom;
       baseline += kNameRow) {
    TextBox band = name_box_at(first_left, baseline, width);
    std::vector<bool> lined = lines.blocked(band.top, band.bottom);
    // The first label each column meets in this row.
    std::vector<std::size_t> first(lined.size(), kNoLabel);
    for (std::size_t k = 0; k < placed.labels.size(); ++k) {
      for (const TextBox& b : {placed.labels[k].box, placed.labels[k].marker}) {
        if (!(b.top < band.bottom && band.top < b.bottom)) continue;
        // Columns the box covers, widened so that a name meeting it by a
        // fraction of a pixel is counted.
        auto [c0, c1] = lines.column_range(b.left - 1, b.right + 1);
        for (std::size_t c = c0; c < c1; ++c) first[c] = std::min(first[c], k);
      }
    }
    // The box's left edge at first_left - 2 + j, j whole pixels.
    auto [start, stop] = lines.column_range(first_left - 2, inside.right);
    std::size_t length = static_cast<std::size_t>(std::ceil(span)) + 1;
    std::deque<std::size_t> lows;  // of the window's `first`, rising
    std::size_t lined_run = 0;     // lined columns in the window
    for (std::size_t c = start; c < stop; ++c) {
      if (lined[c]) ++lined_run;
      while (!lows.empty() && first[lows.back()] >= first[c]) lows.pop_back();
      lows.push_back(c);
      if (c + 1 < start + length) continue;
      std::size_t from = c + 1 - length;
      while (lows.front() < from) lows.pop_front();
      if (from > start && lined[from - 1]) --lined_run;
      double left = first_left + static_cast<double>(from - start);
      if (lined_run > 0 || !within(name_box_at(left, baseline, width), inside))
        continue;
      std::size_t met = first[lows.front()];
      if (!best || met > best->first_met) best = NamePlace{left, baseline, met};
      if (met == kNoLabel) return best;
    }
  }
  return best;
}

// The first `glyphs` characters of `text` and an ellipsis.
std::string shortened(const std::string& text, std::size_t glyphs) {
  std::size_t at = 0, seen = 0;
  for (; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (seen == glyphs) break;
    ++seen;
  }
  return text.substr(0, at) + "\u2026";
}

std::size_t glyph_count(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The name takes the first place that leaves the labels and lines clear,
// whole or, where none is, shortened as little as it must be; where even
// a short name finds none, the whole name takes the place whose labels
// met are the lowest, and those labels give way. Where every place meets
// a line the shortest name keeps the corner: a panel is never unnamed.
void place_name(PanelTexts& placed, const Layout& l, const Panel& p,
                const std::string& name, const PanelLines& lines,
                const TextBox& inside) {
  std::optional<NamePlace> fallback;
  std::string fallback_text;
  std::optional<NamePlace> place;
  std::string text = name;
  const std::size_t glyphs = glyph_count(name);
  for (std::size_t keep = glyphs; keep >= 1; --keep) {
    text = keep == glyphs ? name : shortened(name, keep);
    place =
        name_place(placed, l, p, text_width(text, kTickFont), lines, inside);
    if (place && place->first_met == kNoLabel) break;
    if (place && !fallback) {
      fallback = place;
      fallback_text = text;
    }
    place.reset();
  }
  if (!place && fallback) {
    place = fallback;
    text = fallback_text;
  }
  if (!place) place = NamePlace{l.left + 8, p.top + kTickFont + 4, kNoLabel};
  placed.named = true;
  placed.name = text;
  placed.name_left = place->left;
  placed.name_baseline = place->baseline;
  placed.name_box =
      name_box_at(place->left, place->baseline, text_width(text, kTickFont));
  std::vector<PeakLabel> clear;
  for (PeakLabel& label : placed.labels) {
    if (!label.box.meets(placed.name_box) &&
        !label.marker.meets(placed.name_box))
      clear.push_back(std::move(label));
  }
  placed.labels = std::move(clear);
}

}  // namespace

TextBox label_box(double x, double y, const std::string& text) {
  double half = text_width(text, kTickFont) / 2 + 2;
  return {x - half, y - kTickFont, x + half, y + 3};
}

TextBox marker_box(double x, double y) { return {x - 4, y - 10, x + 4, y - 3}; }

std::vector<PanelTexts> place_panel_texts(const Layout& l,
                                          const std::vector<Series>& series,
                                          const PlotSettings& s) {
  std::vector<PanelTexts> texts;
  for (const Panel& p : l.panels) {
    const Frame& f = p.density;
    const PanelLines lines = lines_of(l, p, series, s);
    const TextBox inside = inside_of(l, p);
    PanelTexts placed;
    placed.name_left = l.left + 8;
    placed.name_baseline = p.top + kTickFont + 4;
    std::vector<PeakLabel> peaks;
    for (std::size_t m : p.members) {
      for (std::size_t k = 0; k < series[m].peaks.size(); ++k) {
        const PeakMark& peak = series[m].peaks[k];
        if (!shown(f, peak.x) || !std::isfinite(peak.height)) continue;
        double x = f.px(peak.x), y = f.py(peak.height);
        // On a log axis a peak's x is written to a thousandth of itself.
        double value = s.log_x ? std::pow(10.0, peak.x) : peak.x;
        std::string text =
            peak_label(value, s.log_x ? value : f.x_high - f.x_low);
        TextBox box = label_box(x, y - 13, text);
        peaks.push_back(
            {x, y - 13, std::move(text), m, k, x, y, box, marker_box(x, y)});
      }
    }
    // Step 1, highest first.
    std::stable_sort(
        peaks.begin(), peaks.end(),
        [](const PeakLabel& a, const PeakLabel& b) { return a.y < b.y; });
    for (PeakLabel& label : peaks) {
      if (place_label(label, placed.labels, lines, inside))
        placed.labels.push_back(std::move(label));
    }
    if (s.stack && !p.members.empty()) {
      place_name(placed, l, p,
                 legend_text(series[p.members.front()], s.cumulative), lines,
                 inside);
    }
    texts.push_back(std::move(placed));
  }
  return texts;
}

}  // namespace plotting
