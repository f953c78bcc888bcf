#include "statistics/sample_check.h"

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
#include "suite/input_limits.h"

namespace statistics {

namespace {

using samples::field_at;
using samples::has_blank_cell;
using samples::has_decimal_comma;
using samples::record_fields;

constexpr int32_t kSampleUnit = samples::kSampleUnit;
constexpr auto kNameKept = static_cast<std::size_t>(samples::kNameLength);

std::string show(float v) { return float_shown(v); }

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

class Findings {
 public:
  void add(Kind kind, int64_t line, std::string text) {
    auto [it, fresh] =
        by_kind_.try_emplace(kind, CheckFinding{line, std::move(text)});
    if (!fresh) {
      ++it->second.more;
      it->second.last_line = line;
    }
  }
  bool empty() const { return by_kind_.empty(); }
  // In the order of their first lines; kinds first met on one line in the
  // order of their kinds.
  std::vector<CheckFinding> ordered() const {
    std::multimap<int64_t, const CheckFinding*> by_line;
    for (const auto& [kind, f] : by_kind_) by_line.emplace(f.line, &f);
    std::vector<CheckFinding> out;
    for (const auto& [line, f] : by_line) out.push_back(*f);
    return out;
  }

 private:
  std::map<Kind, CheckFinding> by_kind_;
};

// The records' text as the statements reading the pairs see it (tabs
// expanded), kept by the unit as it reads them and taken a pair at a time,
// so that a sample is read once (a FIFO or a pipe can be read only once)
// and costs no more than the lines between two pairs.
class RecordTexts {
 public:
  explicit RecordTexts(rio::ReaderUnit& unit) : unit_(&unit) {
    unit_->keep_records(true);
  }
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
  // Reads no more from the unit: all it read has been taken.
  void release() { unit_ = nullptr; }
  // The records read since the last call, after those not yet passed.
  void take() {
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<long>(next_));
    next_ = 0;
    if (unit_ == nullptr) return;
    for (rio::RecordPlace& place : unit_->take_kept_records()) {
      kept_.push_back(std::move(place));
    }
  }

 private:
  rio::ReaderUnit* unit_;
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

// What pdstats import makes of a sample with findings, when it is a table
// import reads.
std::optional<ImportHint> import_hint(const CheckSource& source) {
  std::string content;
  if (source.text) {
    if (source.text->size() > static_cast<std::size_t>(kLargestTable))
      return {};
    content = *source.text;
  } else {
    // Tables are files of a sensible size; a pipe or /dev/zero is none.
    const std::string& file = source.label;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kLargestTable) {
      return {};
    }
    std::ifstream in(file, std::ios::binary);
    content.assign(std::istreambuf_iterator<char>(in),
                   std::istreambuf_iterator<char>());
  }
  samples::TableRead read;
  try {
    read = samples::read_table(source.label, content, {});
  } catch (const std::exception&) {
    return {};
  }
  ImportHint hint;
  for (const samples::TableSample& s : read.samples)
    hint.pairs += s.value.size();
  if (hint.pairs == 0) return {};
  hint.halved = std::any_of(
      read.notes.begin(), read.notes.end(), [](const std::string& n) {
        return n.find("are 2 sigma: halved") != std::string::npos;
      });
  hint.samples = read.samples.size();
  hint.layout = read.layout;
  return hint;
}

// The reader's unit for a sample: its file's, or its bytes'.
void open_sample(const CheckSource& source,
                 std::optional<rio::ReaderUnit>& unit) {
  rio::RecordBounds bounds{suite::kLongestLine, 0};
  if (source.text) {
    unit.emplace(kSampleUnit, rio::ReaderUnit::Text{source.label, *source.text},
                 bounds);
  } else {
    unit.emplace(kSampleUnit, source.label, bounds);
  }
}

// One sample: the pairs and the findings.
SampleCheck check_sample(const CheckSource& source) {
  const std::string& file = source.label;
  SampleCheck check;
  check.label = file;
  Findings findings;
  if (!source.text) {
    samples::MadeFromSample made = samples::profile_given_as_sample(file);
    if (!made.what.empty()) {
      check.made_as = made.what;
      check.made_from = made.sample;
      return check;
    }
  }
  check_name(file, findings);
  std::optional<rio::ReaderUnit> unit;
  try {
    open_sample(source, unit);
  } catch (const rio::ReadFailure& f) {
    check.unreadable = f.message;
    check.findings = findings.ordered();
    return check;
  }
  RecordTexts texts(*unit);

  // The pairs as pdprofile reads them, with the place of each; the count
  // is what pdprofile echoes, up to a report where it stops.
  samples::SampleTable table;
  Ranges ranges;
  int32_t pairs = 0;
  int32_t named = 0;  // pairs with a grain's name after them
  int64_t last_line = 0;
  bool stopped = false;
  try {
    samples::read_pairs(*unit, table, [&](float* value, float* error) {
      int64_t line = unit->last_record_place().line;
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
  // Every record read is taken before the unit closes.
  texts.take();
  texts.release();
  unit.reset();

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
  check.pairs = pairs;
  check.named = named;
  check.stopped = stopped;
  if (pairs > 0) {
    check.value_min = ranges.low_value;
    check.value_max = ranges.high_value;
    check.error_min = ranges.low_error;
    check.error_max = ranges.high_error;
  }
  check.findings = findings.ordered();
  if (!findings.empty()) check.import = import_hint(source);
  return check;
}

}  // namespace

std::string float_shown(float v) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end);
}

bool CheckResult::clean() const {
  return std::all_of(samples.begin(), samples.end(),
                     [](const SampleCheck& s) { return s.clean(); });
}

CheckResult check_samples(const CheckRequest& request) {
  if (request.sample_size) refuse_bad_sample_size(*request.sample_size);
  CheckResult result;
  for (const CheckSource& source : request.samples) {
    SampleCheck& c = result.samples.emplace_back(check_sample(source));
    if (request.sample_size && c.pairs > 0)
      c.sample_size = sample_size(c.pairs, *request.sample_size);
  }
  return result;
}

}  // namespace statistics
