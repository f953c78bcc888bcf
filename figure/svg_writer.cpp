/*
 * Formats coordinates and text as SVG markup appended to the caller's string, with content passed
 * through xml_text.
 */
#include "figure/svg_writer.h"

#include <cstdio>

#include "figure/xml_text.h"

namespace figure {

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
    s.resize(s.size() - 2);
  // Must follow the trimming: -0.04 prints as "-0.0" and only then becomes "-0".
  if (s == "-0") s = "0";
  return s;
}

double text_width(std::string_view text, int font_size) {
  std::size_t glyphs = 0;
  for (char c : text) {
    // Skips UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts once; five glyphs at
    // size 12 give 5 * 0.62 * 12 = 37.2.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++glyphs;
  }
  return static_cast<double>(glyphs) * 0.62 * font_size;
}

void text(std::string& out, double x, double y, std::string_view content,
          const char* anchor, const char* extra) {
  put(out, "<text x=\"", num(x), "\" y=\"", num(y), "\"");
  if (anchor) put(out, " text-anchor=\"", anchor, "\"");
  // Written as it stands, so it must be complete attribute markup.
  if (extra) put(out, " ", extra);
  put(out, ">", xml_text(content), "</text>\n");
}

void rotated_text(std::string& out, double x, double y, int degrees,
                  std::string_view content) {
  put(out, "<text transform=\"translate(", num(x), " ", num(y), ") rotate(",
      std::to_string(degrees), ")\" text-anchor=\"middle\" font-size=\"",
      std::to_string(kAxisFont), "\">", xml_text(content), "</text>\n");
}

}  // namespace figure
