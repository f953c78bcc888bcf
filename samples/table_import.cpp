#include "samples/table_import.h"

#include <csv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string_view>

#include "profiles/error.h"
#include "samples/header_words.h"

namespace samples {

namespace {

using profiles::Error;

struct Row {
  int64_t line;
  std::vector<std::string> cells;
};

// Step 1: the records of the table, cut by libcsv; blank lines dropped,
// every row with the line it starts on.
struct Cutter {
  std::vector<Row> rows;
  Row current;
  int64_t line = 1;
  int last_end = 0;  // the byte that ended the previous record

  static void field(void* text, std::size_t size, void* self) {
    auto* c = static_cast<Cutter*>(self);
    std::string cell(static_cast<const char*>(text), size);
    if (c->current.cells.empty()) c->current.line = c->line;
    // Line ends inside a quoted field move the line count on too.
    for (std::size_t i = 0; i < cell.size(); ++i) {
      if (cell[i] == '\n' ||
          (cell[i] == '\r' && (i + 1 == cell.size() || cell[i + 1] != '\n')))
        ++c->line;
    }
    c->current.cells.push_back(std::move(cell));
    c->last_end = 0;
  }

  static void record(int end, void* self) {
    auto* c = static_cast<Cutter*>(self);
    bool blank =
        std::all_of(c->current.cells.begin(), c->current.cells.end(),
                    [](const std::string& s) {
                      return s.find_first_not_of(" \t") == std::string::npos;
                    });
    bool second_of_crlf =
        end == '\n' && c->last_end == '\r' && c->current.cells.empty();
    if (!blank) c->rows.push_back(std::move(c->current));
    c->current = Row{};
    if ((end == '\n' || end == '\r') && !second_of_crlf) ++c->line;
    c->last_end = end;
  }
};

int is_space(unsigned char c) { return c == ' ' ? 1 : 0; }

char separator_of(std::string_view text) {
  // The first line that holds anything, outside quotes.
  std::size_t counts[3] = {0, 0, 0};  // comma, semicolon, tab
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if ((c == '\n' || c == '\r') && counts[0] + counts[1] + counts[2] > 0) {
      break;
    }
    if (c == ',') ++counts[0];
    if (c == ';') ++counts[1];
    if (c == '\t') ++counts[2];
  }
  if (counts[2] > 0 && counts[2] >= counts[0] && counts[2] >= counts[1]) {
    return '\t';
  }
  if (counts[1] > 0 && counts[1] >= counts[0]) return ';';
  return ',';
}

std::vector<Row> cut_records(const std::string& path, std::string_view text,
                             char separator) {
  csv_parser parser{};
  if (csv_init(&parser, CSV_REPALL_NL) != 0) {
    throw Error("cannot read " + path + ": out of memory");
  }
  std::unique_ptr<csv_parser, void (*)(csv_parser*)> owned(&parser, csv_free);
  csv_set_delim(&parser, static_cast<unsigned char>(separator));
  csv_set_space_func(&parser, is_space);
  Cutter cutter;
  if (csv_parse(&parser, text.data(), text.size(), Cutter::field,
                Cutter::record, &cutter) != text.size() ||
      csv_fini(&parser, Cutter::field, Cutter::record, &cutter) != 0) {
    throw Error("cannot read " + path + ": " +
                csv_strerror(csv_error(&parser)));
  }
  return std::move(cutter.rows);
}

// Step 2: what a header cell says.

std::string trimmed(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  std::size_t b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

// What a column holds by its header (samples/header_words.h).
using Kind = ColumnKind;
Kind kind_of(std::string_view header) { return column_kind(header); }

// Step 3: the numbers of a cell. A decimal comma is a point where the
// separator is not a comma.
std::optional<double> number_of(std::string_view cell, char separator) {
  std::string t = trimmed(cell);
  if (separator != ',') std::replace(t.begin(), t.end(), ',', '.');
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc{} || end != t.data() + t.size() ||
      !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

bool numeric(std::string_view cell, char separator) {
  return number_of(cell, separator).has_value();
}

const std::string& cell_at(const Row& row, std::size_t i) {
  static const std::string none;
  return i < row.cells.size() ? row.cells[i] : none;
}

std::string quoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  out += s;
  out += '"';
  return out;
}

// The samples as they are gathered, each grain's pair checked.
class Gatherer {
 public:
  Gatherer(const std::string& path, char separator, int sigmas, bool percent)
      : path_(path),
        separator_(separator),
        sigmas_(sigmas),
        percent_(percent) {}

  void add(const std::string& sample, const Row& row, const std::string& v,
           const std::string& e) {
    std::string value_text = trimmed(v), error_text = trimmed(e);
    TableSample& s = sample_named(sample);
    if (value_text.empty() && error_text.empty()) return;  // no grain
    std::optional<double> value = number_of(value_text, separator_);
    std::optional<double> error = number_of(error_text, separator_);
    std::string why;
    if (value_text.empty()) {
      why = "blank value";
    } else if (!value) {
      why = "value " + quoted(value_text) + " is not a number";
    } else if (error_text.empty()) {
      why = "blank error";
    } else if (!error) {
      why = "error " + quoted(error_text) + " is not a number";
    } else if (!(*error > 0)) {
      why = *error == 0 ? "an error of 0 (every density would be NaN)"
                        : "a negative error";
    }
    if (!why.empty()) {
      ++s.left_out;
      left_out(row.line, sample, why);
      return;
    }
    double err = percent_ ? std::fabs(*value) * *error / 100 : *error;
    if (sigmas_ == 2) err /= 2;
    s.value.push_back(static_cast<float>(*value));
    s.error.push_back(static_cast<float>(err));
    s.line.push_back(row.line);
  }

  void left_out(int64_t line, const std::string& sample,
                const std::string& why) {
    notes_.push_back(path_ + ":" + std::to_string(line) + ": left out" +
                     (sample.empty() ? "" : " of " + sample) + ": " + why);
  }

  TableRead finish(std::vector<std::string> notes, std::string layout) {
    notes.insert(notes.end(), notes_.begin(), notes_.end());
    return {std::move(samples_), std::move(notes), std::move(layout)};
  }

 private:
  TableSample& sample_named(const std::string& name) {
    auto at = index_.find(name);
    if (at != index_.end()) return samples_[at->second];
    index_[name] = samples_.size();
    samples_.push_back(TableSample{name, {}, {}, {}, 0});
    return samples_.back();
  }

  std::string path_;
  char separator_;
  int sigmas_;
  bool percent_;
  std::vector<TableSample> samples_;
  std::map<std::string, std::size_t> index_;
  std::vector<std::string> notes_;
};

std::string stem_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The column a user named, by its header text in any case.
std::optional<std::size_t> named_column(const Row& header,
                                        const std::optional<std::string>& name,
                                        const std::string& path,
                                        const char* option) {
  if (!name) return std::nullopt;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    if (lower(trimmed(header.cells[i])) == lower(trimmed(*name))) return i;
  }
  throw Error(path + ": " + option + " " + *name +
              ": no column of the header row has that name");
}

std::vector<std::size_t> columns_of(const Row& header, Kind kind) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    Kind k = kind_of(header.cells[i]);
    if (k == kind || (kind == Kind::Error && k == Kind::PercentError)) {
      out.push_back(i);
    }
  }
  return out;
}

