#include "samples/header_words.h"

namespace samples {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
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
    if (c == ')' || c == ']') depth = std::max(0, depth - 1);
    if (depth > 0) continue;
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
  return s.size() >= e.size() &&
         s.compare(s.size() - e.size(), e.size(), e) == 0;
}
bool has(const std::string& s, std::string_view p) {
  return s.find(p) != std::string::npos;
}

int sigmas_said(std::string_view header) {
  std::string s = lower(header);
  std::string k = header_key(header);
  for (const char* two : {"2s", "2sigma", "2se", "2sd"}) {
    if (has(k, two)) return 2;
  }
  if (has(s, "2 sigma") || has(s, "2 s.e") || has(s, "2 s")) return 2;
  for (const char* one : {"1s", "1sigma", "1se", "1sd"}) {
    if (has(k, one)) return 1;
  }
  if (has(s, "1 sigma")) return 1;
  return 0;
}

ColumnKind column_kind(std::string_view header) {
  std::string k = header_key(header);
  if (k.empty()) return ColumnKind::Other;
  if (k == "sample" || k == "sampleid" || k == "samplename" ||
      k == "sampleno" || k == "samplenumber")
    return ColumnKind::Sample;
  bool error = has(k, "err") || has(k, "uncert") || k == "sigma" || k == "sd" ||
               k == "se" || k == "rel";
  for (const char* w :
       {"1s", "2s", "1sigma", "2sigma", "1se", "2se", "1sd", "2sd"}) {
    if (starts(k, w) || ends(k, w)) error = true;
  }
  if (error) {
    bool percent =
        header.find('%') != std::string_view::npos || starts(k, "rel");
    return percent ? ColumnKind::PercentError : ColumnKind::Error;
  }
  if (has(k, "age") || k == "value" || k == "date") return ColumnKind::Value;
  return ColumnKind::Other;
}

}  // namespace samples
