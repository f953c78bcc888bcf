// Fuzz target: the reading of profile files.
//
// The input is the text of a profile file, byte for byte. Properties:
//  - parse_profile agrees with a plain reading of the same rules: lines end
//    at LF, CR or CR LF, and the last needs no line end; each line splits at
//    blanks and tabs into exactly three fields, each read whole by
//    std::from_chars (by strtod beyond the double range). The same rows, bit
//    for bit, or a refusal naming the first line that breaks the rules, but
//    for a first line of two numbers, a value and its error: that text is
//    refused as a sample;
//  - each field read alone gives the plain reading's bits, and ends where
//    the field ends;
//  - the text fed to ProfileRows in two pieces, cut where its first byte
//    says, gives the same rows or the same refusal as the whole.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plain_number.h"
#include "profiles/field_number.h"
#include "profiles/profile_file.h"
#include "suite/error.h"
#include "tests/fuzz/property_failure.h"

namespace {

using fuzz_support::fail;

using test_support::plain_number;

bool blank(char c) { return c == ' ' || c == '\t'; }

// The rows as bits, or the 1-based line that breaks the rules.
struct PlainReading {
  std::vector<std::uint64_t> bits;  // x, density, cumulative of each row
  std::size_t bad_line = 0;
  bool sample = false;  // the first line holds a value and its error
};

PlainReading plain_reading(std::string_view text) {
  PlainReading r;
  std::size_t at = 0, line_no = 0;
  while (at < text.size()) {
    ++line_no;
    std::size_t eol = text.find_first_of("\r\n", at);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(at, eol - at);
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < line.size();) {
      if (blank(line[i])) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < line.size() && !blank(line[j])) ++j;
      fields.push_back(line.substr(i, j - i));
      i = j;
    }
    if (fields.size() != 3 && fields.size() != 2) return {{}, line_no};
    for (std::string_view f : fields) {
      std::optional<double> v = plain_number(f);
      if (!v) return {{}, line_no};
      r.bits.push_back(std::bit_cast<std::uint64_t>(*v));
    }
    if (fields.size() == 2) return {{}, line_no, line_no == 1};
    at = eol;
    if (at < text.size())
      at += (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
                ? 2
                : 1;
  }
  return r;
}

void check_fields(std::string_view text) {
  const char* const end = text.data() + text.size();
  for (const char* p = text.data(); p < end;) {
    if (blank(*p) || *p == '\n' || *p == '\r') {
      ++p;
      continue;
    }
    profiles::Field field = profiles::read_field(p, end);
    const char* stop = p;
    while (stop < end && !blank(*stop) && *stop != '\n' && *stop != '\r')
      ++stop;
    const std::string_view whole(p, static_cast<std::size_t>(stop - p));
    if (field.end != stop) fail("field end", whole);
    std::optional<double> want = plain_number(whole);
    if (want.has_value() != field.number.has_value() ||
        (want && std::bit_cast<std::uint64_t>(*want) !=
                     std::bit_cast<std::uint64_t>(*field.number)))
      fail("field value", whole);
    p = stop;
  }
}

// The rows as bits, or the refusal, of the text fed in two pieces.
std::string outcome(std::string_view text, std::size_t cut) {
  try {
    profiles::ProfileRows rows("f");
    rows.feed(text.substr(0, cut));
    rows.feed(text.substr(cut));
    profiles::Profile p = rows.finish();
    std::string bits;
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      for (double v : {p.x[i], p.density[i], p.cumulative[i]})
        bits += std::to_string(std::bit_cast<std::uint64_t>(v)) + " ";
    }
    return bits;
  } catch (const suite::Error& e) {
    return e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_fields(text);
  if (size > 0 && outcome(text, data[0] % (size + 1)) != outcome(text, size))
    fail("pieces", text);
  const PlainReading want = plain_reading(text);
  try {
    profiles::Profile p = profiles::parse_profile(text, "f");
    if (want.bad_line != 0) fail("accepted a bad line", text);
    if (p.x.size() * 3 != want.bits.size()) fail("row count", text);
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      if (std::bit_cast<std::uint64_t>(p.x[i]) != want.bits[3 * i] ||
          std::bit_cast<std::uint64_t>(p.density[i]) != want.bits[3 * i + 1] ||
          std::bit_cast<std::uint64_t>(p.cumulative[i]) != want.bits[3 * i + 2])
        fail("row values", text);
    }
  } catch (const suite::Error& e) {
    const std::string named = want.sample
                                  ? "f is a sample "
                                  : "f:" + std::to_string(want.bad_line) + ": ";
    if (want.bad_line == 0 || std::string_view(e.what()).rfind(named, 0) != 0)
      fail("refusal", e.what());
  }
  return 0;
}
