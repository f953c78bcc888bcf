/*
 * Reduces a header cell to a bare key and recognises it by whole words, prefixes, suffixes or
 * substrings of that key. column_kind works from header_key, but goes back to the raw cell for
 * signs the key has lost. sigmas_said builds a key of its own, because the sigma is often told
 * inside the brackets that header_key drops. Everything works on bytes, with UTF-8 sigmas matched
 * as two-byte sequences, and no state is kept between calls.
 */
#include "samples/header_words.h"

#include <cstring>

namespace samples {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // Only ASCII letters change, whatever the locale, so the bytes of UTF-8 characters come
    // through intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string header_key(std::string_view header) {
  std::string s = lower(header);
  std::string out;
  int depth = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '(' || c == '[') ++depth;
    // Clamped so that a stray closing bracket cannot hide later text; an opening one never closed
    // drops the rest of the cell. "Age (Ma)" gives "age".
    if (c == ')' || c == ']') depth = std::max(0, depth - 1);
    if (depth > 0) continue;
    // Small and capital sigma are both listed because lower() leaves Greek alone. The extra ++i
    // steps over the second byte.
    if (s.compare(i, 2, "\xCF\x83") == 0 || s.compare(i, 2, "\xCE\xA3") == 0) {
      out += 's';
      ++i;
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    }
  }
  return out;
}

bool starts(const std::string& s, std::string_view p) {
  return s.compare(0, p.size(), p) == 0;
}
bool ends(const std::string& s, std::string_view e) {
  // The size test must come first: without it the subtraction would wrap and compare would throw
  // for a string shorter than e.
  return s.size() >= e.size() &&
         s.compare(s.size() - e.size(), e.size(), e) == 0;
}
bool has(const std::string& s, std::string_view p) {
  return s.find(p) != std::string::npos;
}

int sigmas_said(std::string_view header) {
  // Step 1: the header's letters, digits and percent signs, brackets and
  // all ("Err (2σ, Ma)" is "err2sma"), the Greek sigma as "s"; numbers
  // that other signs kept apart stay apart ("U238_2s" is "u238|2s").
  std::string s = lower(header);
  std::string k;
  bool gap = false;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (s.compare(i, 2, "\xCF\x83") == 0 || s.compare(i, 2, "\xCE\xA3") == 0) {
      k += 's';
      ++i;
    } else if ((c >= 'a' && c <= 'z') || digit(c) || c == '%') {
      // A separator is recorded only between two digits. Elsewhere the gap closes, so "2 s.d."
      // becomes "2sd" and is still recognised.
      if (gap && digit(c) && !k.empty() && digit(k.back())) k += '|';
      k += c;
    } else {
      gap = true;
      continue;
    }
    gap = false;
  }
  // Step 2: a 95 % confidence interval ("95% conf", "95% CI").
  for (std::size_t at = k.find("95"); at != std::string::npos;
       at = k.find("95", at + 1)) {
    // A digit in front makes the 95 the tail of a longer number, such as 195.
    if (at > 0 && k[at - 1] >= '0' && k[at - 1] <= '9') continue;
    std::string rest = k.substr(at + 2);
    if (starts(rest, "%")) rest.erase(0, 1);
    if (starts(rest, "conf") || starts(rest, "ci")) return kConfidence95;
  }
  // Step 3: a 1 or 2 standing alone before s, sigma, se or sd ("2s",
  // "±2σ", "2 s.d.", "Int2SE"), never the end of an isotope's mass
  // ("232Th", "Pb212s").
  int said = 0;
  for (std::size_t i = 0; i + 1 < k.size(); ++i) {
    if ((k[i] != '1' && k[i] != '2') || k[i + 1] != 's') continue;
    if (i > 0 && k[i - 1] >= '0' && k[i - 1] <= '9') continue;
    std::string rest = k.substr(i + 1);
    // What follows the digit must read as a sigma, not as a word that begins with s: "2sample" is
    // refused, while "2s%" passes because no letter follows the s. "sma" and "sabs" are let
    // through as a sigma with a unit or "abs" run onto it.
    bool word = rest == "s" || starts(rest, "sigma") || starts(rest, "se") ||
                starts(rest, "sd") ||
                !(rest.size() > 1 && rest[1] >= 'a' && rest[1] <= 'z') ||
                starts(rest, "sma") || starts(rest, "sabs");
    if (!word) continue;
    int n = k[i] - '0';
    // 2 wins over 1 in either order: "1s/2s" and "2s/1s" both give 2.
    if (said == 0 || n == 2) said = n;
  }
  return said;
}

ColumnKind column_kind(std::string_view header) {
  std::string k = header_key(header);
  std::size_t first = header.find_first_not_of(" \t");
  std::string_view t = first == std::string_view::npos ? std::string_view{}
                                                       : header.substr(first);
  // For a blank cell find_last_not_of gives npos, and npos + 1 wraps to 0, so t stays empty.
  t = t.substr(0, t.find_last_not_of(" \t") + 1);
  // Must precede the empty-key test, since a cell holding only such a sign has an empty key and
  // would end as Other.
  if (t.substr(0, 2) == "\xC2\xB1" || t == "+/-" || t == "+-")
    return ColumnKind::Error;
  if (k.empty()) return ColumnKind::Other;
  // Whole keys only, here and for the grain names, so "Sample age" goes on to be a Value.
  if (k == "sample" || k == "sampleid" || k == "samplename" ||
      k == "sampleno" || k == "samplenumber")
    return ColumnKind::Sample;
  for (const char* g : {"grain", "grainid", "grainno", "grainname", "analysis",
                        "analysisid", "analysisname", "analysisno", "spot",
                        "spotid", "spotname", "spotno", "zircon", "zirconid"}) {
    if (k == g) return ColumnKind::Grain;
  }
  // Errors are decided before values because their headers often name the age too: "Age err"
  // contains "age" but is an Error.
  bool error = has(k, "err") || has(k, "uncert") || k == "sigma" || k == "sd" ||
               k == "se" || k == "rel" || has(k, "conf") || ends(k, "95ci");
  for (const char* w :
       {"1s", "2s", "1sigma", "2sigma", "1se", "2se", "1sd", "2sd"}) {
    if (starts(k, w) || ends(k, w)) error = true;
  }
  if (error) {
    // "95% conf" is a confidence, not a percentage.
    std::string rest(header);
    for (const char* c : {"95%", "95 %"}) {
      for (std::size_t at; (at = rest.find(c)) != std::string::npos;) {
        rest.erase(at, std::strlen(c));
      }
    }
    // Looked for in the raw cell, as the key holds no percent sign: "Err (%)" is a PercentError,
    // while "95% conf" has lost its sign above and is a plain Error.
    bool percent = rest.find('%') != std::string::npos || starts(k, "rel");
    return percent ? ColumnKind::PercentError : ColumnKind::Error;
  }
  if (has(k, "age") || k == "value" || k == "date") return ColumnKind::Value;
  return ColumnKind::Other;
}

}  // namespace samples
