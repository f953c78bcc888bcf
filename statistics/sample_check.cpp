#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "record_io.h"
#include "samples/record_fields.h"
#include "samples/sample_diagnosis.h"
#include "samples/sample_table.h"
#include "samples/table_import.h"
#include "statistics/verbs.h"
#include "suite/input_limits.h"

namespace statistics {

namespace {

using samples::field_at;
using samples::has_blank_cell;
using samples::has_decimal_comma;
using samples::record_fields;

constexpr int32_t kSampleUnit = samples::kSampleUnit;
constexpr int32_t kRecordUnit = 11;  // a second look at the records' text
constexpr auto kNameKept = static_cast<std::size_t>(samples::kNameLength);

std::string show(float v) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end);
}

using samples::quoted_record;

// Kinds of findings; a kind met on many lines is told once, with a count.
enum class Kind {
  Stop,
  Extra,
  Split,
  Lone,
  ZeroError,
  NanError,
  NanValue,
  Negative,
  Infinite,
  DecimalComma,
  BlankCell,
  Empty,
  Name,
  StopName,
  Import
};

struct Finding {
  int64_t line;  // 0: the file as a whole
  std::string text;
  int more = 0;  // further lines of the same kind
  int64_t last_line = 0;
};

class Findings {
 public:
  void add(Kind kind, int64_t line, std::string text) {
    auto [it, fresh] =
        by_kind_.try_emplace(kind, Finding{line, std::move(text)});
    if (!fresh) {
      ++it->second.more;
      it->second.last_line = line;
    }
  }
  bool empty() const { return by_kind_.empty(); }
  // In the order of their first lines.
  std::string report(const std::string& file) const {
    std::multimap<int64_t, const Finding*> ordered;
    for (const auto& [kind, f] : by_kind_) ordered.emplace(f.line, &f);
    std::string out;
    for (const auto& [line, f] : ordered) {
      out += file;
      if (line > 0) {
        out += ':';
        out += std::to_string(line);
      }
      out += ": ";
      out += f->text;
      if (f->more > 0) {
        out += " (so do " + std::to_string(f->more) + " more line" +
               (f->more > 1 ? "s" : "") + ", the last at line " +
               std::to_string(f->last_line) + ")";
      }
      out += "\n";
    }
    return out;
  }

 private:
  std::map<Kind, Finding> by_kind_;
};

// The records' text as the statements reading the pairs see it (tabs
// expanded), kept by the unit as it reads them and taken a pair at a time,
// so that a sample is read once (a FIFO or a pipe can be read only once)
// and costs no more than the lines between two pairs.
class RecordTexts {
 public:
  RecordTexts() { rio::keep_records(kSampleUnit, true); }
  RecordTexts(const RecordTexts&) = delete;
  RecordTexts& operator=(const RecordTexts&) = delete;

  // Takes the records up to `line`; the first line with fields that was
  // passed on the way, 0 when there was none.
  int64_t read_to(int64_t line) {
    take();
    int64_t first_with_fields = 0;
    text_.clear();
    while (next_ < kept_.size() && kept_[next_].line <= line) {
      rio::RecordPlace& place = kept_[next_++];
      if (place.line == line) {
        text_ = std::move(place.text);
      } else if (first_with_fields == 0 && !record_fields(place.text).empty()) {
        first_with_fields = place.line;
      }
    }
    return first_with_fields;
  }
  // The text of the line read to last.
  const std::string& text() const { return text_; }
  // The first line with fields after the last one read to, 0 when none.
  int64_t next_with_fields() {
    take();
    while (next_ < kept_.size()) {
      rio::RecordPlace& place = kept_[next_++];
      if (!record_fields(place.text).empty()) {
        text_ = std::move(place.text);
        return place.line;
      }
    }
    return 0;
  }
  // The records read since the last call, after those not yet passed.
  void take() {
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<long>(next_));
    next_ = 0;
    for (rio::RecordPlace& place : rio::take_kept_records(kSampleUnit)) {
      kept_.push_back(std::move(place));
    }
  }

 private:
  std::vector<rio::RecordPlace> kept_;
  std::size_t next_ = 0;
  std::string text_;
};

struct Ranges {
  float low_value = INFINITY, high_value = -INFINITY;
  float low_error = INFINITY, high_error = -INFINITY;
  void add(float v, float e) {
    low_value = std::fmin(low_value, v);
    high_value = std::fmax(high_value, v);
    low_error = std::fmin(low_error, e);
    high_error = std::fmax(high_error, e);
  }
};

