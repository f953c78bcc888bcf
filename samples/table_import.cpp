#include "samples/table_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "samples/best_ages.h"
#include "samples/header_words.h"
#include "samples/record_fields.h"
#include "samples/sample_diagnosis.h"
#include "samples/table_cells.h"
#include "samples/table_columns.h"
#include "samples/table_gatherer.h"
#include "samples/table_rows.h"
#include "samples/table_text.h"
#include "suite/error.h"

namespace samples {

namespace {

using suite::Error;

using table::add_best;
using table::ages_of;
using table::best_age_of;
using table::BestAge;
using table::cell_at;
using table::columns_of;
using table::concordant_enough;
using table::decide_errors;
using table::error_column;
using table::ErrorRule;
using table::Gatherer;
using table::Grain;
using table::Kind;
using table::kind_of;
using table::named_column;
using table::number_text;
using table::numeric;
using table::tell_unused;
using table::trimmed;
using table::value_column;
using table::wants_best_age;

// Step 1, the rows of the table one at a time, is Rows' (table_rows.h);
// step 2, what a header cell says, is table_columns.h's; step 3, the
// numbers of a cell, table_cells.h's; step 4, a grain's pair as floats,
// table_gatherer.h's; step 5, the best age and the discordance,
// best_ages.h's.

std::string stem_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool is_workbook(const std::string& path, const std::string& content) {
  std::string end = lower(path.substr(
      path.find_last_of('.') == std::string::npos ? path.size()
                                                  : path.find_last_of('.')));
  return end == ".xlsx" || end == ".xlsm" || end == ".xls" || end == ".ods" ||
         content.compare(0, 4, "PK\x03\x04") == 0 ||
         content.compare(0, 4, "\xD0\xCF\x11\xE0") == 0;
}

// Whether a row has the cells the import reads: a row cut by another
// separator than the header's, a short row, and cells beyond the header's
// width are told and left out. `needed` is one past the last cell read;
// `short_is_blank` reads a short row's missing cells as blank instead.
bool row_fits(const Row& row, std::size_t width, std::size_t needed,
              bool short_is_blank, char sep, Gatherer& g,
              std::optional<std::size_t> sample_at = std::nullopt) {
  std::size_t n = row.cells.size();
  // A row left out counts against its sample, where it names one.
  std::string sample;
  if (sample_at && *sample_at < n && n > 1) {
    sample = g.sample_name(trimmed(row.cells[*sample_at]), row.line);
  }
  auto leave_out = [&](const std::string& why) {
    if (!sample.empty()) ++g.sample_named(sample).left_out;
    g.left_out(row.line, sample, why);
  };
  if (n > width) {
    bool extra = false, numbers = true;
    for (std::size_t i = width; i < n; ++i) {
      if (!blank_cell(row.cells[i])) extra = true;
      numbers = numbers && numeric(row.cells[i], sep);
    }
    if (extra) {
      leave_out(std::to_string(n) + " cells where the header row has " +
                std::to_string(width) +
                (sep == ',' && numbers
                     ? " (decimal commas in a comma-separated table? "
                       "quote such numbers, or save with semicolons)"
                     : ""));
      return false;
    }
  }
  if (n < needed && n < width) {
    for (char other : {',', ';', '\t'}) {
      if (other == sep) continue;
      bool cut_so = std::any_of(row.cells.begin(), row.cells.end(),
                                [&](const std::string& c) {
                                  return c.find(other) != std::string::npos;
                                });
      if (cut_so) {
        auto name = [](char c) {
          return c == '\t'  ? std::string("tabs")
                 : c == ';' ? std::string("semicolons")
                            : std::string("commas");
        };
        leave_out("its cells are separated by " + name(other) +
                  ", the header row's by " + name(sep));
        return false;
      }
    }
    if (!short_is_blank) {
      leave_out("a short row: " + std::to_string(n) +
                (n == 1 ? " cell" : " cells") + " where the header row has " +
                std::to_string(width));
      return false;
    }
  }
  return true;
}

// A table of columns: a long table (a sample column) or one sample (named
// after its file), with or without a header row.
TableRead read_columns(const std::string& path, Rows& rows, const Row& first,
                       char sep, const TableOptions& o, bool headed,
                       std::optional<std::size_t> value_at,
                       std::optional<std::size_t> error_at,
                       std::vector<std::string>& notes) {
  bool values_only = o.values_only;
  Gatherer g(path, sep, values_only, notes);
  std::optional<std::size_t> sample, grain;
  std::optional<BestAge> best;
  std::size_t value = 0, error = 0;
  ErrorRule rule;
  std::vector<std::size_t> used;
  if (headed) {
    const Row& header = first;
    sample = named_column(header, o.sample_column, path, "--sample-column");
    if (!sample && !columns_of(header, Kind::Sample).empty()) {
      sample = columns_of(header, Kind::Sample).front();
    }
    std::vector<std::size_t> grains = columns_of(header, Kind::Grain);
    if (!grains.empty()) grain = grains.front();
    best = best_age_of(header, o, path, notes);
    if (!best || !best->cutoff) {
      value = value_column(header, o, path);
      if (!values_only) {
        error = error_column(header, value, o.error_column, true, path,
                             "--error-column");
        rule = decide_errors(header.cells[error], o, path, notes);
      }
    }
    if (sample) used.push_back(*sample);
    if (grain) used.push_back(*grain);
    if (best) {
      used.insert(used.end(), {best->age68, best->age76});
      if (best->cutoff && !values_only) {
        used.insert(used.end(), {best->err68, best->err76});
      }
    }
    if (!best || !best->cutoff) {
      used.push_back(value);
      if (!values_only) used.push_back(error);
    }
    tell_unused(path, header, used, notes);
  } else {
    value = *value_at;
    error = *error_at;
    if (value > 0) grain = 0;
    used = {value, error};
    if (grain) used.push_back(*grain);
    rule = decide_errors("(no header row)", o, path, notes);
  }
  if (grain) g.name_grains();
  if (best) g.tell_grains();
  rows.set_width(first.cells.size());
  std::size_t needed = *std::max_element(used.begin(), used.end()) + 1;
  std::string one = stem_of(path);
  Row row;
  bool at_first = !headed;
  std::size_t width = first.cells.size();
  while (at_first || rows.next(row)) {
    const Row& r = at_first ? first : row;
    at_first = false;
    if (r.broken) {
      // Told already; counted against its sample where its cell is clean.
      std::string name = sample ? trimmed(cell_at(r, *sample)) : one;
      if (!name.empty() && name.find('"') == std::string::npos) {
        ++g.sample_named(g.sample_name(name, r.line)).left_out;
      }
      continue;
    }
    if (!row_fits(r, width, needed, false, sep, g, sample)) continue;
    std::string name =
        sample ? g.sample_name(trimmed(cell_at(r, *sample)), r.line) : one;
    if (name.empty()) {
      g.left_out(r.line, "", "no sample name");
      continue;
    }
    std::string_view grain_name =
        grain ? std::string_view(cell_at(r, *grain)) : std::string_view();
    if (best && best->cutoff) {
      add_best(*best, name, r, grain_name, sep, g);
      continue;
    }
    if (best && !concordant_enough(*best, name, r, ages_of(*best, r, sep),
                                   false, grain_name, g))
      continue;
    g.add(name, r.line,
          Grain{cell_at(r, value), values_only ? "" : cell_at(r, error),
                grain_name},
          rule);
  }
  TableRead read = g.finish(sample ? "long" : "one sample");
  read.best_ages = best.has_value();
  return read;
}

// A pair of columns a sample under a row of names, with or without a row of
// value and error words under it.
TableRead read_wide(const std::string& path, Rows& rows, const Row& names,
                    char sep, const TableOptions& o,
                    std::vector<std::string>& notes) {
  Row row;
  bool more = rows.next(row);
  bool words =
      more && !row.broken &&
      std::any_of(row.cells.begin(), row.cells.end(), [](const std::string& c) {
        return kind_of(c) == Kind::Value;
      });
  std::string error_header = words ? cell_at(row, 1) : "";
  ErrorRule rule;
  if (!o.values_only) {
    rule =
        decide_errors(error_header.empty() ? "(no error header)" : error_header,
                      o, path, notes);
  }
  Gatherer g(path, sep, o.values_only, notes);
  std::size_t width = names.cells.size();
  rows.set_width(width);
  if (words) more = rows.next(row);
  for (; more; more = rows.next(row)) {
    if (row.broken || !row_fits(row, width, width, true, sep, g)) continue;
    for (std::size_t c = 0; c < width; c += 2) {
      std::string name = g.sample_name(trimmed(cell_at(names, c)), names.line);
      if (name.empty()) continue;
      if (trimmed(cell_at(row, c)).empty() &&
          trimmed(cell_at(row, c + 1)).empty()) {
        g.sample_named(name);  // a shorter sample: no grain in this row
        continue;
      }
      g.add(name, row.line, Grain{cell_at(row, c), cell_at(row, c + 1), {}},
            rule);
    }
  }
  return g.finish("wide pairs");
}

// Values alone, one column a sample: errors only as the user gives them,
// or none with --values-only.
TableRead read_values_only(const std::string& path, Rows& rows,
                           const Row& names, char sep, const TableOptions& o,
                           std::vector<std::string>& notes) {
  if (!o.error_percent && !o.error_value && !o.values_only) {
    throw suite::Error(
        path +
        " holds values without errors (one column a sample, "
        "as for a KDE): a profile needs each value's error; give "
        "--error-percent P or --error VALUE, or --values-only for "
        "sample files of values alone");
  }
  Gatherer g(path, sep, o.values_only, notes);
  ErrorRule rule;
  if (!o.values_only) {
    rule.percent = o.error_percent.has_value();
    notes.push_back(
        path +
        ": no errors in the table: each value given an error "
        "of " +
        number_text(o.error_percent ? *o.error_percent : *o.error_value) +
        (o.error_percent ? " %" : ""));
  }
  // The error given, as a cell that reads back as the same double.
  char given[64] = "";
  if (o.error_value || o.error_percent) {
    std::snprintf(given, sizeof given, "%.17g",
                  o.error_value ? *o.error_value : *o.error_percent);
  }
  std::size_t width = names.cells.size();
  rows.set_width(width);
  for (Row row; rows.next(row);) {
    if (row.broken || !row_fits(row, width, width, true, sep, g)) continue;
    for (std::size_t c = 0; c < width; ++c) {
      std::string name = g.sample_name(trimmed(names.cells[c]), names.line);
      if (trimmed(cell_at(row, c)).empty()) {
        g.sample_named(name);
        continue;
      }
      g.add(name, row.line, Grain{cell_at(row, c), given, {}}, rule);
    }
  }
  return g.finish("values only");
}

}  // namespace

namespace {

// A number of the options: above 0, and a number.
void check_positive(const std::optional<double>& v, const std::string& name) {
  if (v && !(std::isfinite(*v) && *v > 0)) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, *v);
    throw TableOptionsError(name + " needs a number above 0, not " +
                            std::string(text, end));
  }
}

}  // namespace

