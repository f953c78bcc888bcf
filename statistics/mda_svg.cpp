/*
 * Draws ranked grains and method ages as SVG text, built up in one string. render_mda_svg writes
 * the document's head and has draw_panel append a panel a sample, one below the other. A panel
 * first settles which grains it shows, then its age scale from them and the methods' intervals,
 * and then paints in layers: axes, bands, grains and last the text. SVG paints later elements over
 * earlier ones, so the order of the appends is the order of the layers. The sample behind a panel
 * is borrowed by pointer and has to be there until the render returns.
 */
#include "statistics/mda_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "figure/axes_box.h"
#include "figure/palette.h"
#include "figure/svg_writer.h"
#include "figure/ticks.h"

namespace statistics {

namespace {

using figure::kAxisFont;
using figure::kPad;
using figure::kTickFont;
using figure::kTickLength;
using figure::kTitleFont;
using figure::num;
using figure::put;

constexpr int kPanelHeight = 340;
// The band a title takes above the panels.
constexpr int kTitleBand = 30;
constexpr double kLabelColumn = 230;  // right of the box: the methods' ages
constexpr double kLabelGap = 15;      // least distance of two labels
// However few grains reach a method's band, ten are drawn where the sample has them; however many
// do, no more than a hundred.
constexpr std::size_t kLeastGrains = 10, kMostGrains = 100;
constexpr const char* kTwoSigmaGrey = "#c8c8c8";

// The methods as the papers write them.
const char* display_name(MdaMethod method) {
  // Only these three are spelled differently here; the others take the name mda_method_name gives.
  switch (method) {
    case MdaMethod::Yc1s2:
      return "YC1\u03C3(2+)";
    case MdaMethod::Yc2s3:
      return "YC2\u03C3(3+)";
    case MdaMethod::Tau:
      return "\u03C4";
    default:
      return mda_method_name(method);
  }
}

// A method keeps its colour whichever methods are drawn.
const char* method_colour(MdaMethod method) {
  // The index is the enum's own value, so reordering MdaMethod would recolour the picture.
  return figure::curve_colour(static_cast<std::size_t>(method));
}

// Its label's colour: the same hue, dark enough to read on white.
const char* method_text_colour(MdaMethod method) {
  return figure::text_colour(static_cast<std::size_t>(method));
}

// snprintf cuts text longer than the buffer instead of writing past it.
std::string fixed(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// The decimals that show one significant digit of `width`, none where it
// is a whole unit or more.
int decimals_of(double width) {
  // `width` has to be positive and finite, as mda_age_label makes sure, for the logarithm to mean
  // anything. A width of 0.034 gives 2 decimals; 0.96 starts at 1, but 9.6 rounds to 10, so it
  // drops to 0.
  int d = -static_cast<int>(std::floor(std::log10(width)));
  // 0.96 is 1 to one digit.
  if (std::round(width * std::pow(10.0, d)) >= 10) --d;
  // A width of 25 comes out as -1, which the clamp turns into whole units.
  return std::clamp(d, 0, 9);
}

// Label tops from wished-for positions, in their order, kept kLabelGap
// apart and inside [low, high] where they fit.
std::vector<double> spread_labels(std::vector<double> y, double low,
                                  double high) {
  // First pass, downwards: a label too near the one above it is pushed down. Wishes of 100, 105
  // and 108 become 100, 115 and 130.
  for (std::size_t i = 0; i < y.size(); ++i) {
    if (i > 0) y[i] = std::max(y[i], y[i - 1] + kLabelGap);
  }
  // Second pass, upwards from the last label: what ran past `high` is pulled back, and the ones
  // above it make room. With `high` at 120 the three become 90, 105 and 120.
  for (std::size_t i = y.size(); i-- > 0;) {
    double limit = i + 1 < y.size() ? y[i + 1] - kLabelGap : high;
    y[i] = std::min(y[i], limit);
  }
  // Third pass, downwards from `low`, which has the last word: with `low` at 95 the three end at
  // 95, 110 and 125. Labels that can't all fit keep their gaps and run past `high`.
  for (std::size_t i = 0; i < y.size(); ++i) {
    double limit = i > 0 ? y[i - 1] + kLabelGap : low;
    y[i] = std::max(y[i], limit);
  }
  return y;
}

// Appends one panel to `out`, its top edge at `panel_top`. All positions are in the whole
// picture's pixels, so nothing is left to shift afterwards.
void draw_panel(std::string& out, const MdaPanel& panel, double panel_top,
                const MdaPictureText& words) {
  const MdaSample& s = *panel.sample;
  const double top = panel_top + kPad + kAxisFont + 10;
  const double left =
      kPad + kAxisFont + 8 + 7 * 0.62 * kTickFont + kTickLength + 4;
  const double bottom_margin =
      kTickLength + 4 + kTickFont + 8 + kAxisFont + kPad;
  // The box gets what the margins and the label column leave. Whole pixels here keep its size
  // even, whatever the fonts add up to.
  const double box_w = std::round(kMdaWidth - left - kPad - kLabelColumn);
  const double box_h =
      std::round(kPanelHeight - (top - panel_top) - bottom_margin);
  const figure::AxesBox box{left, top, box_w, box_h};

  // Step 1: the grains by age, up to those whose 2 sigma bar starts above
  // every method's band.
  std::vector<std::size_t> order(s.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorting indices leaves the sample as it is, and a stable sort keeps grains of equal age in the
  // sample's order.
  std::stable_sort(
      order.begin(), order.end(),
      [&](std::size_t a, std::size_t b) { return s.age[a] < s.age[b]; });
  // Stays at minus infinity when no method found an age; the loop below then stops at
  // kLeastGrains.
  double reach = -INFINITY;
  for (const auto& [method, r] : panel.results) {
    if (r.found) reach = std::max(reach, r.hi.value_or(r.age));
  }
  // The count stops at the first grain past the tenth whose bar starts above `reach`, even if an
  // older, less precise one would reach down again. With `reach` at 70, a grain of 74 with sigma 3
  // starts at 68 and is kept; one of 80 starts at 74 and ends the count.
  std::size_t shown = 0;
  while (shown < order.size() && shown < kMostGrains &&
         (shown < kLeastGrains ||
          s.age[order[shown]] - 2 * s.sigma[order[shown]] <= reach))
    ++shown;

  // Step 2: the age axis holds every bar and band shown.
  double low = INFINITY, high = -INFINITY;
  for (std::size_t k = 0; k < shown; ++k) {
    low = std::min(low, s.age[order[k]] - 2 * s.sigma[order[k]]);
    high = std::max(high, s.age[order[k]] + 2 * s.sigma[order[k]]);
  }
  // A method's interval can go beyond the grains' bars, so it widens the range too; without an
  // interval the age itself counts.
  for (const auto& [method, r] : panel.results) {
    if (!r.found) continue;
    low = std::min(low, r.lo.value_or(r.age));
    high = std::max(high, r.hi.value_or(r.age));
  }
  figure::Ticks yt =
      figure::choose_ticks(low, high, static_cast<int>(box_h / 45));
  // The scale runs between the ticks' ends, not the data's. SVG's y grows downwards, so py
  // subtracts from the bottom and older ages get the smaller y.
  const double y_low = yt.low(), y_high = yt.high();
  auto py = [&](double age) {
    return box.bottom() - (age - y_low) / (y_high - y_low) * box_h;
  };
  // At least one slot, so that a panel without grains doesn't divide by zero.
  const double slot =
      box_w / static_cast<double>(std::max<std::size_t>(shown, 1));
  // Takes a rank from 0 and gives the middle of its slot: of ten grains, the first stands a
  // twentieth of the way across.
  auto px = [&](std::size_t rank) {
    return left + (static_cast<double>(rank) + 0.5) * slot;
  };

  // Text is gathered apart and appended at the end, so that no band or bar covers it.
  std::string labels;
  figure::AxesPaths axes;
  const double label_y = box.bottom() + kTickLength + 4 + kTickFont - 2;
  // Ranks are whole: at most one interval a grain.
  const auto ranks = static_cast<double>(std::max<std::size_t>(shown, 1));
  figure::Ticks xt =
      figure::choose_ticks(1, ranks,
                           std::max(1, std::min(static_cast<int>(box_w / 60),
                                                static_cast<int>(ranks) - 1)));
  for (double rank : xt.values) {
    // Ticks that fall outside the ranks or between two of them are passed over. The axis counts
    // from 1 and px from 0, hence the 1 taken off.
    if (rank < 1 || rank > ranks || rank != std::floor(rank)) continue;
    double x = std::round(px(static_cast<std::size_t>(rank) - 1));
    axes.x_tick(box, x, true);
    figure::text(labels, x, label_y, std::to_string(static_cast<int>(rank)),
                 "middle");
  }
  for (std::size_t i = 0; i < yt.values.size(); ++i) {
    double y = std::round(py(yt.values[i]));
    axes.y_tick(box, y);
    figure::text(labels, box.left - kTickLength - 4, y + 4, yt.labels[i],
                 "end");
  }
  axes.frame(box);
  axes.draw(out);

  // Step 3: the bands under the grains, the youngest method's on top.
  out += "<g class=\"bands\">\n";
  for (const auto& [method, r] : panel.results) {
    if (!r.found) continue;
    // The upper end of the interval is the rectangle's top, since py turns ages upside down. The
    // least height of 0.5 keeps an interval of no width visible.
    if (r.lo && r.hi) {
      double y1 = py(*r.hi), y2 = py(*r.lo);
      put(out, "<rect x=\"", num(box.left), "\" y=\"", num(y1), "\" width=\"",
          num(box_w), "\" height=\"", num(std::max(y2 - y1, 0.5)), "\" fill=\"",
          method_colour(method), "\" fill-opacity=\"0.15\"/>\n");
    }
    // The line marks the age itself, dashed where the method gives no interval.
    double y = py(r.age);
    put(out, "<path d=\"M", num(box.left), " ", num(y), "H", num(box.right()),
        "\" stroke=\"", method_colour(method), "\" stroke-width=\"1.5\"",
        r.lo ? "" : " stroke-dasharray=\"5 3\"", "/>\n");
  }
  out += "</g>\n";

  // Step 4: each grain's 2 sigma bar, its 1 sigma bar over it, its age.
  const double wide = std::clamp(0.6 * slot, 1.0, 12.0);
  // Two fifths of the wide bar, but never below a pixel: a slot of 20 gives 12 and 4.8, a slot of
  // 3 gives 1.8 and 1.
  const double narrow = std::max(wide / 2.5, 1.0);
  out += "<g class=\"grains\">\n";
  for (std::size_t k = 0; k < shown; ++k) {
    double t = s.age[order[k]], e = s.sigma[order[k]], x = px(k);
    double y2 = py(t + 2 * e), y1 = py(t + e);
    put(out, "<rect x=\"", num(x - wide / 2), "\" y=\"", num(y2), "\" width=\"",
        num(wide), "\" height=\"", num(py(t - 2 * e) - y2), "\" fill=\"",
        kTwoSigmaGrey, "\"/>\n");
    put(out, "<rect x=\"", num(x - narrow / 2), "\" y=\"", num(y1),
        "\" width=\"", num(narrow), "\" height=\"", num(py(t - e) - y1),
        "\" fill=\"", figure::kKeyGrey, "\"/>\n");
    put(out, "<path d=\"M", num(x - wide / 2), " ", num(py(t)), "H",
        num(x + wide / 2), "\" stroke=\"#222222\" stroke-width=\"1\"/>\n");
  }
  out += "</g>\n";

  // Step 5: a label a method right of the box, in age order, joined to its
  // line; the ages to the tick step's precision and one digit more.
  int decimals = static_cast<int>(
      std::max(0.0, 1 - std::floor(std::log10(yt.values[1] - yt.values[0]))));
  // The pointers lead into panel.results, which outlives this list.
  std::vector<std::pair<MdaMethod, const MdaResult*>> found;
  for (const auto& [method, r] : panel.results) {
    if (r.found) found.emplace_back(method, &r);
  }
  // Oldest first, so that the wished heights run down the page in ascending y, the order
  // spread_labels works through.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) {
                     return a.second->age > b.second->age;
                   });
  std::vector<double> wished;
  wished.reserve(found.size());
  for (const auto& f : found) wished.push_back(py(f.second->age));
  // The labels may go below the box, as far as the panel's padding. `at`, `wished` and `found`
  // share their indices from here on.
  std::vector<double> at =
      spread_labels(wished, box.top + 4, panel_top + kPanelHeight - kPad);
  const double label_x = box.right() + 22;
  for (std::size_t i = 0; i < found.size(); ++i) {
    auto [method, r] = found[i];
    // The joining line starts at the age's true height and ends at the label's moved one, so a
    // shifted label still points at its age.
    put(out, "<path d=\"M", num(box.right()), " ", num(wished[i]), "L",
        num(label_x - 4), " ", num(at[i]), "\" stroke=\"",
        method_colour(method), "\" stroke-width=\"1\" fill=\"none\"/>\n");
    // `decimals` counts only for a result without a usable interval: a tick step of 5 gives 1, a
    // step of 0.5 gives 2.
    std::string text = mda_age_label(method, *r, decimals);
    std::string fill =
        std::string("fill=\"") + method_text_colour(method) + "\"";
    figure::text(labels, label_x, at[i] + 4, text, nullptr, fill.c_str());
  }

  figure::text(labels, kPad, panel_top + kPad + kAxisFont, panel.name, nullptr,
               "font-size=\"13\" font-weight=\"bold\"");
  std::string note =
      "grains ranked by age: 1\u03C3 and 2\u03C3 bars; "
      "bands: 95 % intervals";
  figure::text(labels, box.right(), panel_top + kPad + kAxisFont, note, "end",
               "fill=\"#666666\"");
  figure::text(labels, left + box_w / 2, label_y + 8 + kAxisFont, "Grain rank",
               "middle", "font-size=\"13\"");
  figure::rotated_text(labels, kPad + kAxisFont - 2, top + box_h / 2, -90,
                       words.ylabel);
  out += labels;
}

}  // namespace

std::string mda_age_label(MdaMethod method, const MdaResult& result,
                          int fallback_decimals) {
  int decimals = fallback_decimals;
  // Equal, infinite or NaN ends fail this test and leave the fallback, as decimals_of can't take
  // their width. An interval of 65.87 to 66.21 is 0.34 wide, so one decimal: an age of 66.041
  // reads 66.0 (65.9–66.2).
  if (result.lo && result.hi && *result.hi > *result.lo &&
      std::isfinite(*result.hi - *result.lo))
    decimals = decimals_of(*result.hi - *result.lo);
  std::string text =
      std::string(display_name(method)) + "  " + fixed(result.age, decimals);
  if (result.lo && result.hi) {
    text += " (" + fixed(*result.lo, decimals) + "\u2013" +
            fixed(*result.hi, decimals) + ")";
  }
  return text;
}

int mda_picture_height(std::size_t panels, bool titled) {
  // No panels still give the height of one. Three panels under a title make 3 * 340 + 30 = 1050.
  return kPanelHeight * static_cast<int>(std::max<std::size_t>(panels, 1)) +
         (titled ? kTitleBand : 0);
}

std::string render_mda_svg(const std::vector<MdaPanel>& panels,
                           const MdaPictureText& text) {
  const bool titled = !text.title.empty();
  const int height = mda_picture_height(panels.size(), titled);
  const double first_top = titled ? kTitleBand : 0;
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The viewBox equals the size in pixels, so one unit of the drawing is one pixel.
  put(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", num(kMdaWidth),
      "\" height=\"", num(height), "\" viewBox=\"0 0 ", num(kMdaWidth), " ",
      num(height), "\">\n");
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  // Text inside this group inherits its font, size and colour unless it sets its own.
  put(out, "<g font-family=\"", figure::kFontFamily, "\" font-size=\"",
      std::to_string(kTickFont), "\" fill=\"#222222\">\n");
  if (titled) {
    figure::text(out, kMdaWidth / 2.0, kPad + kTitleFont - 2, text.title,
                 "middle", "font-size=\"16\" font-weight=\"bold\"");
  }
  for (std::size_t i = 0; i < panels.size(); ++i)
    draw_panel(out, panels[i],
               first_top + static_cast<double>(i) * kPanelHeight, text);
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace statistics