std::string names_of(const Row& header, const std::vector<std::size_t>& cols) {
  std::string out;
  for (std::size_t c : cols) {
    out += (out.empty() ? "" : ", ") + quoted(trimmed(header.cells[c]));
  }
  return out;
}

// The value column: the one named, the only one, or the best age.
std::size_t value_column(const Row& header, const TableOptions& o,
                         const std::string& path) {
  if (auto named = named_column(header, o.value_column, path, "--value-column"))
    return *named;
  std::vector<std::size_t> values = columns_of(header, Kind::Value);
  if (values.size() == 1) return values.front();
  std::vector<std::size_t> best;
  for (std::size_t c : values) {
    if (has(header_key(header.cells[c]), "best")) best.push_back(c);
  }
  if (best.size() == 1) return best.front();
  if (values.empty()) {
    throw Error(path +
                ": no column of the header row is a value (an age): "
                "name it with --value-column NAME");
  }
  throw Error(path + ": several columns could be the value (" +
              names_of(header, best.empty() ? values : best) +
              "): choose one with --value-column NAME");
}

// The error column of the value: the one named, the error right after the
// value, the one named after the value ("BestAge_err"), or the only one.
std::size_t error_column(const Row& header, std::size_t value,
                         const TableOptions& o, const std::string& path) {
  if (auto named = named_column(header, o.error_column, path, "--error-column"))
    return *named;
  std::vector<std::size_t> errors = columns_of(header, Kind::Error);
  if (std::find(errors.begin(), errors.end(), value + 1) != errors.end()) {
    return value + 1;
  }
  std::string key = header_key(header.cells[value]);
  std::vector<std::size_t> own;
  for (std::size_t c : errors) {
    if (starts(header_key(header.cells[c]), key)) own.push_back(c);
  }
  if (own.size() == 1) return own.front();
  if (errors.size() == 1) return errors.front();
  if (errors.empty()) {
    throw Error(path + ": no column of the header row is an error of " +
                quoted(trimmed(header.cells[value])) +
                ": name it with --error-column NAME, or give --error-percent "
                "P or --error VALUE");
  }
  throw Error(path + ": several columns could be the error (" +
              names_of(header, errors) +
              "): choose one with --error-column NAME");
}

