/*
 * Turns the raw bytes of a table into UTF-8 and makes single cells printable. table_utf8 looks for
 * a byte-order mark, then for UTF-16 by its NUL bytes, then refuses binary content, and only then
 * chooses between UTF-8 and Windows-1252. That order matters: UTF-16 text is full of NUL bytes and
 * would be refused as binary if it were not recognised first. Both decoders build their output one
 * code point at a time through append_utf8.
 */
#include "samples/table_text.h"

#include <algorithm>
#include <cstdio>

#include "suite/error.h"

namespace samples {

namespace {

// Takes code points up to 0x10FFFF. U+20AC, for one, falls in the three-byte branch and gives E2
// 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Which byte of each pair is mostly NUL in the first bytes: 1 for UTF-16
// little-endian (ASCII text as "S\0a\0"), 0 for big-endian, -1 for
// neither.
int utf16_order(std::string_view start) {
  std::size_t pairs = std::min<std::size_t>(start.size(), 4096) / 2;
  if (pairs < 2) return -1;
  std::size_t nul[2] = {0, 0};
  for (std::size_t i = 0; i < pairs; ++i) {
    for (int b = 0; b < 2; ++b) nul[b] += start[2 * i + b] == '\0' ? 1 : 0;
  }
  for (int b = 0; b < 2; ++b) {
    // At least 70 % of the pairs need a NUL in place b and at most 10 % in the other place. With
    // 10 pairs that is 7 or more against 1 or none, so a run of zero bytes, NUL in both places, is
    // not taken for UTF-16.
    if (nul[b] * 10 >= pairs * 7 && nul[1 - b] * 10 <= pairs) return b;
  }
  return -1;
}

std::string from_utf16(std::string_view bytes, bool little) {
  std::string out;
  out.reserve(bytes.size() / 2 + 16);
  auto unit = [&](std::size_t i) -> char32_t {
    auto a = static_cast<unsigned char>(bytes[i]);
    auto b = static_cast<unsigned char>(bytes[i + 1]);
    return little ? (b << 8 | a) : (a << 8 | b);
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // The extra step of i skips the low half just used.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // a lone half of a pair
    append_utf8(out, c);
  }
  return out;
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0, n = s.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
    // A character cut off by the end of the text fails here. The chain above yields 2 for bytes
    // over 0xF4, hence their separate test.
    if (c > 0xF4 || more < 0 || i + static_cast<std::size_t>(more) >= n) {
      return false;
    }
    for (int k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

// Windows-1252 over 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string from_windows_1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char b : bytes) {
    auto c = static_cast<unsigned char>(b);
    append_utf8(out, c >= 0x80 && c < 0xA0 ? kWindows1252[c - 0x80] : c);
  }
  return out;
}

}  // namespace

bool looks_binary(std::string_view start) {
  start = start.substr(0, 1 << 16);
  if (utf16_order(start) >= 0) return false;
  std::size_t nul =
      static_cast<std::size_t>(std::count(start.begin(), start.end(), '\0'));
  // A quarter is enough: 25 NUL bytes in 100 are binary, 24 are not. Without nul > 0 an empty file
  // would count as binary, since 0 >= 0.
  return nul > 0 && nul * 4 >= start.size();
}

std::string_view table_utf8(const std::string& path, const std::string& content,
                            std::string& decoded,
                            std::vector<std::string>& notes) {
  std::string_view text = content;
  // Step 1: a byte-order mark says the encoding.
  if (text.starts_with("\xEF\xBB\xBF")) return text.substr(3);
  bool marked = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
  int order = marked ? (text[0] == '\xFF' ? 1 : 0) : utf16_order(text);
  // Step 2: UTF-16, marked or known by its NUL bytes.
  if (order >= 0) {
    if (marked) text.remove_prefix(2);
    decoded = from_utf16(text, order == 1);
    notes.push_back(path + ": UTF-16 text (" +
                    (order == 1 ? "little-endian" : "big-endian") +
                    (marked ? "" : ", without a byte-order mark") +
                    "), read as such");
    // This view points into decoded, the UTF-8 ones into content, so both strings must outlive the
    // result and stay unchanged while it is used.
    return decoded;
  }
  if (looks_binary(text)) {
    throw suite::Error(path +
                       " holds NUL bytes where a table has text: it is "
                       "not a text table (save the sheet as CSV)");
  }
  // Step 3: UTF-8, or else the Windows code page (Latin-1).
  if (valid_utf8(text)) return text;
  decoded = from_windows_1252(text);
  notes.push_back(path +
                  ": not UTF-8 text: read as Latin-1 (Windows-1252), as "
                  "spreadsheets on Windows save CSV");
  return decoded;
}

std::string visible(std::string_view cell) {
  std::string out;
  out.reserve(cell.size());
  for (char c : cell) {
    auto u = static_cast<unsigned char>(c);
    if (c == '\0') {
      out += "\\0";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (u < 0x20 && c != '\t') {
      // The longest text is four characters and the closing NUL. Bytes from 0x80 up are copied as
      // they are, which keeps UTF-8 characters whole.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace samples
