/*
 * Gathers grains into one sample per name, turning each value and error into the floats to be kept
 * and refusing a grain whose floats would not do. The checks in add run from text to number to
 * sign to float range, and the first to fail gives the reason in the note. The sample is looked up
 * before any check, so one whose grains are all refused still appears, with its count of grains
 * left out. Names are mended before they are used as keys or stored. finish moves the samples out,
 * so it has to be the last call.
 */
#include "samples/table_gatherer.h"

#include <cmath>
#include <utility>

#include "samples/record_fields.h"
#include "samples/table_cells.h"
#include "samples/table_text.h"

namespace samples::table {

bool Gatherer::add(const std::string& sample, int64_t line, const Grain& grain,
                   const ErrorRule& rule, const char* what) {
  std::string_view value_text = trimmed_view(grain.value),
                   error_text = trimmed_view(grain.error);
  // The reference holds through the whole of add because nothing below begins another sample,
  // which could move the vector's elements.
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
      // A value of 0 is exact and passes, but 1e-40 would be subnormal, with digits lost, and is
      // refused.
      why = w + " " + std::string(value_text) +
            " is too small for single precision (it would be " + float_text(v) +
            ")";
    }
  }
  if (why.empty() && !values_only_) {
    // With a value of 200, an error of 5 % and a divisor of 2, the error is 200 * 5 / 100 = 10,
    // then 5. fabs keeps it positive for a negative value; a value of 0 gives an error of 0,
    // refused below.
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
    left_out(line, sample, why, tell_grains_ ? grain.name : std::string_view());
    return false;
  }
  // The grain is accepted from here on. The vectors grow together, so that one index means one
  // grain in each; `error` stays empty for values alone, and the name ends are filled only for a
  // table with a grain column.
  s.value.push_back(v);
  if (!values_only_) s.error.push_back(e);
  s.values_only = values_only_;
  s.line.push_back(line);
  if (named_) add_name(s, line, trimmed(grain.name));
  return true;
}

void Gatherer::left_out(int64_t line, const std::string& sample,
                        const std::string& why, std::string_view grain) {
  std::string g = trimmed(grain);
  notes_.push_back(path_ + ":" + std::to_string(line) + ": left out" +
                   (sample.empty() ? "" : " of " + sample) + ": " + why +
                   (g.empty() ? "" : " (grain " + visible(g) + ")"));
}

void Gatherer::note(int64_t line, const std::string& text) {
  notes_.push_back(path_ + ":" + std::to_string(line) + ": " + text);
}

// The reference is good only until a new name is added, since push_back may move the samples.
TableSample& Gatherer::sample_named(const std::string& name) {
  // A table's rows come sample by sample: the last one first.
  if (!samples_.empty() && samples_[last_].name == name) {
    return samples_[last_];
  }
  auto at = index_.find(name);
  if (at != index_.end()) {
    last_ = at->second;
    return samples_[last_];
  }
  // Set before the push, when the size is still the index the new sample will get.
  last_ = samples_.size();
  index_[name] = samples_.size();
  samples_.push_back(TableSample{name, {}, {}, {}, 0, {}, {}, {}, false});
  return samples_.back();
}

TableRead Gatherer::finish(std::string layout) {
  TableRead read;
  // index_ and last_ still point at positions in the vector emptied here, so nothing can be added
  // afterwards.
  read.samples = std::move(samples_);
  read.layout = std::move(layout);
  return read;
}

std::string Gatherer::sample_name(std::string name, int64_t line) {
  if (!needs_mending(name)) return name;
  // The set holds names as the table has them, before mending, so a repeat is recognised and
  // mended without a second note.
  bool first = mended_.insert(name).second;
  if (first) {
    mend(name, line, "sample name", "in a note or a table");
  } else {
    mend(name, 0, nullptr, nullptr);
  }
  return name;
}

bool Gatherer::needs_mending(std::string_view name) {
  // The length 3 is given because a view made from the literal alone would end at its NUL and miss
  // that byte.
  return name.find_first_of(std::string_view("\n\r\0", 3)) !=
         std::string_view::npos;
}

void Gatherer::mend(std::string& name, int64_t line, const char* what,
                    const char* where) {
  if (!needs_mending(name)) return;
  // Kept before the loop overwrites the bytes, as the note shows both forms.
  std::string was = visible(name);
  for (char& c : name) {
    if (c == '\n' || c == '\r' || c == '\0') c = '_';
  }
  if (what) {
    note(line, std::string(what) + " \"" + was + "\" written as \"" + name +
                   "\" (a line end or NUL byte cannot stand " + where + ")");
  }
}

void Gatherer::add_name(TableSample& s, int64_t line, std::string name) {
  mend(name, line, "grain name", "in a sample file");
  // As sample_file_text writes it: after "#" where the readers of names
  // would not give it back as it stands.
  if (!name.empty() && !numbered_told_ &&
      grain_name("1 1 " + name) != std::string_view(name)) {
    // Only the note is made here: the name is stored without the "#", which sample_file_text puts
    // in when it writes the line.
    note(line, "grain name \"" + name + "\" written as \"#" + name +
                   "\", as is every name that would not be read back as it "
                   "stands (a number, taken for a third one, or number "
                   "text)");
    numbered_told_ = true;
  }
  // Names lie end to end and are cut by their ends: "A1" and "B22" give "A1B22" with ends 2 and 5.
  // An empty name must push its end too, or later names would shift to the wrong grains.
  s.grains += name;
  s.grain_end.push_back(static_cast<uint32_t>(s.grains.size()));
}
}  // namespace samples::table