// The sigmas of the errors: as the user says, else as the header says,
// else one, with a note either way.
int decide_sigmas(const std::string& header, const TableOptions& o,
                  const std::string& path, std::vector<std::string>& notes) {
  int said = sigmas_said(header);
  if (o.sigmas) {
    if (said != 0 && said != *o.sigmas) {
      notes.push_back(path + ": the header " + quoted(trimmed(header)) +
                      " says " + std::to_string(said) + " sigma; taken as " +
                      std::to_string(*o.sigmas) + " sigma as asked");
    }
    said = *o.sigmas;
  } else if (said == 0) {
    notes.push_back(path + ": errors " + quoted(trimmed(header)) +
                    " taken as 1 sigma (the header does not say; give "
                    "--two-sigma if they are 2 sigma)");
    said = 1;
  }
  if (said == 2) {
    notes.push_back(path + ": errors " + quoted(trimmed(header)) +
                    " are 2 sigma: halved");
  }
  return said;
}

bool is_workbook(const std::string& path, const std::string& content) {
  std::string end = lower(path.substr(
      path.find_last_of('.') == std::string::npos ? path.size()
                                                  : path.find_last_of('.')));
  return end == ".xlsx" || end == ".xlsm" || end == ".xls" || end == ".ods" ||
         content.compare(0, 4, "PK\x03\x04") == 0 ||
         content.compare(0, 4, "\xD0\xCF\x11\xE0") == 0;
}

TableRead read_long(const std::string& path, const std::vector<Row>& rows,
                    char sep, const TableOptions& o) {
  const Row& header = rows.front();
  std::optional<std::size_t> named =
      named_column(header, o.sample_column, path, "--sample-column");
  std::size_t sample =
      named ? *named : columns_of(header, Kind::Sample).front();
  std::size_t value = value_column(header, o, path);
  std::size_t error = error_column(header, value, o, path);
  std::vector<std::string> notes;
  int sigmas = decide_sigmas(header.cells[error], o, path, notes);
  Gatherer g(path, sep, sigmas,
             kind_of(header.cells[error]) == Kind::PercentError);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    std::string name = trimmed(cell_at(rows[r], sample));
    if (name.empty()) {
      g.left_out(rows[r].line, "", "no sample name");
      continue;
    }
    g.add(name, rows[r], cell_at(rows[r], value), cell_at(rows[r], error));
  }
  return g.finish(std::move(notes), "long");
}

