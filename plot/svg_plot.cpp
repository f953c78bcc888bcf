/*
 * Lays out and writes one SVG picture of density curves, with cumulative curves on a second axis
 * if wanted. The layout runs from the outside in: data ranges, then legend rows, which fix the top
 * of the plot box, then tick labels, whose widths fix its sides. Two frames over the same pixel
 * box then map data to pixels. Elements are appended to one string in painting order, as SVG draws
 * later elements over earlier ones. No state is kept between calls.
 */
#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "curve_path.h"
#include "ticks.h"
#include "xml_text.h"

namespace plot {

namespace {

// Okabe-Ito, told apart with any colour vision; yellow last, as it is
// faint on white.
constexpr const char* kPalette[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                    "#E69F00", "#56B4E9", "#000000", "#F0E442"};

constexpr int kTickFont = 12;
constexpr int kAxisFont = 13;
constexpr int kTitleFont = 16;
constexpr int kPad = 10;
constexpr int kTickLength = 5;
constexpr int kLegendRow = 18;
constexpr int kSwatch = 22;
// Shared by the curves and their legend swatch, so the two cannot drift apart.
constexpr const char* kCumulativeDash = "6 3";

// Text is measured before any font is known: a generous average advance
// of sans-serif glyphs keeps labels from colliding.
double text_width(std::string_view text, int font_size) {
  std::size_t glyphs = 0;
  for (char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
    // as one glyph.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++glyphs;
  }
  return static_cast<double>(glyphs) * 0.62 * font_size;
}

// Appends each piece in turn (no temporaries as "a" + b + "c" would make).
template <typename... Pieces>
void put(std::string& out, const Pieces&... pieces) {
  (out.append(pieces), ...);
}

// Pixel coordinates to one decimal, kept short: 12.04 prints as "12.0" and becomes "12".
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
    s.resize(s.size() - 2);
  // A small negative such as -0.04 prints as "-0.0" and has been cut to "-0" by now.
  if (s == "-0") s = "0";
  return s;
}

// Starts inverted, with low above high, so that the first value added sets both ends and an
// untouched range reports itself empty.
struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void add(double v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  bool empty() const { return low > high; }
};

struct LegendEntry {
  std::string text;
  const char* colour;
  const char* dash;  // nullptr for a solid line
  double x, y;       // left end of the swatch, middle of the row
};

double widest_label(const Ticks& t) {
  double widest = 0;
  for (const auto& l : t.labels) {
    widest = std::max(widest, text_width(l, kTickFont));
  }
  return widest;
}

// Ticks whose labels do not crowd each other along `length` pixels: side
// by side on the x axis, one above the other on a vertical one.
Ticks ticks_along(double low, double high, double length, bool vertical) {
  // Starts at about one interval per 50 pixels and asks for fewer until the labels fit. The stop
  // at one interval ends the loop even where they still do not fit.
  for (int intervals = std::max(2, static_cast<int>(length / 50));;
       --intervals) {
    Ticks t = choose_ticks(low, high, intervals);
    // Upright, a label needs its font height and 10 pixels; side by side, the widest label and 12
    // pixels, since labels are centred on their ticks.
    double needed = vertical ? kTickFont + 10 : widest_label(t) + 12;
    double spacing = length / static_cast<double>(t.values.size() - 1);
    if (needed <= spacing || intervals <= 1) return t;
  }
}

// The content is escaped here, so callers pass plain text. `extra` goes into the tag as it is and
// must be ready-made attributes.
void text(std::string& out, double x, double y, std::string_view content,
          const char* anchor = nullptr, const char* extra = nullptr) {
  put(out, "<text x=\"", num(x), "\" y=\"", num(y), "\"");
  if (anchor) put(out, " text-anchor=\"", anchor, "\"");
  if (extra) put(out, " ", extra);
  put(out, ">", xml_text(content), "</text>\n");
}

void rotated_text(std::string& out, double x, double y, int degrees,
                  std::string_view content) {
  // The translation comes first, so x and y stay picture coordinates and the text turns about its
  // own middle.
  put(out, "<text transform=\"translate(", num(x), " ", num(y), ") rotate(",
      std::to_string(degrees), ")\" text-anchor=\"middle\" font-size=\"",
      std::to_string(kAxisFont), "\">", xml_text(content), "</text>\n");
}

}  // namespace

const char* curve_colour(std::size_t i) {
  return kPalette[i % std::size(kPalette)];
}

// Density and cumulative are read at every index of x, so they must be at least as long. This must
// agree with the ranges taken in render_svg, or the legend would call a drawn curve empty.
bool nothing_to_draw(const Profile& p, bool cumulative) {
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    if (!std::isfinite(p.x[i])) continue;
    if (std::isfinite(p.density[i])) return false;
    if (cumulative && std::isfinite(p.cumulative[i])) return false;
  }
  return true;
}

