/*
 * Turns series and plot settings into one SVG document, built up in a single string. render_svg
 * fixes the layout and the places of the panel texts, then hands them to drawing steps that append
 * to that string; SVG paints later elements over earlier ones, so the order of the calls is the
 * stacking order. The header step opens the svg element that render_svg closes at the end. Texts
 * and swatches are drawn in separate passes from the same positions, so their offsets must change
 * together.
 */
#include "plotting/svg_plot.h"

#include <cmath>

#include "figure/palette.h"
#include "figure/svg_writer.h"
#include "plotting/panel_drawing.h"
#include "plotting/plot_layout.h"
#include "plotting/print_size.h"

namespace plotting {

using figure::curve_colour;
using figure::kAxisFont;
using figure::kTickFont;
using figure::kTitleFont;
using figure::num;
using figure::put;
using figure::rotated_text;
using figure::text;

namespace {

void draw_header(std::string& out, const Layout& l, const PlotSettings& s) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // A picture for print says its size in millimetres.
  auto size = [&](double shown, double own) {
    // The shown width alone decides the unit for both sides, so a shown height must be set along
    // with it. A side of kPixelsPerInch pixels comes out as 25.4mm, one inch; the viewBox stays in
    // layout pixels, so the drawing scales as a whole.
    return s.shown_width > 0 ? num(shown / kPixelsPerInch * 25.4) + "mm"
                             : num(own);
  };
  put(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"",
      size(s.shown_width, l.width), "\" height=\"",
      size(s.shown_height, l.height), "\" viewBox=\"0 0 ", num(l.width), " ",
      num(l.height), "\">\n");
  // Appended before anything visible, as it would cover whatever came earlier.
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  draw_clip_paths(out, l, s);
}

// The x tick labels' baseline, under the ticks; the x axis title goes
// below it.
double x_label_baseline(const Layout& l) {
  return l.plot_bottom + kTickLength + 4 + kTickFont - 2;
}

// Tick labels: x under the lowest panel, density on the left and
// percentages on the right of each.
void draw_tick_labels(std::string& out, const Layout& l,
                      const PlotSettings& s) {
  // Needs at least one panel: back() on an empty list is undefined.
  const Frame& lowest = l.panels.back().density;
  const double label_y = x_label_baseline(l);
  for (std::size_t i = 0; i < l.xt.values.size(); ++i) {
    if (l.xt.labels[i].empty()) continue;  // a log axis' unlabelled tick
    text(out, std::round(lowest.px(l.xt.values[i])), label_y, l.xt.labels[i],
         "middle");
  }
  for (const Panel& p : l.panels) {
    for (std::size_t i = 0; i < p.yt.values.size(); ++i) {
      // An SVG text's y is its baseline, so 4 pixels are added to bring the digits' middle near
      // the tick. Anchored at their end, labels of unequal length keep one distance from the axis.
      text(out, l.left - kTickLength - 4,
           std::round(p.density.py(p.yt.values[i])) + 4, p.yt.labels[i], "end");
    }
    if (!s.percent_axis()) continue;
    for (std::size_t i = 0; i < p.ct.values.size(); ++i) {
      text(out, l.right() + kTickLength + 4,
           std::round(p.cumulative.py(p.ct.values[i])) + 4, p.ct.labels[i]);
    }
  }
}

void draw_axis_titles(std::string& out, const Layout& l,
                      const PlotSettings& s) {
  const double label_y = x_label_baseline(l);
  const double middle = (l.plot_top + l.plot_bottom) / 2;
  text(out, l.left + l.plot_width / 2, label_y + 8 + kAxisFont, s.xlabel,
       "middle", "font-size=\"13\"");
  rotated_text(out, kPad + kAxisFont - 2, middle, -90, s.ylabel);
  if (s.percent_axis()) {
    rotated_text(out, l.width - kPad - kAxisFont + 2, middle, 90,
                 "Cumulative %");
  }
}

// Stacked, each panel names its sample where its texts were placed: the
// top left corner unless peak labels or lines stand there.
void draw_panel_names(std::string& out, const std::vector<PanelTexts>& texts) {
  for (const PanelTexts& t : texts) {
    if (t.named) text(out, t.name_left + kSwatch + 6, t.name_baseline, t.name);
  }
}

void draw_texts(std::string& out, const Layout& l, const PlotSettings& s,
                const std::vector<PanelTexts>& texts) {
  // Texts inside the group inherit its font, size and fill; the titles override the size with
  // attributes of their own.
  put(out, "<g font-family=\"", figure::kFontFamily, "\" font-size=\"",
      std::to_string(kTickFont), "\" fill=\"#222222\">\n");
  if (!s.title.empty()) {
    text(out, l.width / 2, kPad + kTitleFont - 2, s.title, "middle",
         "font-size=\"16\" font-weight=\"bold\"");
  }
  draw_tick_labels(out, l, s);
  draw_axis_titles(out, l, s);
  for (const auto& e : l.legend) {
    // The text starts 6 pixels after the swatch that draw_swatches puts at e.x, its baseline 4
    // below the swatch's line.
    text(out, e.x + kSwatch + 6, e.y + 4, e.text);
  }
  draw_panel_names(out, texts);
  draw_peak_labels(out, texts);
  out += "</g>\n";
}

void draw_swatches(std::string& out, const Layout& l, const PlotSettings& s,
                   const std::vector<PanelTexts>& texts) {
  out += "<g fill=\"none\" stroke-width=\"2\">\n";
  auto swatch = [&](const char* colour, const char* dash, double x, double y) {
    put(out, "<path stroke=\"", colour, "\"");
    // A null dash leaves the attribute out, which gives a solid line.
    if (dash) put(out, " stroke-dasharray=\"", dash, "\"");
    put(out, " d=\"M", num(x), " ", num(y), "h", num(kSwatch), "\"/>\n");
  };
  for (const auto& e : l.legend) swatch(e.colour, e.dash, e.x, e.y);
  if (s.stack) {
    for (std::size_t k = 0; k < l.panels.size(); ++k) {
      const Panel& p = l.panels[k];
      // texts must run parallel to the panels, as k indexes both. The colour follows the member's
      // number m, not the panel's.
      for (std::size_t m : p.members)
        swatch(curve_colour(m), nullptr, texts[k].name_left,
               texts[k].name_baseline - 4);
    }
  }
  out += "</g>\n";
}

}  // namespace