// A pair of columns a sample under a row of names, with or without a row of
// value and error words under it.
TableRead read_wide(const std::string& path, const std::vector<Row>& rows,
                    char sep, const TableOptions& o) {
  const Row& names = rows.front();
  bool words =
      rows.size() > 1 && std::any_of(rows[1].cells.begin(), rows[1].cells.end(),
                                     [](const std::string& c) {
                                       return kind_of(c) == Kind::Value;
                                     });
  std::vector<std::string> notes;
  std::string error_header = words ? cell_at(rows[1], 1) : "";
  int sigmas =
      decide_sigmas(error_header.empty() ? "(no error header)" : error_header,
                    o, path, notes);
  bool percent = words && kind_of(error_header) == Kind::PercentError;
  Gatherer g(path, sep, sigmas, percent);
  for (std::size_t r = words ? 2 : 1; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < names.cells.size(); c += 2) {
      std::string name = trimmed(cell_at(names, c));
      if (name.empty()) continue;
      g.add(name, rows[r], cell_at(rows[r], c), cell_at(rows[r], c + 1));
    }
  }
  return g.finish(std::move(notes), "wide pairs");
}

// One sample: the whole table, named after its file.
TableRead read_one(const std::string& path, const std::vector<Row>& rows,
                   char sep, const TableOptions& o, bool headed,
                   std::size_t value, std::size_t error) {
  std::vector<std::string> notes;
  int sigmas = decide_sigmas(
      headed ? rows.front().cells[error] : "(no header row)", o, path, notes);
  Gatherer g(
      path, sep, sigmas,
      headed && kind_of(rows.front().cells[error]) == Kind::PercentError);
  for (std::size_t r = headed ? 1 : 0; r < rows.size(); ++r) {
    g.add(stem_of(path), rows[r], cell_at(rows[r], value),
          cell_at(rows[r], error));
  }
  return g.finish(std::move(notes), "one sample");
}

// Values alone, one column a sample: errors only as the user gives them.
TableRead read_values_only(const std::string& path,
                           const std::vector<Row>& rows, char sep,
                           const TableOptions& o) {
  if (!o.error_percent && !o.error_value) {
    throw Error(path +
                " holds values without errors (one column a sample, "
                "as for a KDE): a profile needs each value's error; give "
                "--error-percent P or --error VALUE");
  }
  std::vector<std::string> notes;
  Gatherer g(path, sep, 1, false);
  char number[64];
  std::snprintf(number, sizeof number, "%g",
                o.error_percent ? *o.error_percent : *o.error_value);
  notes.push_back(path +
                  ": no errors in the table: each value given an error "
                  "of " +
                  number + (o.error_percent ? " %" : ""));
  const Row& names = rows.front();
  for (std::size_t r = 1; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < names.cells.size(); ++c) {
      std::string v = trimmed(cell_at(rows[r], c));
      std::string e;
      if (!v.empty()) {
        std::optional<double> x = number_of(v, sep);
        double err = o.error_percent
                         ? (x ? std::fabs(*x) * *o.error_percent / 100 : 0)
                         : *o.error_value;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", err);
        e = buf;
      }
      g.add(trimmed(names.cells[c]), rows[r], v, e);
    }
  }
  return g.finish(std::move(notes), "values only");
}

}  // namespace

