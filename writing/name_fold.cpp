/*
 * Turns a file name into a folded form, so that names differing only in what the tables map
 * together, or in the order of marks of different classes, give the same bytes. folded_name
 * decodes the UTF-8 into code points, splits Hangul syllables by arithmetic, replaces others
 * through a sorted table, puts combining marks in order and encodes the result. Bytes that are not
 * valid UTF-8 pass through the whole path unchanged.
 */
#include "writing/name_fold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace writing {

namespace {

// Rows are found by binary search, so the table must be sorted by code. A replacement is not
// looked up again and has to be in its final form.
struct FoldEntry {
  char32_t code;
  const char* folded;  // UTF-8
};

// Also searched by halves and so sorted by code; a code point without a row counts as class 0.
struct ClassEntry {
  char32_t code;
  std::uint8_t combining_class;
};

#include "writing/name_fold_table.inc"

// A byte that does not start or continue UTF-8 is carried as a code point
// above Unicode's, and written back as the byte.
constexpr char32_t kRawByte = 0x110000;

// The Hangul syllables, split by rule into their jamo.
constexpr char32_t kSyllables = 0xAC00, kSyllableCount = 11172;
// kTails lies one below the first tail jamo, since tail number 0 means that the syllable has none;
// kTailCount counts that case too.
constexpr char32_t kLeads = 0x1100, kVowels = 0x1161, kTails = 0x11A7;
constexpr char32_t kVowelCount = 21, kTailCount = 28;

std::vector<char32_t> decoded(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    // C0 and C1 could only start overlong forms and F5 upwards only code points past Unicode's, so
    // they get length 0, as does a stray continuation byte.
    std::size_t length = b < 0x80                ? 1
                         : b >= 0xC2 && b < 0xE0 ? 2
                         : b >= 0xE0 && b < 0xF0 ? 3
                         : b >= 0xF0 && b < 0xF5 ? 4
                                                 : 0;
    // Keeps the payload bits of the first byte; each later byte adds six. C3 A9 gives 3, then 3 *
    // 64 + 0x29 = 0xE9.
    char32_t code = length == 1   ? b
                    : length == 2 ? b & 0x1F
                    : length == 3 ? b & 0x0F
                                  : b & 0x07;
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) whole = false;
      code = (code << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode's are raw.
    if (whole && ((length == 3 && code < 0x800) ||
                  (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
                  (code >= 0xD800 && code < 0xE000))) {
      whole = false;
    }
    if (!whole) {
      // Only the first byte is carried raw and decoding resumes at the next one, so E2 82 41 gives
      // two raw bytes and then a plain A.
      out.push_back(kRawByte + b);
      ++i;
      continue;
    }
    out.push_back(code);
    i += length;
  }
  return out;
}

void encode(char32_t code, std::string& out) {
  // Has to be tested first, or a raw byte would be written as a four-byte sequence.
  if (code >= kRawByte) {
    out += static_cast<char>(code - kRawByte);
  } else if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::uint8_t combining_class(char32_t code) {
  auto at = std::lower_bound(
      std::begin(kCombiningClasses), std::end(kCombiningClasses), code,
      [](const ClassEntry& e, char32_t c) { return e.code < c; });
  return at != std::end(kCombiningClasses) && at->code == code
             ? at->combining_class
             : 0;
}

}  // namespace

std::string folded_name(std::string_view name) {
  std::vector<char32_t> folded;
  folded.reserve(name.size());
  for (char32_t code : decoded(name)) {
    if (code >= kSyllables && code < kSyllables + kSyllableCount) {
      // Each lead spans 21 * 28 = 588 syllables. For U+D55C, s is 10588: lead 18, remainder 4, so
      // vowel 0 and tail 4, giving U+1112, U+1161 and U+11AB.
      char32_t s = code - kSyllables;
      folded.push_back(kLeads + s / (kVowelCount * kTailCount));
      folded.push_back(kVowels + (s % (kVowelCount * kTailCount)) / kTailCount);
      if (s % kTailCount != 0) folded.push_back(kTails + s % kTailCount);
      continue;
    }
    auto at = std::lower_bound(
        std::begin(kFolds), std::end(kFolds), code,
        [](const FoldEntry& e, char32_t c) { return e.code < c; });
    if (at == std::end(kFolds) || at->code != code) {
      folded.push_back(code);
      continue;
    }
    // One code point may become several, so the result can be longer than the name.
    std::vector<char32_t> into = decoded(at->folded);
    folded.insert(folded.end(), into.begin(), into.end());
  }
  // Each run of combining marks in canonical order: by class, else as met.
  for (std::size_t i = 0; i < folded.size();) {
    if (combining_class(folded[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < folded.size() && combining_class(folded[end]) != 0) ++end;
    // Stable, because marks of one class must keep their order: classes 230, 220, 230 become 220,
    // 230, 230 with the two 230s as they were met. Class 0 code points bound the run and never
    // move.
    std::stable_sort(folded.begin() + static_cast<std::ptrdiff_t>(i),
                     folded.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char32_t a, char32_t b) {
                       return combining_class(a) < combining_class(b);
                     });
    i = end;
  }
  std::string out;
  out.reserve(name.size());
  for (char32_t code : folded) encode(code, out);
  return out;
}

}  // namespace writing