void check_table_options(const TableOptions& options,
                         const TableOptionNames& names) {
  check_positive(options.error_percent, names.error_percent);
  check_positive(options.error_value, names.error_value);
  check_positive(options.best_age_cutoff, names.best_age_cutoff);
  check_positive(options.max_discordance, names.max_discordance);
  check_positive(options.max_reverse_discordance,
                 names.max_reverse_discordance);
  if (options.error_percent && options.error_value) {
    throw TableOptionsError(names.error_percent + " and " + names.error_value +
                            " cannot both be given");
  }
  if (options.values_only && (options.error_percent || options.error_value)) {
    throw TableOptionsError(names.values_only +
                            " writes no errors: it cannot go with " +
                            names.error_percent + " or " + names.error_value);
  }
}

TableRead read_table(const std::string& path, const std::string& content,
                     const TableOptions& options) {
  check_table_options(options);
  if (is_workbook(path, content)) {
    throw suite::Error(
        path +
        " is a spreadsheet workbook, not a CSV table: save "
        "its sheet as CSV (File > Save As > CSV) and import that, or "
        "read the workbook with the Python package");
  }
  std::vector<std::string> notes;
  std::string decoded;
  std::string_view text = table_utf8(path, content, decoded, notes);
  char sep = separator_of(text);
  Rows rows(path, text, sep, notes);
  Row first;
  if (!rows.next(first)) throw suite::Error(path + ": the table is empty");

  // Step 6: the layout, from the header row (or its absence).
  std::size_t numbers = 0, words = 0;
  for (const std::string& c : first.cells) {
    if (numeric(c, sep)) ++numbers;
    if (kind_of(c) != Kind::Other) ++words;
  }
  auto done = [&](TableRead read) {
    read.notes = std::move(notes);
    return read;
  };
  bool labelled = first.cells.size() >= 2;
  for (std::size_t i = 1; i < first.cells.size(); ++i) {
    labelled = labelled && numeric(first.cells[i], sep);
  }
  bool headed_columns =
      options.sample_column || !columns_of(first, Kind::Sample).empty();
  if (!headed_columns && numbers >= 2 && words == 0 && labelled) {
    // No header: the numbers of the first row are the value and the error,
    // after any grain label.
    std::size_t value = numeric(first.cells[0], sep) ? 0 : 1;
    if (first.cells.size() - value != 2) {
      throw suite::Error(path + " has no header row and " +
                         std::to_string(first.cells.size() - value) +
                         " numbers a row: add a header row naming the columns");
    }
    return done(read_columns(path, rows, first, sep, options, false, value,
                             value + 1, notes));
  }
  if (headed_columns) {
    return done(
        read_columns(path, rows, first, sep, options, true, {}, {}, notes));
  }
  // Names over pairs of columns: a name, then a blank or the same name.
  bool pairs = first.cells.size() >= 2 && first.cells.size() % 2 == 0;
  for (std::size_t c = 0; pairs && c < first.cells.size(); c += 2) {
    std::string a = trimmed(first.cells[c]), b = trimmed(first.cells[c + 1]);
    if (a.empty() || kind_of(a) != Kind::Other || numeric(a, sep) ||
        !(b.empty() || b == a))
      pairs = false;
  }
  if (pairs && !wants_best_age(options)) {
    return done(read_wide(path, rows, first, sep, options, notes));
  }
  std::vector<std::size_t> values = columns_of(first, Kind::Value);
  std::vector<std::size_t> errors = columns_of(first, Kind::Error);
  if (!values.empty() &&
      (!errors.empty() || options.error_column || options.values_only)) {
    return done(
        read_columns(path, rows, first, sep, options, true, {}, {}, notes));
  }
  if (numbers == 0 && !wants_best_age(options)) {
    Row second;
    if (rows.next(second)) {
      bool all_numbers = std::all_of(
          second.cells.begin(), second.cells.end(), [&](const std::string& c) {
            return trimmed(c).empty() || numeric(c, sep);
          });
      if (all_numbers) {
        rows.push_back(std::move(second));
        return done(read_values_only(path, rows, first, sep, options, notes));
      }
    }
  }
  throw suite::Error(path +
                     ": cannot tell the layout from the header row: name "
                     "the columns with --sample-column, --value-column and "
                     "--error-column");
}