TableRead read_table(const std::string& path, const std::string& content,
                     const TableOptions& options) {
  if (is_workbook(path, content)) {
    throw Error(path +
                " is a spreadsheet workbook, not a CSV table: save "
                "its sheet as CSV (File > Save As > CSV) and import that, or "
                "read the workbook with the Python package");
  }
  std::string_view text = content;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
  if (text.compare(0, 2, "\xFF\xFE") == 0 ||
      text.compare(0, 2, "\xFE\xFF") == 0) {
    throw Error(path + " is UTF-16 text: save it as UTF-8 CSV");
  }
  char sep = separator_of(text);
  std::vector<Row> rows = cut_records(path, text, sep);
  if (rows.empty()) throw Error(path + ": the table is empty");
  const Row& first = rows.front();

  // Step 4: the layout, from the header row (or its absence).
  std::size_t numbers = 0, words = 0;
  for (const std::string& c : first.cells) {
    if (numeric(c, sep)) ++numbers;
    if (kind_of(c) != Kind::Other) ++words;
  }
  if (options.sample_column || !columns_of(first, Kind::Sample).empty()) {
    return read_long(path, rows, sep, options);
  }
  bool label_then_numbers = first.cells.size() >= 2;
  for (std::size_t i = 1; i < first.cells.size(); ++i) {
    label_then_numbers = label_then_numbers && numeric(first.cells[i], sep);
  }
  if (numbers >= 2 && words == 0 && label_then_numbers) {
    // No header: the numbers of the first row are the value and the error,
    // after any grain label.
    std::size_t value = numeric(first.cells[0], sep) ? 0 : 1;
    if (first.cells.size() - value != 2) {
      throw Error(path + " has no header row and " +
                  std::to_string(first.cells.size() - value) +
                  " numbers a row: add a header row naming the columns");
    }
    return read_one(path, rows, sep, options, false, value, value + 1);
  }
  // Names over pairs of columns: a name, then a blank or the same name.
  bool pairs = first.cells.size() >= 2 && first.cells.size() % 2 == 0;
  for (std::size_t c = 0; pairs && c < first.cells.size(); c += 2) {
    std::string a = trimmed(first.cells[c]), b = trimmed(first.cells[c + 1]);
    if (a.empty() || kind_of(a) != Kind::Other || numeric(a, sep) ||
        !(b.empty() || b == a))
      pairs = false;
  }
  if (pairs) return read_wide(path, rows, sep, options);
  std::vector<std::size_t> values = columns_of(first, Kind::Value);
  std::vector<std::size_t> errors = columns_of(first, Kind::Error);
  if (!values.empty() && (!errors.empty() || options.error_column)) {
    std::size_t value = value_column(first, options, path);
    std::size_t error = error_column(first, value, options, path);
    return read_one(path, rows, sep, options, true, value, error);
  }
  if (numbers == 0 && rows.size() > 1 &&
      std::all_of(rows[1].cells.begin(), rows[1].cells.end(),
                  [&](const std::string& c) {
                    return trimmed(c).empty() || numeric(c, sep);
                  })) {
    return read_values_only(path, rows, sep, options);
  }
  throw Error(path +
              ": cannot tell the layout from the header row: name "
              "the columns with --sample-column, --value-column and "
              "--error-column");
}

TableRead read_table_file(const std::string& path,
                          const TableOptions& options) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot read " + path + ": " + std::strerror(errno));
  std::string content;
  char piece[1 << 16];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    content.append(piece, static_cast<std::size_t>(in.gcount()));
    if (content.size() > kLargestTable) {
      throw Error(path + " is larger than a table can be (1 GB)");
    }
  }
  if (in.bad()) throw Error("cannot read " + path);
  return read_table(path, content, options);
}

std::string float_text(float v) {
  // pdprofile reads a number's text as a double and rounds that to a float:
  // the shortest text of v almost always comes back so; nine digits always
  // do, lying far closer to v than any midpoint between floats.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  double back = 0;
  std::from_chars(buf, end, back);
  if (ec == std::errc{} && static_cast<float>(back) == v) {
    return std::string(buf, end);
  }
  auto [nine, ec9] =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9);
  return std::string(buf, nine);
}

std::string sample_file_text(const TableSample& sample) {
  std::string out;
  out.reserve(sample.value.size() * 16);
  for (std::size_t i = 0; i < sample.value.size(); ++i) {
    out += float_text(sample.value[i]);
    out += ' ';
    out += float_text(sample.error[i]);
    out += '\n';
  }
  return out;
}

}  // namespace samples