// The findings about one pair's numbers.
void check_pair(float v, float e, int64_t line, Findings& findings) {
  if (std::isnan(v)) {
    findings.add(Kind::NanValue, line,
                 "the value is NaN: every density of the profile becomes NaN");
  }
  if (std::isnan(e)) {
    findings.add(Kind::NanError, line,
                 "the error is NaN: every density of the profile becomes NaN");
  } else if (e * e == 0) {
    findings.add(Kind::ZeroError, line,
                 "error " + show(e) + (e == 0 ? "" : " (its square is 0)") +
                     ": every density of the profile becomes NaN");
  } else if (e < 0) {
    findings.add(Kind::Negative, line,
                 "negative error " + show(e) +
                     ": pdprofile keeps its sign, so the pair's curve is "
                     "negative and lowers the densities");
  }
  if (std::isinf(v) || std::isinf(e)) {
    findings.add(Kind::Infinite, line,
                 "an infinite value or error (" + show(v) + " " + show(e) +
                     "): the pair adds nothing to the profile");
  }
}

// The findings about the text one pair came from: the lines after the
// last pair's, up to `line`.
void check_pair_text(RecordTexts& texts, int64_t line, float v, float e,
                     Findings& findings, int32_t& named_pairs) {
  int64_t value_line = texts.read_to(line);
  if (value_line == 0) value_line = line;
  std::string_view record = texts.text();
  std::string pair = "value " + show(v) + " and error " + show(e);
  // What follows a pair read plainly is its grain's name, unless it is a
  // number: then it may be a second pair, or the pair a grain number's.
  std::string_view name;
  if (value_line == line) name = samples::grain_name(record);
  bool named = !name.empty();
  // A name's blanks and commas are no decimal commas.
  std::string_view numbers =
      named ? record.substr(
                  0, static_cast<std::size_t>(name.data() - record.data()))
            : record;
  if (has_decimal_comma(numbers)) {
    findings.add(Kind::DecimalComma, line,
                 "a decimal comma in " + quoted_record(record) +
                     ": pdprofile reads " + pair +
                     " (the comma separates numbers)");
    return;
  }
  // A pair read plainly has no blank cell before its name.
  if (!named && has_blank_cell(record)) {
    findings.add(Kind::BlankCell, line,
                 "a blank cell in " + quoted_record(record) +
                     ": pdprofile reads no number there and keeps what its "
                     "table held (0 unless an earlier sample of the run left "
                     "a number), so it reads " +
                     pair + "; pdstats import leaves such rows out");
  }
  if (value_line < line) {
    findings.add(Kind::Split, line,
                 "the value " + show(v) + " (line " +
                     std::to_string(value_line) + ") and its error " + show(e) +
                     " stand on two lines: pdprofile reads them as one pair");
  }
  if (named) {
    ++named_pairs;
    return;
  }
  std::size_t used = value_line < line ? 1 : 2;
  std::size_t fields = record_fields(record).size();
  if (fields > used) {
    // Three numbers a line are most often a grain number, value and error.
    std::string hint = used == 2 && fields == 3
                           ? " (is the first column a grain number?)"
                           : "";
    findings.add(Kind::Extra, line,
                 std::to_string(fields) + " numbers on the line " +
                     quoted_record(record) + ": pdprofile reads only " + pair +
                     " and ignores the rest" + hint);
  }
}

void check_name(const std::string& file, Findings& findings) {
  if (file.size() > kNameKept) {
    findings.add(Kind::Name, 0,
                 "the name is " + std::to_string(file.size()) +
                     " characters long: the dialogue keeps the first " +
                     std::to_string(kNameKept) + " (" +
                     quoted_record(file.substr(0, kNameKept)) +
                     ") and opens that file instead");
  }
  if (file.compare(0, 4, "stop") == 0) {
    findings.add(Kind::StopName, 0,
                 "the name begins with \"stop\": the dialogue ends there "
                 "instead of reading the file");
  }
}

constexpr off_t kLargestTable = off_t{1} << 30;

