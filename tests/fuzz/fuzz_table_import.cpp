// Fuzz target: the reading of spreadsheet tables into samples.
//
// The first byte of the input picks the options (values alone, sigmas, an
// error for tables of values alone, discordance bounds, named columns); the
// rest is the table's bytes. Properties:
//  - read_table returns, or refuses with a suite::Error that names the
//    table, on one line;
//  - every note names the table and stands on one line, without NUL;
//  - every sample's grains have a line each, in the table's order (columns
//    of one name give a sample several grains a line), on a line the table
//    has; values finite and, but for 0, normal floats; errors (one
//    a grain, unless values alone) finite, normal and above 0; grain names
//    one a grain or none at all;
//  - in a table of ASCII text without double quotes (or NUL), every physical
//  line after
//    the header is read, as a grain of some sample, or told in a note (the
//    header: the first row that holds anything, and for pairs of columns
//    under names the row of words that may follow it);
//  - a sample's file text reads back, through the suite's sample reader, as
//    the very floats of the sample, and each grain's name as the table has
//    it (a line end or NUL as "_", a name that begins as a number after
//    "#").
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "samples/sample_file.h"
#include "samples/table_import.h"
#include "samples/table_rows.h"
#include "suite/error.h"
#include "tests/fuzz/property_failure.h"

namespace {

using fuzz_support::fail;

const std::string kPath = "t.csv";

bool one_line(std::string_view s) {
  return s.find_first_of(std::string_view("\n\r\0", 3)) == std::string::npos;
}

samples::TableOptions options_of(std::uint8_t b) {
  samples::TableOptions o;
  o.values_only = b & 1;
  if (b & 2) o.sigmas = b & 4 ? 2 : 1;
  if ((b & 24) == 8) o.error_percent = 5.0;
  if ((b & 24) == 16) o.error_value = 0.5;
  if (b & 32) {
    o.max_discordance = 10.0;
    o.max_reverse_discordance = 5.0;
    o.best_age_cutoff = 1000.0;
  }
  if ((b & 96) == 64) o.value_column = "age";
  if (b & 128) o.sample_column = "sample";
  return o;
}

// The physical lines of the text, as the table reader cuts them: at LF, CR
// or CR LF; the last needs no line end.
std::vector<std::string_view> physical_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end;
    if (at < text.size())
      at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n'
                ? 2
                : 1;
  }
  return lines;
}

// The lines the notes tell: "t.csv:LINE: " or "t.csv:FROM-TO: ".
std::set<std::int64_t> told_lines(const std::vector<std::string>& notes) {
  std::set<std::int64_t> told;
  for (const std::string& n : notes) {
    if (n.rfind(kPath + ":", 0) != 0) continue;
    const char* p = n.c_str() + kPath.size() + 1;
    char* end = nullptr;
    long long from = std::strtoll(p, &end, 10);
    if (end == p) continue;
    long long to = from;
    if (*end == '-') to = std::strtoll(end + 1, &end, 10);
    if (*end != ':' || to < from || to - from > 100000) continue;
    for (long long l = from; l <= to; ++l) told.insert(l);
  }
  return told;
}

bool plain_ascii(std::string_view text) {
  for (char c : text) {
    if (c == '"' || c == '\0' || static_cast<unsigned char>(c) >= 0x80)
      return false;
  }
  return true;
}