TableRead read_table_file(const std::string& path,
                          const TableOptions& options) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw suite::Error("cannot read " + path + ": " + std::strerror(errno));
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    throw suite::Error("cannot read " + path + ": " + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) {
    throw suite::Error(path +
                       " is a folder, not a table: name the CSV files in it");
  }
  if (S_ISREG(st.st_mode) &&
      static_cast<std::size_t>(st.st_size) > kLargestTable) {
    throw suite::Error(path + " is larger than a table can be (1 GB)");
  }
  // Step 1: the first bytes, which must be text, before the rest is read;
  // a regular file is read at its size, anything else in pieces.
  std::string content;
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  bool regular = S_ISREG(st.st_mode);
  if (regular) {
    content.reserve(static_cast<std::size_t>(st.st_size) + kPiece);
  }
  bool checked = false;
  while (true) {
    std::size_t have = content.size();
    std::size_t piece = regular && checked
                            ? std::max(kPiece, content.capacity() - have)
                            : kPiece;
    content.resize(have + piece);
    ssize_t got = ::read(fd, content.data() + have, piece);
    if (got < 0 && errno == EINTR) {
      content.resize(have);
      continue;
    }
    if (got < 0) {
      throw suite::Error("cannot read " + path + ": " + std::strerror(errno));
    }
    content.resize(have + static_cast<std::size_t>(got));
    if (!checked && (content.size() >= kPiece || got == 0)) {
      checked = true;
      if (!is_workbook(path, content) && looks_binary(content)) {
        throw suite::Error(
            path +
            " holds NUL bytes where a table has text: it is not a "
            "text table (save the sheet as CSV)");
      }
    }
    if (got == 0) break;
    if (content.size() > kLargestTable) {
      throw suite::Error(path + " is larger than a table can be (1 GB)");
    }
  }
  closer.reset();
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
  bool named = !sample.grain_end.empty();
  out.reserve(sample.value.size() * 16 + sample.grains.size() +
              sample.grain_end.size());
  // Values without errors are values alone, however they were made.
  bool values_only =
      sample.values_only || (sample.error.empty() && !sample.value.empty());
  if (values_only) {
    out += kValuesOnlyMark;
    out += '\n';
  }
  for (std::size_t i = 0; i < sample.value.size(); ++i) {
    std::size_t line_at = out.size();
    out += float_text(sample.value[i]);
    if (!values_only) {
      out += ' ';
      out += float_text(sample.error[i]);
    }
    if (named && i < sample.grain_end.size() && !sample.grain(i).empty()) {
      // A line end or NUL would cut the name's line: it stays on it. A
      // name the readers would not give back as it is written (a number,
      // "17", taken for a third one; "e" or "12/5", read as number text; a
      // leading comma, taken for a separator) follows a "#", which no
      // number begins with.
      out += ' ';
      std::size_t name_at = out.size();
      for (char c : sample.grain(i))
        out += c == '\n' || c == '\r' || c == '\0' ? '_' : c;
      std::string_view line = std::string_view(out).substr(line_at);
      if (grain_name(line, values_only ? 1 : 2) !=
          std::string_view(out).substr(name_at)) {
        out.insert(name_at, 1, '#');
      }
    }
    out += '\n';
  }
  return out;
}

}  // namespace samples
