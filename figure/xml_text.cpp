/*
 * Walks the text once from front to back and builds an escaped copy. Markup characters and control
 * bytes are settled first; the rest goes to the UTF-8 check. Its answer is both the verdict and
 * the number of bytes to copy.
 */
#include "figure/xml_text.h"

namespace figure {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when there is none
// (overlong forms, surrogates, values past U+10FFFF and the non-characters
// U+FFFE/U+FFFF, which XML forbids, are not valid here).
std::size_t utf8_length(std::string_view s, std::size_t i) {
  // Positions past the end read as 0, which is no continuation byte, so a sequence cut short by
  // the end of the text is refused.
  auto at = [&](std::size_t k) -> unsigned {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
  };
  auto cont = [&](std::size_t k) { return (at(k) & 0xC0) == 0x80; };
  unsigned c = at(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    unsigned cp = ((c & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
    // Three bytes reach U+FFFF at most, so the last test catches just the two non-characters.
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp >= 0xFFFE) {
      return 0;
    }
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    unsigned cp = ((c & 0x07) << 18) | ((at(1) & 0x3F) << 12) |
                  ((at(2) & 0x3F) << 6) | (at(3) & 0x3F);
    return cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        ++i;
        continue;
      case '<':
        out += "&lt;";
        ++i;
        continue;
      case '>':
        out += "&gt;";
        ++i;
        continue;
      case '"':
        out += "&quot;";
        ++i;
        continue;
      case '\'':
        out += "&apos;";
        ++i;
        continue;
      default:
        break;
    }
    unsigned char u = static_cast<unsigned char>(c);
    // Tabs and line ends become '?' too.
    if (u < 0x20 || u == 0x7F) {
      out += '?';
      ++i;
      continue;
    }
    std::size_t n = utf8_length(text, i);
    // Only one byte is passed over: E2 82 41 gives two U+FFFD, then "A".
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace figure