// The sample written as a sample file and read back by the suite's reader.
void check_file_text(const samples::TableSample& s) {
  if (s.value.empty()) return;
  // One scratch file for the whole run, removed when the run ends.
  static char file[] = "/tmp/fuzz-table-sample-XXXXXX";
  static const bool made = [] {
    int fd = ::mkstemp(file);
    if (fd < 0) std::abort();
    ::close(fd);
    std::atexit([] { ::unlink(file); });
    return true;
  }();
  (void)made;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << samples::sample_file_text(s);
  }
  samples::SamplePairs back;
  try {
    back = samples::read_sample_file(file, samples::SampleKinds::PairsOrValues,
                                     samples::GrainNames::Kept);
  } catch (const suite::Error& e) {
    fail("sample file text not read back", e.what());
  }
  if (back.value != s.value || back.error != s.error)
    fail("sample file text read back as other floats", s.name);
  for (std::size_t i = 0; i < s.grain_end.size(); ++i) {
    std::string name(s.grain(i));
    for (char& c : name) {
      if (c == '\n' || c == '\r' || c == '\0') c = '_';
    }
    // The reader expands tabs, as pdprofile does.
    if (name.find('\t') != std::string::npos) continue;
    if (back.label_of(i) != name && back.label_of(i) != "#" + name)
      fail("grain name read back as another", name);
  }
}

void check_read(std::string_view text, const samples::TableRead& read,
                bool values_only) {
  for (const std::string& n : read.notes) {
    if (n.rfind(kPath, 0) != 0) fail("note names no table", n);
    if (!one_line(n)) fail("note of more than one line", n);
  }
  const std::vector<std::string_view> lines = physical_lines(text);
  const auto last_line = static_cast<std::int64_t>(lines.size());
  std::set<std::int64_t> read_lines;
  for (const samples::TableSample& s : read.samples) {
    const std::size_t n = s.value.size();
    if (s.line.size() != n) fail("a line for each grain", s.name);
    if (values_only ? !s.error.empty() : s.error.size() != n)
      fail("an error for each grain", s.name);
    if (!s.grain_end.empty() &&
        (s.grain_end.size() != n || s.grain_end.back() != s.grains.size()))
      fail("a name for each grain", s.name);
    for (std::size_t i = 0; i < n; ++i) {
      const float v = s.value[i];
      if (!std::isfinite(v) || (v != 0 && !std::isnormal(v)))
        fail("value", s.name);
      if (!s.error.empty() && !(std::isnormal(s.error[i]) && s.error[i] > 0))
        fail("error", s.name);
      if (s.line[i] < 1 || s.line[i] > last_line ||
          (i > 0 && s.line[i] < s.line[i - 1]))
        fail("grain line", s.name);
      if (i > 0 && s.grain_end.size() == n &&
          s.grain_end[i] < s.grain_end[i - 1])
        fail("grain names", s.name);
      read_lines.insert(s.line[i]);
    }
    check_file_text(s);
  }
  if (!plain_ascii(text)) return;
  // After the first line that holds anything, every line is read or told.
  const char blanks[] = {' ', '\t', samples::separator_of(text), '\0'};
  auto empty = [&](std::size_t i) {
    return lines[i].find_first_not_of(blanks) == std::string_view::npos;
  };
  std::size_t first = 0;
  while (first < lines.size() && empty(first)) ++first;
  // Pairs of columns under names may have a row of words below the names.
  if (read.layout == "wide pairs") {
    do ++first;
    while (first < lines.size() && empty(first));
  }
  const std::set<std::int64_t> told = told_lines(read.notes);
  for (std::size_t i = first + 1; i < lines.size(); ++i) {
    const auto line = static_cast<std::int64_t>(i + 1);
    if (!read_lines.count(line) && !told.count(line))
      fail("line neither read nor told", lines[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const samples::TableOptions options = options_of(data[0]);
  const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    samples::TableRead read = samples::read_table(kPath, content, options);
    check_read(content, read, options.values_only);
  } catch (const samples::TableOptionsError& e) {
    // Options that cannot go together are refused before the table is read,
    // by the options' names.
    if (!one_line(e.what())) fail("refusal of more than one line", e.what());
  } catch (const suite::Error& e) {
    const std::string_view what = e.what();
    if (what.rfind(kPath, 0) != 0) fail("refusal names no table", what);
    if (!one_line(what)) fail("refusal of more than one line", what);
  }
  return 0;
}