std::string render_svg(const std::vector<Profile>& profiles,
                       const PlotSettings& s) {
  const double width = s.width, height = s.height;

  // Data ranges over the points that are drawn.
  Range xr, yr;
  for (const Profile& p : profiles) {
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      if (!std::isfinite(p.x[i])) continue;
      bool d = std::isfinite(p.density[i]);
      if (d) yr.add(p.density[i]);
      // A row with only a finite cumulative value still widens x, because its point is drawn; it
      // leaves the density range alone.
      if (d || (s.cumulative && std::isfinite(p.cumulative[i]))) xr.add(p.x[i]);
    }
  }
  // With nothing finite to draw, a 0 to 1 window still gives the ticks and frames a span to work
  // with.
  if (xr.empty()) xr = {0, 1};
  if (yr.empty()) yr = {0, 1};
  // Densities are read from zero.
  yr.low = std::min(yr.low, 0.0);

  // Legend rows above the plot, flowing across the full width.
  std::vector<LegendEntry> legend;
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    std::string t = profiles[i].name;
    if (nothing_to_draw(profiles[i], s.cumulative)) t += " (empty)";
    // The position stays 0, 0 until the rows are laid out below.
    legend.push_back({t, curve_colour(i), nullptr, 0, 0});
  }
  if (s.cumulative) {
    legend.push_back({"density", "#666666", nullptr, 0, 0});
    legend.push_back({"cumulative %", "#666666", kCumulativeDash, 0, 0});
  }
  double top = kPad;
  if (!s.title.empty()) top += kTitleFont + 8;
  {
    double x = kPad;
    int rows = 1;
    for (auto& e : legend) {
      double w = kSwatch + 6 + text_width(e.text, kTickFont);
      // The test on x keeps an entry that is wider than the picture in its row when it comes
      // first, rather than leaving an empty row above it.
      if (x > kPad && x + w > width - kPad) {
        x = kPad;
        ++rows;
      }
      e.x = x;
      // The middle of the row, from which the swatch and the text are both placed. Without a title
      // the first row lies at 10 + 9 = 19.
      e.y = top + (rows - 1) * kLegendRow + kLegendRow / 2.0;
      x += w + 18;
    }
    top += rows * kLegendRow + 12;
  }

  // Plot box: below it the x labels and axis title; beside it the tick
  // labels and the rotated axis titles.
  const double bottom_margin =
      kTickLength + 4 + kTickFont + 8 + kAxisFont + kPad;
  double plot_top = std::round(top);
  // The floor of 40 keeps the box from vanishing or turning negative in a small picture. At height
  // 500 with no title and one legend row, the top is 40 and the bottom margin 52, which leaves
  // 408.
  double plot_height =
      std::max(40.0, std::round(height - bottom_margin - plot_top));
  // The order matters from here: the y ticks need the height, the left margin needs their label
  // widths, the plot width needs that margin, and the x ticks need the plot width.
  Ticks yt = ticks_along(yr.low, yr.high, plot_height, true);
  Ticks ct = choose_ticks(0, 100, 5);
  double left =
      std::round(kPad + kAxisFont + 8 + widest_label(yt) + kTickLength + 4);
  double right_margin =
      s.cumulative ? kTickLength + 4 + widest_label(ct) + 8 + kAxisFont + kPad
                   : kPad + 12;
  double plot_width = std::max(40.0, std::round(width - left - right_margin));
  Ticks xt = ticks_along(xr.low, xr.high, plot_width, false);
  const double plot_right = left + plot_width;
  const double plot_bottom = plot_top + plot_height;

  // The window comes from the ticks and not from the raw data ranges, so tick positions and curves
  // share one scale.
  Frame density_frame{xt.low(), xt.high(), yt.low(),   yt.high(),
                      left,     plot_top,  plot_width, plot_height};
  // Only the y window differs, so a profile's two curves keep the same x positions.
  Frame cumulative_frame = density_frame;
  cumulative_frame.y_low = ct.low();
  cumulative_frame.y_high = ct.high();

  std::string out;
  out.reserve(1 << 16);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  put(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", num(width),
      "\" height=\"", num(height), "\" viewBox=\"0 0 ", num(width), " ",
      num(height), "\">\n");
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  // Curves may spill a little past the box so that lines on its edges
  // (densities of zero, 100 %) are not cut in half.
  put(out, "<defs><clipPath id=\"plot-area\"><rect x=\"", num(left - 2),
      "\" y=\"", num(plot_top - 2), "\" width=\"", num(plot_width + 4),
      "\" height=\"", num(plot_height + 4), "\"/></clipPath></defs>\n");

  // Grid, frame and tick marks, on whole pixels.
  {
    // Collected apart so that each becomes a single path, with the grid under the frame and the
    // marks over it.
    std::string grid, marks;
    for (double v : xt.values) {
      double x = std::round(density_frame.px(v));
      // A grid line on the box edge is left out, as the frame is drawn there; its tick mark is
      // still written.
      if (x > left && x < plot_right) {
        put(grid, "M", num(x), " ", num(plot_top), "V", num(plot_bottom));
      }
      put(marks, "M", num(x), " ", num(plot_bottom), "v", num(kTickLength));
    }
    for (double v : yt.values) {
      double y = std::round(density_frame.py(v));
      if (y > plot_top && y < plot_bottom) {
        put(grid, "M", num(left), " ", num(y), "H", num(plot_right));
      }
      put(marks, "M", num(left), " ", num(y), "h", num(-kTickLength));
    }
    // The right axis gets marks but no grid lines, since the grid belongs to the density ticks.
    if (s.cumulative) {
      for (double v : ct.values) {
        double y = std::round(cumulative_frame.py(v));
        put(marks, "M", num(plot_right), " ", num(y), "h", num(kTickLength));
      }
    }
    out += "<g fill=\"none\" shape-rendering=\"crispEdges\">\n";
    if (!grid.empty())
      put(out, "<path stroke=\"#e4e4e4\" d=\"", grid, "\"/>\n");
    put(out, "<rect x=\"", num(left), "\" y=\"", num(plot_top), "\" width=\"",
        num(plot_width), "\" height=\"", num(plot_height),
        "\" stroke=\"#444444\"/>\n");
    put(out, "<path stroke=\"#444444\" d=\"", marks, "\"/>\n</g>\n");
  }

  // Curves: the cumulative ones first, under the densities.
  out +=
      "<g clip-path=\"url(#plot-area)\" fill=\"none\" stroke-width=\"1.5\" "
      "stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
  if (s.cumulative) {
    for (std::size_t i = 0; i < profiles.size(); ++i) {
      std::string d =
          curve_path(profiles[i].x, profiles[i].cumulative, cumulative_frame);
      // The path is empty when the profile has no finite point for this curve. The colour goes by
      // the profile's index, so a skipped curve does not shift the others away from their legend
      // entries.
      if (d.empty()) continue;
      put(out, "<path stroke=\"", curve_colour(i), "\" stroke-dasharray=\"",
          kCumulativeDash, "\" d=\"", d, "\"/>\n");
    }
  }
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    std::string d =
        curve_path(profiles[i].x, profiles[i].density, density_frame);
    if (d.empty()) continue;
    put(out, "<path stroke=\"", curve_colour(i), "\" d=\"", d, "\"/>\n");
  }
  out += "</g>\n";

  // Labels.
  put(out,
      "<g font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\" "
      "font-size=\"",
      std::to_string(kTickFont), "\" fill=\"#222222\">\n");
  if (!s.title.empty()) {
    // The sizes written out here and for the x title repeat kTitleFont and kAxisFont, which the
    // layout reserves room for, so change them together.
    text(out, width / 2, kPad + kTitleFont - 2, s.title, "middle",
         "font-size=\"16\" font-weight=\"bold\"");
  }
  // The text baseline, 19 pixels below the box. The axis title follows 21 pixels further down,
  // which leaves 12 of the 52 pixel margin under it.
  const double label_y = plot_bottom + kTickLength + 4 + kTickFont - 2;
  for (std::size_t i = 0; i < xt.values.size(); ++i) {
    text(out, std::round(density_frame.px(xt.values[i])), label_y, xt.labels[i],
         "middle");
  }
  for (std::size_t i = 0; i < yt.values.size(); ++i) {
    // Ends 4 pixels short of the tick mark. The 4 added to y lowers the baseline so that the
    // digits look centred on the tick.
    text(out, left - kTickLength - 4,
         std::round(density_frame.py(yt.values[i])) + 4, yt.labels[i], "end");
  }
  if (s.cumulative) {
    for (std::size_t i = 0; i < ct.values.size(); ++i) {
      // Without an anchor the text starts at x, so these labels grow away from the box.
      text(out, plot_right + kTickLength + 4,
           std::round(cumulative_frame.py(ct.values[i])) + 4, ct.labels[i]);
    }
  }
  text(out, left + plot_width / 2, label_y + 8 + kAxisFont, "x", "middle",
       "font-size=\"13\"");
  rotated_text(out, kPad + kAxisFont - 2, plot_top + plot_height / 2, -90,
               "Density");
  if (s.cumulative) {
    rotated_text(out, width - kPad - kAxisFont + 2, plot_top + plot_height / 2,
                 90, "Cumulative %");
  }
  for (const auto& e : legend) {
    text(out, e.x + kSwatch + 6, e.y + 4, e.text);
  }
  out += "</g>\n";

  // The swatches need a group of their own: the labels' group sets a fill, while these are strokes
  // only.
  out += "<g fill=\"none\" stroke-width=\"2\">\n";
  for (const auto& e : legend) {
    put(out, "<path stroke=\"", e.colour, "\"");
    if (e.dash) put(out, " stroke-dasharray=\"", e.dash, "\"");
    put(out, " d=\"M", num(e.x), " ", num(e.y), "h", num(kSwatch), "\"/>\n");
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace plot