Series series_of(Profile profile) {
  Series one;
  // Must come before the move below, which may leave profile.name empty.
  one.label = profiles::sample_name(profile.name);
  one.profile = std::move(profile);
  return one;
}

// Stops at the first drawable row; a profile without rows gives true. A row with x 1, density NaN
// and cumulative 50 counts as drawable only when `cumulative` is set. The density column must be
// at least as long as x.
bool nothing_to_draw(const Profile& p, bool cumulative) {
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    if (!std::isfinite(p.x[i])) continue;
    if (std::isfinite(p.density[i])) return false;
    if (cumulative && std::isfinite(p.cumulative[i])) return false;
  }
  return true;
}

std::string render_svg(const std::vector<Series>& series,
                       const PlotSettings& s) {
  // Every position first, then the picture from the bottom up: frames,
  // curves, texts and the legend's swatches.
  Layout l = plan_layout(series, s);
  std::vector<PanelTexts> texts = place_panel_texts(l, series, s);
  std::string out;
  out.reserve(1 << 16);
  draw_header(out, l, s);
  draw_frames(out, l, s);
  draw_contents(out, l, series, s, texts);
  draw_texts(out, l, s, texts);
  draw_swatches(out, l, s, texts);
  out += "</svg>\n";
  return out;
}

}  // namespace plotting
