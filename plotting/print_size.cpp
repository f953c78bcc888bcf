/*
 * Turns the text of a print size and of a font size into numbers, and from them sets the pixel
 * size at which a plot is laid out. Parsing yields CSS pixels for lengths and points for text, and
 * throws suite::Error on text it cannot use. fit_for_print then reads shown_width and shown_height
 * from the settings, so these must be filled in first, and writes width and height. Layout text
 * keeps its fixed pixel size; the picture around it grows or shrinks instead.
 */
#include "plotting/print_size.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "figure/svg_writer.h"
#include "plotting/plot.h"
#include "suite/error.h"
#include "suite/options.h"

namespace plotting {

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kPointsPerInch = 72;

// The CSS pixels of `unit`; 0 for none known.
double pixels_of_unit(const std::string& unit) {
  if (unit == "mm") return kPixelsPerInch / kMillimetresPerInch;
  if (unit == "in") return kPixelsPerInch;
  if (unit == "px") return 1;
  return 0;
}

struct Length {
  double pixels = 0;
  std::string unit;
};

// A number and its unit, the unit `fallback` where none is written.
std::optional<Length> length_of(const std::string& text,
                                const std::string& fallback) {
  // The unit is whatever follows the last digit or point, so "85mm" splits into "85" and "mm";
  // text with no digit or point is no length.
  std::size_t end = text.find_last_of("0123456789.");
  if (end == std::string::npos) return std::nullopt;
  std::string unit = text.substr(end + 1);
  if (unit.empty()) unit = fallback;
  std::optional<double> number = suite::finite_number(text.substr(0, end + 1));
  double per = pixels_of_unit(unit);
  // Zero and negative lengths are refused too, which leaves a height of 0 free to mean "not
  // given".
  if (!number || !(*number > 0) || per == 0) return std::nullopt;
  return Length{*number * per, unit};
}

}  // namespace

PrintSize parse_print_size(const std::string& option, const std::string& text) {
  auto refuse = [&] {
    return suite::Error(option +
                        " needs a width with its unit, mm, in or px, and "
                        "an optional height after x (85mm, 170mmx120mm, "
                        "3.5in, 800pxx500), not \"" +
                        text + "\"");
  };
  // The "x" of "px" is the unit's; the next one parts the height.
  std::size_t x = text.find('x');
  // In "800pxx500" the first x, at index 4, follows a p, so the search moves on to index 5; in
  // plain "800px" it finds none and the whole text is the width.
  if (x != std::string::npos && x > 0 && text[x - 1] == 'p')
    x = text.find('x', x + 1);
  std::string width_text = text.substr(0, x);
  std::optional<Length> width = length_of(width_text, "");
  if (!width) throw refuse();
  PrintSize size;
  size.width = width->pixels;
  size.physical = width->unit != "px";
  if (x != std::string::npos) {
    std::optional<Length> height = length_of(text.substr(x + 1), width->unit);
    if (!height) throw refuse();
    size.height = height->pixels;
  }
  return size;
}

double parse_font_points(const std::string& option, const std::string& text) {
  std::optional<double> points;
  // The length test keeps a bare "pt" out and the subtraction from wrapping below zero.
  if (text.size() > 2 && text.compare(text.size() - 2, 2, "pt") == 0)
    points = suite::finite_number(text.substr(0, text.size() - 2));
  if (!points || !(*points >= 4 && *points <= 72)) {
    throw suite::Error(option +
                       " needs a text size in points from 4 to 72 with its "
                       "unit (7pt), not \"" +
                       text + "\"");
  }
  return *points;
}

double default_font_points(double width) {
  double millimetres = width / kPixelsPerInch * kMillimetresPerInch;
  return std::clamp(6 + millimetres / 85, 6.0, 8.0);
}

void fit_for_print(PlotSettings& s, double points, const std::string& text) {
  // Step 1: the picture's own pixels a shown pixel, so that its 12 px
  // text is `points` high as shown.
  const double shown_font = points / kPointsPerInch * kPixelsPerInch;
  // At 7 pt the shown text is 9.33 px high, so this is 12 / 9.33 = 1.286, and a width of 85 mm
  // (321.3 px) becomes 413.
  const double own_per_shown = figure::kTickFont / shown_font;
  const double own_width = std::round(s.shown_width * own_per_shown);
  // Checked before `s` is changed and before the cast to int.
  if (own_width < kSmallestPicture || own_width > kLargestPicture) {
    throw suite::Error("--size " + text + " with text of " +
                       figure::num(points) + " pt makes a picture of " +
                       std::to_string(static_cast<long>(own_width)) +
                       " text pixels wide, which pdplot draws from " +
                       std::to_string(kSmallestPicture) + " to " +
                       std::to_string(kLargestPicture) +
                       "; give another --size or --font-size");
  }
  s.width = static_cast<int>(own_width);
  // Step 2: the height as given, else the picture's own 5 : 8.
  if (s.shown_height > 0) {
    // Unlike the width, a given height out of range is clamped silently.
    s.height =
        std::clamp(static_cast<int>(std::round(s.shown_height * own_per_shown)),
                   kSmallestPicture, kLargestPicture);
  } else {
    s.height = std::max(kSmallestPicture,
                        static_cast<int>(std::round(own_width * 0.625)));
  }
}

}  // namespace plotting