// The last line of a report on a file with findings, when it is a table
// pdstats import reads: what import makes of it and the command to run.
std::string import_hint(const std::string& file) {
  // Tables are files of a sensible size; a pipe or /dev/zero is none.
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size > kLargestTable) {
    return {};
  }
  std::ifstream in(file, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)),
                      std::istreambuf_iterator<char>());
  samples::TableRead read;
  try {
    read = samples::read_table(file, content, {});
  } catch (const std::exception&) {
    return {};
  }
  std::size_t pairs = 0;
  for (const samples::TableSample& s : read.samples) pairs += s.value.size();
  if (pairs == 0) return {};
  bool halved = std::any_of(
      read.notes.begin(), read.notes.end(), [](const std::string& n) {
        return n.find("are 2 sigma: halved") != std::string::npos;
      });
  std::size_t n = read.samples.size();
  return file + ": a table pdstats import reads (" + read.layout + ", " +
         std::to_string(n) + (n == 1 ? " sample, " : " samples, ") +
         std::to_string(pairs) + (pairs == 1 ? " pair" : " pairs") +
         (halved ? "; its errors are 2 sigma and import halves them" : "") +
         "): run pdstats import " + file + "\n";
}

// One file: the summary line and the findings.
std::string check_file(const std::string& file, bool& clean) {
  Findings findings;
  samples::MadeFromSample made = samples::profile_given_as_sample(file);
  if (!made.what.empty()) {
    clean = false;
    return file + ": " + made.what + ", made from the sample " + made.sample +
           ", not a sample: check " + made.sample + "\n";
  }
  check_name(file, findings);
  try {
    rio::open_unit(kSampleUnit, file, "OLD", rio::Action::Read);
  } catch (const rio::ReadFailure& f) {
    clean = false;
    return file + ": cannot be read: " + f.message + "\n" +
           findings.report(file);
  }
  RecordTexts texts;

  // The pairs as pdprofile reads them, with the place of each; the count
  // is what pdprofile echoes, up to a report where it stops.
  samples::SampleTable table;
  Ranges ranges;
  int32_t pairs = 0;
  int32_t named = 0;  // pairs with a grain's name after them
  int64_t last_line = 0;
  bool stopped = false;
  try {
    samples::read_pairs(kSampleUnit, table, [&](float* value, float* error) {
      int64_t line = rio::last_record_place(kSampleUnit).line;
      ++pairs;
      ranges.add(*value, *error);
      check_pair(*value, *error, line, findings);
      check_pair_text(texts, line, *value, *error, findings, named);
      last_line = line;
    });
  } catch (const rio::RecordTooLong& f) {
    stopped = true;
    findings.add(Kind::Stop, f.line,
                 f.message +
                     ": pdstats check reads no further (pdprofile reads lines "
                     "of any length)");
  } catch (const rio::ReadFailure& f) {
    stopped = true;
    // The lines before a pair's have fields.
    bool first_record = last_line == 0 && texts.read_to(f.line) == 0;
    findings.add(Kind::Stop, f.line,
                 "pdprofile stops here with " +
                     samples::stop_diagnosis(f, first_record) +
                     "; the run ends with that report and no pair after it "
                     "is read");
  }
  texts.take();
  rio::close_unit(kSampleUnit);

  if (!stopped) {
    if (int64_t l = texts.next_with_fields()) {
      findings.add(Kind::Lone, l,
                   "a lone value " + quoted_record(texts.text()) +
                       " with no error after it: pdprofile never uses it");
    }
  }
  if (pairs == 0 && !stopped) {
    findings.add(Kind::Empty, 0,
                 "no pairs: every density of the profile is NaN");
  }

  std::string out =
      file + ": " + std::to_string(pairs) + (pairs == 1 ? " pair" : " pairs");
  if (stopped) out += " before reading stops";
  if (named > 0) out += " (" + std::to_string(named) + " named)";
  if (pairs > 0) {
    out += "; values " + show(ranges.low_value) + " to " +
           show(ranges.high_value) + "; errors " + show(ranges.low_error) +
           " to " + show(ranges.high_error);
  }
  out += '\n';
  out += findings.report(file);
  clean = findings.empty();
  if (!clean) out += import_hint(file);
  return out;
}

}  // namespace

CheckReport run_check(const CommandLine& cl) {
  CheckReport report{"", true};
  // Where pdprofile would end the run, check reports and goes on.
  rio::set_failures_throw(true);
  rio::set_record_limit(suite::kLongestLine);
  for (const std::string& file : cl.files) {
    bool clean = true;
    report.text += check_file(file, clean);
    report.clean = report.clean && clean;
  }
  return report;
}

}  // namespace statistics
