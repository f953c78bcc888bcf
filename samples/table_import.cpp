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

#include "profiles/error.h"
#include "samples/header_words.h"
#include "samples/record_fields.h"
#include "samples/sample_diagnosis.h"
#include "samples/table_rows.h"
#include "samples/table_text.h"

namespace samples {

namespace {

using profiles::Error;

// Step 1, the rows of the table one at a time, is Rows' (table_rows.h).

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

// Which U-Pb age a value column is: 68 for 206Pb/238U ("206Pb/238U age",
// "Age 206/238", "FinalAge206_238"), 76 for 207Pb/206Pb, else 0.
int isotope_age(std::string_view header) {
  if (kind_of(header) != Kind::Value) return 0;
  std::string k = header_key(header);
  bool u238 = has(k, "238"), pb206 = has(k, "206"), pb207 = has(k, "207");
  if (has(k, "235") || has(k, "232")) return 0;
  if ((pb206 && u238 && !pb207) || has(k, "68age") || has(k, "age68"))
    return 68;
  if ((pb207 && pb206 && !u238) || has(k, "76age") || has(k, "age76"))
    return 76;
  return 0;
}

// Step 3: the numbers of a cell. A decimal comma is a point where the
// separator is not a comma.
std::string_view trimmed_view(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::optional<double> number_of(std::string_view cell, char separator) {
  std::string_view t = trimmed_view(cell);
  std::string pointed;
  if (separator != ',' && t.find(',') != std::string_view::npos) {
    pointed.assign(t);
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    t = pointed;
  }
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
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
  out += visible(s);
  out += '"';
  return out;
}

std::string number_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// What the errors of a column are: divided by `divisor` (2 sigma or a 95 %
// interval halved), and a percentage of the value or not.
struct ErrorRule {
  double divisor = 1;
  bool percent = false;
};

// The texts of one grain, as the table has them.
struct Grain {
  std::string_view value, error, name;
};

// The samples as they are gathered, each grain's pair checked.
class Gatherer {
 public:
  Gatherer(const std::string& path, char separator, bool values_only,
           std::vector<std::string>& notes)
      : path_(path),
        separator_(separator),
        values_only_(values_only),
        notes_(notes) {}

  // Adds the grain to the sample; false, with a note, where it is left
  // out. `what` names the value in the notes ("value", "206Pb/238U age").
  bool add(const std::string& sample, int64_t line, const Grain& grain,
           const ErrorRule& rule, const char* what = "value") {
    std::string_view value_text = trimmed_view(grain.value),
                     error_text = trimmed_view(grain.error);
    TableSample& s = sample_named(sample);
    std::optional<double> value = number_of(value_text, separator_);
    std::optional<double> error = number_of(error_text, separator_);
    std::string why;
    std::string w = what;
    if (value_text.empty()) {
      why = "blank " + w;
    } else if (!value) {
      why = w + " " + quoted(value_text) + " is not a number";
    } else if (!values_only_ && error_text.empty()) {
      why = "blank error";
    } else if (!values_only_ && !error) {
      why = "error " + quoted(error_text) + " is not a number";
    } else if (!values_only_ && !(*error > 0)) {
      why = *error == 0 ? "an error of 0 (every density would be NaN)"
                        : "a negative error";
    }
    // Step 4: the pair as the profile's floats, which must hold what the
    // table said.
    float v = 0, e = 0;
    if (why.empty()) {
      v = static_cast<float>(*value);
      if (!std::isfinite(v)) {
        why = w + " " + std::string(value_text) + " is beyond single precision";
      } else if (*value != 0 && !std::isnormal(v)) {
        why = w + " " + std::string(value_text) +
              " is too small for single precision (it would be " +
              float_text(v) + ")";
      }
    }
    if (why.empty() && !values_only_) {
      double err = rule.percent ? std::fabs(*value) * *error / 100 : *error;
      err /= rule.divisor;
      e = static_cast<float>(err);
      std::string said(error_text);
      if (rule.percent) said += " %";
      if (!std::isfinite(e)) {
        why = "error " + said + " is beyond single precision";
      } else if (!std::isnormal(e)) {
        why = "error " + said + " is " +
              (e == 0 ? std::string("0") : "subnormal") +
              " in single precision (every density would be NaN)";
      }
    }
    if (!why.empty()) {
      ++s.left_out;
      left_out(line, sample, why,
               tell_grains_ ? grain.name : std::string_view());
      return false;
    }
    s.value.push_back(v);
    if (!values_only_) s.error.push_back(e);
    s.values_only = values_only_;
    s.line.push_back(line);
    if (named_) add_name(s, line, trimmed(grain.name));
    return true;
  }

  // The table has a grain column: every grain gets its name.
  void name_grains() { named_ = true; }
  // Notes of grains left out name them too (those of best ages).
  void tell_grains() { tell_grains_ = true; }

  void left_out(int64_t line, const std::string& sample, const std::string& why,
                std::string_view grain = {}) {
    std::string g = trimmed(grain);
    notes_.push_back(path_ + ":" + std::to_string(line) + ": left out" +
                     (sample.empty() ? "" : " of " + sample) + ": " + why +
                     (g.empty() ? "" : " (grain " + visible(g) + ")"));
  }

  void note(int64_t line, const std::string& text) {
    notes_.push_back(path_ + ":" + std::to_string(line) + ": " + text);
  }

  TableSample& sample_named(const std::string& name) {
    // A table's rows come sample by sample: the last one first.
    if (!samples_.empty() && samples_[last_].name == name) {
      return samples_[last_];
    }
    auto at = index_.find(name);
    if (at != index_.end()) {
      last_ = at->second;
      return samples_[last_];
    }
    last_ = samples_.size();
    index_[name] = samples_.size();
    samples_.push_back(TableSample{name, {}, {}, {}, 0, {}, {}, {}, false});
    return samples_.back();
  }

  TableRead finish(std::string layout) {
    TableRead read;
    read.samples = std::move(samples_);
    read.layout = std::move(layout);
    return read;
  }

  // A sample's name as the table has it, less the bytes that would cut a
  // note or a line of the table of what was written (told once a name).
  std::string sample_name(std::string name, int64_t line) {
    if (!needs_mending(name)) return name;
    bool first = mended_.insert(name).second;
    if (first) {
      mend(name, line, "sample name", "in a note or a table");
    } else {
      mend(name, 0, nullptr, nullptr);
    }
    return name;
  }

 private:
  static bool needs_mending(std::string_view name) {
    return name.find_first_of(std::string_view("\n\r\0", 3)) !=
           std::string_view::npos;
  }

  // LF, CR and NUL as "_", told where `what` is given.
  void mend(std::string& name, int64_t line, const char* what,
            const char* where) {
    if (!needs_mending(name)) return;
    std::string was = visible(name);
    for (char& c : name) {
      if (c == '\n' || c == '\r' || c == '\0') c = '_';
    }
    if (what) {
      note(line, std::string(what) + " \"" + was + "\" written as \"" + name +
                     "\" (a line end or NUL byte cannot stand " + where + ")");
    }
  }

  // A name is written as it stands after one blank: only the bytes that
  // would end or cut its line are mended.
  // A name that begins as a number does is written after "#"
  // (sample_file_text), told once a table.
  void add_name(TableSample& s, int64_t line, std::string name) {
    mend(name, line, "grain name", "in a sample file");
    if (!name.empty() && looks_numeric(field_at(name, 1))) {
      if (!numbered_told_) {
        note(line, "grain name \"" + name + "\" written as \"#" + name +
                       "\", as is every name that begins as a number, so "
                       "that no reader takes it for a third number");
        numbered_told_ = true;
      }
    }
    s.grains += name;
    s.grain_end.push_back(static_cast<uint32_t>(s.grains.size()));
  }

  const std::string& path_;
  char separator_;
  bool values_only_;
  bool named_ = false;
  bool tell_grains_ = false;
  bool numbered_told_ = false;
  std::vector<std::string>& notes_;
  std::vector<TableSample> samples_;
  std::map<std::string, std::size_t> index_;
  std::size_t last_ = 0;
  std::set<std::string> mended_;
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

// The U-Pb age columns of the header: the named one, else the only one.
std::optional<std::size_t> isotope_column(const Row& header, int which,
                                          const std::optional<std::string>& n,
                                          const std::string& path,
                                          const char* option) {
  if (auto named = named_column(header, n, path, option)) return *named;
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    if (isotope_age(header.cells[i]) != which) continue;
    if (found) {
      throw Error(path + ": several columns could be the " +
                  (which == 68 ? "206Pb/238U" : "207Pb/206Pb") + " age (" +
                  names_of(header, {*found, i}) + "): choose one with " +
                  option + " NAME");
    }
    found = i;
  }
  return found;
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
  bool two_ages =
      std::any_of(values.begin(), values.end(),
                  [&](auto c) { return isotope_age(header.cells[c]) == 68; }) &&
      std::any_of(values.begin(), values.end(),
                  [&](auto c) { return isotope_age(header.cells[c]) == 76; });
  throw Error(path + ": several columns could be the value (" +
              names_of(header, best.empty() ? values : best) +
              "): choose one with --value-column NAME" +
              (two_ages ? ", or give --best-age-cutoff AGE to take the "
                          "206Pb/238U age below AGE and the 207Pb/206Pb age "
                          "above (commonly 900 to 1500 Ma)"
                        : ""));
}

// The error column of a value: the one named, the error right after the
// value, the one named after the value ("BestAge_err"), or (`only`) the
// only one.
std::size_t error_column(const Row& header, std::size_t value,
                         const std::optional<std::string>& name, bool only,
                         const std::string& path, const char* option) {
  if (auto named = named_column(header, name, path, option)) return *named;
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
  if (only && errors.size() == 1) return errors.front();
  if (errors.empty() || !only) {
    throw Error(path + ": no column of the header row is an error of " +
                quoted(trimmed(header.cells[value])) + ": name it with " +
                option + " NAME" +
                (only ? ", or give --error-percent P or --error VALUE, or "
                        "--values-only"
                      : ""));
  }
  throw Error(path + ": several columns could be the error (" +
              names_of(header, errors) + "): choose one with " + option +
              " NAME");
}

// How the errors are to be read: as the user says, else as the header
// says, else one sigma, with a note either way.
ErrorRule decide_errors(const std::string& header, const TableOptions& o,
                        const std::string& path,
                        std::vector<std::string>& notes) {
  int said = sigmas_said(header);
  ErrorRule rule;
  rule.percent = kind_of(header) == Kind::PercentError;
  if (o.sigmas) {
    if (said != 0 && said != *o.sigmas) {
      notes.push_back(
          path + ": the header " + quoted(trimmed(header)) + " says " +
          (said == kConfidence95 ? std::string("95 % confidence")
                                 : std::to_string(said) + " sigma") +
          "; taken as " + std::to_string(*o.sigmas) + " sigma as asked");
    }
    said = *o.sigmas;
  } else if (said == 0) {
    notes.push_back(path + ": errors " + quoted(trimmed(header)) +
                    " taken as 1 sigma (the header does not say; give "
                    "--two-sigma if they are 2 sigma)");
    said = 1;
  }
  if (said == 2) {
    std::string halved =
        path + ": errors " + quoted(trimmed(header)) + " are 2 sigma: halved";
    // Two columns of one header text are told once.
    if (std::find(notes.begin(), notes.end(), halved) == notes.end()) {
      notes.push_back(std::move(halved));
    }
    rule.divisor = 2;
  } else if (said == kConfidence95) {
    notes.push_back(path + ": errors " + quoted(trimmed(header)) +
                    " are 95 % confidence intervals: divided by 2, as labs "
                    "take them for 2 sigma");
    rule.divisor = 2;
  }
  return rule;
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

// The columns of a header row the import does not read, named once.
void tell_unused(const std::string& path, const Row& header,
                 const std::vector<std::size_t>& used,
                 std::vector<std::string>& notes) {
  std::vector<std::size_t> unused;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    if (std::find(used.begin(), used.end(), i) == used.end() &&
        !blank_cell(header.cells[i])) {
      unused.push_back(i);
    }
  }
  if (!unused.empty()) {
    notes.push_back(
        path + ": " +
        (unused.size() == 1 ? "a column not read: " : "columns not read: ") +
        names_of(header, unused));
  }
}

// The best age of each grain out of its two U-Pb ages, and the discordance
// filters.
struct BestAge {
  std::size_t age68 = 0, err68 = 0, age76 = 0, err76 = 0;
  ErrorRule rule68, rule76;
  std::optional<double> cutoff;  // none: the value column is the best age
  std::optional<double> max_d, max_reverse;
  bool all = false;
};

std::string d_text(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.1f %%", d);
  return buf;
}

// Step 5: the discordance of a grain where the filters apply to it; false,
// told, where they leave it out.
struct TwoAges {
  std::optional<double> t68, t76;
};

TwoAges ages_of(const BestAge& b, const Row& row, char sep) {
  return {number_of(cell_at(row, b.age68), sep),
          number_of(cell_at(row, b.age76), sep)};
}

bool concordant_enough(const BestAge& b, const std::string& sample,
                       const Row& row, const TwoAges& ages, bool best_is_76,
                       std::string_view name, Gatherer& g) {
  if (!(b.max_d || b.max_reverse) || !(best_is_76 || b.all)) return true;
  const std::optional<double>& t68 = ages.t68;
  const std::optional<double>& t76 = ages.t76;
  TableSample& s = g.sample_named(sample);
  if (!t68 || !t76 || !(*t76 > 0)) {
    std::string why = std::string("no discordance (no ") +
                      (!t68 ? "206Pb/238U" : "207Pb/206Pb") + " age)";
    if (best_is_76) {
      ++s.left_out;
      g.left_out(row.line, sample, why, name);
      return false;
    }
    std::string n = trimmed(name);
    g.note(row.line, "kept in " + sample + ": " + why +
                         ", its best age the 206Pb/238U one" +
                         (n.empty() ? "" : " (grain " + visible(n) + ")"));
    return true;
  }
  double d = (1 - *t68 / *t76) * 100;
  bool discordant = b.max_d && d > *b.max_d;
  bool reverse = !discordant && b.max_reverse && d < -*b.max_reverse;
  if (!discordant && !reverse) return true;
  ++s.left_out;
  ++(discordant ? s.best.discordant : s.best.reverse);
  g.left_out(row.line, sample,
             std::string(discordant ? "discordance" : "reverse discordance") +
                 " d = " + d_text(d) + " beyond " +
                 (discordant ? number_text(*b.max_d)
                             : "-" + number_text(*b.max_reverse)) +
                 " %",
             name);
  return false;
}

// One grain by its best age: the 206Pb/238U age below the cutoff (judged
// by that age, or by the 207Pb/206Pb one where it is missing), else the
// 207Pb/206Pb age, each with its error.
void add_best(const BestAge& b, const std::string& sample, const Row& row,
              std::string_view name, char sep, Gatherer& g) {
  TwoAges ages = ages_of(b, row, sep);
  std::optional<double> judged = ages.t68 ? ages.t68 : ages.t76;
  bool use76 = judged && *judged >= *b.cutoff;
  if (!concordant_enough(b, sample, row, ages, use76, name, g)) return;
  Grain grain = use76
                    ? Grain{cell_at(row, b.age76), cell_at(row, b.err76), name}
                    : Grain{cell_at(row, b.age68), cell_at(row, b.err68), name};
  if (g.add(sample, row.line, grain, use76 ? b.rule76 : b.rule68,
            use76 ? "207Pb/206Pb age" : "206Pb/238U age")) {
    TableSample& s = g.sample_named(sample);
    ++(use76 ? s.best.from76 : s.best.from68);
  }
}

bool wants_best_age(const TableOptions& o) {
  return o.best_age_cutoff || o.max_discordance || o.max_reverse_discordance ||
         o.age68_column || o.age76_column || o.age68_error_column ||
         o.age76_error_column || o.discordance_all;
}

// The U-Pb columns and rules of a header, or none where the user asks for
// no best age.
std::optional<BestAge> best_age_of(const Row& header, const TableOptions& o,
                                   const std::string& path,
                                   std::vector<std::string>& notes) {
  if (!wants_best_age(o)) return std::nullopt;
  if (o.value_column && o.best_age_cutoff) {
    throw Error(
        "--value-column names the best age; --best-age-cutoff chooses "
        "it: give one of them");
  }
  if ((o.max_discordance || o.max_reverse_discordance) && !o.best_age_cutoff &&
      !o.discordance_all) {
    throw Error(
        "--max-discordance and --max-reverse-discordance leave out grains "
        "whose best age is the 207Pb/206Pb one: give --best-age-cutoff AGE "
        "to choose it, or --discordance-all to judge every grain");
  }
  if (!o.best_age_cutoff && !o.max_discordance && !o.max_reverse_discordance) {
    throw Error(
        "--age68, --age76 and --discordance-all go with --best-age-cutoff "
        "AGE or --max-discordance P");
  }
  BestAge b;
  auto age68 = isotope_column(header, 68, o.age68_column, path, "--age68");
  auto age76 = isotope_column(header, 76, o.age76_column, path, "--age76");
  if (!age68 || !age76) {
    throw Error(path + ": no column of the header row is the " +
                (!age68 ? "206Pb/238U" : "207Pb/206Pb") +
                " age: name it with " + (!age68 ? "--age68" : "--age76") +
                " NAME");
  }
  b.age68 = *age68;
  b.age76 = *age76;
  b.cutoff = o.best_age_cutoff;
  b.max_d = o.max_discordance;
  b.max_reverse = o.max_reverse_discordance;
  if (b.max_d && !b.max_reverse) {
    b.max_reverse = b.max_d;
    notes.push_back(path + ": reverse discordance bounded at -" +
                    number_text(*b.max_d) +
                    " % too (give --max-reverse-discordance P to set it "
                    "apart)");
  }
  b.all = o.discordance_all;
  if (b.cutoff && !o.values_only) {
    b.err68 = error_column(header, b.age68, o.age68_error_column, false, path,
                           "--age68-error");
    b.err76 = error_column(header, b.age76, o.age76_error_column, false, path,
                           "--age76-error");
    b.rule68 = decide_errors(header.cells[b.err68], o, path, notes);
    b.rule76 = decide_errors(header.cells[b.err76], o, path, notes);
  }
  return b;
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
    throw Error(path +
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

TableRead read_table(const std::string& path, const std::string& content,
                     const TableOptions& options) {
  if (is_workbook(path, content)) {
    throw Error(path +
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
  if (!rows.next(first)) throw Error(path + ": the table is empty");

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
      throw Error(path + " has no header row and " +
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
  throw Error(path +
              ": cannot tell the layout from the header row: name "
              "the columns with --sample-column, --value-column and "
              "--error-column");
}

TableRead read_table_file(const std::string& path,
                          const TableOptions& options) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error("cannot read " + path + ": " + std::strerror(errno));
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    throw Error("cannot read " + path + ": " + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) {
    throw Error(path + " is a folder, not a table: name the CSV files in it");
  }
  if (S_ISREG(st.st_mode) &&
      static_cast<std::size_t>(st.st_size) > kLargestTable) {
    throw Error(path + " is larger than a table can be (1 GB)");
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
      throw Error("cannot read " + path + ": " + std::strerror(errno));
    }
    content.resize(have + static_cast<std::size_t>(got));
    if (!checked && (content.size() >= kPiece || got == 0)) {
      checked = true;
      if (!is_workbook(path, content) && looks_binary(content)) {
        throw Error(path +
                    " holds NUL bytes where a table has text: it is not a "
                    "text table (save the sheet as CSV)");
      }
    }
    if (got == 0) break;
    if (content.size() > kLargestTable) {
      throw Error(path + " is larger than a table can be (1 GB)");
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
    out += float_text(sample.value[i]);
    if (!values_only) {
      out += ' ';
      out += float_text(sample.error[i]);
    }
    if (named && i < sample.grain_end.size() && !sample.grain(i).empty()) {
      // A line end or NUL would cut the name's line: it stays on it. A
      // name that begins as a number does ("17", "-2e1") would be read back
      // as a third number on the line, a second pair or a grain number
      // before it, by every reader that tells names: it follows a "#".
      out += ' ';
      if (looks_numeric(field_at(sample.grain(i), 1))) out += '#';
      for (char c : sample.grain(i))
        out += c == '\n' || c == '\r' || c == '\0' ? '_' : c;
    }
    out += '\n';
  }
  return out;
}

}  // namespace samples
