// The small pieces every SVG picture of the suite is written with: fonts,
// numbers, text and how wide text is taken to be.
#pragma once

#include <string>
#include <string_view>

namespace figure {

// The suite's sans-serif faces, the first a reader has.
constexpr const char* kFontFamily =
    "DejaVu Sans, Liberation Sans, Arial, sans-serif";
constexpr int kTickFont = 12;
constexpr int kAxisFont = 13;
constexpr int kTitleFont = 16;

// Appends each piece in turn (no temporaries as "a" + b + "c" would make).
template <typename... Pieces>
void put(std::string& out, const Pieces&... pieces) {
  (out.append(pieces), ...);
}

// Pixels to one decimal, without a trailing ".0" and never "-0".
std::string num(double v);

// Text is measured before any font is known: a generous average advance
// of sans-serif glyphs keeps labels from colliding.
double text_width(std::string_view text, int font_size);

// One <text> element; `anchor` and `extra` attributes when given.
void text(std::string& out, double x, double y, std::string_view content,
          const char* anchor = nullptr, const char* extra = nullptr);

// An axis title turned by `degrees` about its centre (x, y).
void rotated_text(std::string& out, double x, double y, int degrees,
                  std::string_view content);

}  // namespace figure
