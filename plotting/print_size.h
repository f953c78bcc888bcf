// Pictures sized for print: a width (and height) in millimetres, inches or
// pixels and a text size in points, as journals ask for figures.
#pragma once

#include <string>

#include "plotting/svg_plot.h"

namespace plotting {

// CSS pixels an inch, as SVG, PNG (at 96 dpi) and PDF (0.75 pt a pixel)
// take them.
inline constexpr double kPixelsPerInch = 96;

// What --size gives: a width and, when given, a height, in pixels.
struct PrintSize {
  double width = 0, height = 0;  // CSS pixels; height 0 when not given
  bool physical = false;         // given in mm or in, not px
};

// "85mm", "3.5in", "800px", each with an optional "xH" (H in the width's
// unit unless it names its own: "85mmx60mm", "170mmx4in"). Throws
// suite::Error naming mm, in and px for a number without a unit.
PrintSize parse_print_size(const std::string& option, const std::string& text);

// "7pt": a text size in points, from 4 to 72.
double parse_font_points(const std::string& option, const std::string& text);

// The default text size of a picture `width` CSS pixels wide given in mm
// or in: 7 pt at 85 mm, one point more for each further 85 mm, from 6 to
// 8 pt.
double default_font_points(double width);

// Step 1 of a picture for print: its settings (width and height in the
// picture's own pixels, in which the text is 12 px) such that, drawn
// `size.width` CSS pixels wide, its tick labels are `points` high.
// Throws suite::Error where the picture would be too small to draw.
void fit_for_print(PlotSettings& s, double points, const std::string& text);

}  // namespace plotting
