// import: the samples of CSV tables written as sample files, one a sample,
// with a table of what was written.
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "statistics/import.h"
#include "suite/error.h"
#include "writing/name_fold.h"

namespace statistics {

namespace {

using suite::Error;

bool allowed(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '+' || c == '-';
}

// A sample's name as a file name: only letters, digits and . _ + -, never
// starting with a dot or a dash, and never ending as a profile, a KDE or a
// KDE's record does.
std::string file_name_of(const std::string& sample) {
  std::string name;
  for (char c : sample) name += allowed(c) ? c : '_';
  if (name.empty()) name = "sample";
  if (name.front() == '.' || name.front() == '-') {
    std::string kept(1, '_');
    kept += name;
    name = kept;
  }
  for (const char* ending : {".prob", ".kde", ".kde.settings"}) {
    std::string e = ending;
    if (name.size() >= e.size() &&
        name.compare(name.size() - e.size(), e.size(), e) == 0) {
      name += "_";
    }
  }
  return name;
}

// The row of a sample written to `file`: samples left without a grain are
// never written.
ImportRow row_of(const samples::TableSample& s, const std::string& file,
                 bool best_ages) {
  ImportRow row;
  row.sample = s.name;
  row.file = file;
  row.pairs = s.value.size();
  row.left_out = s.left_out;
  auto [vlo, vhi] = std::minmax_element(s.value.begin(), s.value.end());
  row.value_min = *vlo;
  row.value_max = *vhi;
  if (!s.error.empty()) {
    auto [elo, ehi] = std::minmax_element(s.error.begin(), s.error.end());
    row.error_min = *elo;
    row.error_max = *ehi;
  }
  if (best_ages) row.best = s.best;
  return row;
}

}  // namespace

samples::NamedSample ImportedSample::named() const {
  samples::NamedSample named;
  named.name = sample.name;
  named.label = table;
  samples::SamplePairs& pairs = named.pairs;
  if (!sample.grains.empty()) {
    for (std::size_t i = 0; i < sample.grain_end.size(); ++i)
      pairs.label.emplace_back(sample.grain(i));
  }
  pairs.value = sample.value;
  pairs.error = sample.error;
  pairs.line = sample.line;
  pairs.values_only = sample.values_only;
  return named;
}

ImportResult import_tables(const ImportRequest& request) {
  // Step 1: every table read and cut into samples before anything is
  // written.
  // A sample left without a grain is told, and no empty file is made.
  std::vector<samples::TableSample> all;
  std::vector<const std::string*> from;
  ImportResult result;
  for (const ImportTable& table : request.tables) {
    samples::TableRead read =
        table.text
            ? samples::read_table(table.label, *table.text, request.options)
            : samples::read_table_file(table.label, request.options);
    for (std::string& note : read.notes) {
      result.notes.push_back({table.label, std::move(note)});
    }
    result.best_ages = result.best_ages || read.best_ages;
    for (auto& s : read.samples) {
      if (s.value.empty()) {
        result.notes.push_back(
            {table.label, table.label + ": sample \"" + s.name +
                              "\" has no grain left: no file written"});
        continue;
      }
      all.push_back(std::move(s));
      from.push_back(&table.label);
    }
  }
  if (all.empty()) throw Error("no sample found in the tables");

  // Step 2: a file a sample, names made unique as a file system that does
  // not tell case or Unicode forms apart compares them.
  std::unordered_map<std::string, std::string> taken;  // folded, as written
  for (std::size_t i = 0; i < all.size(); ++i) {
    samples::TableSample& s = all[i];
    std::string name = file_name_of(s.name);
    std::string clash;
    for (int k = 2;; ++k) {
      auto at = taken.find(writing::folded_name(name));
      if (at == taken.end()) break;
      if (clash.empty()) clash = at->second;
      name = file_name_of(s.name) + "_" + std::to_string(k);
    }
    taken.emplace(writing::folded_name(name), name);
    if (name != s.name) {
      std::string note = "sample \"" + s.name + "\" written as " + name;
      if (!clash.empty() && clash != file_name_of(s.name)) {
        note += ", as " + clash + " may be the same file name";
      }
      result.notes.push_back({s.name, note});
    }
    result.rows.push_back(row_of(s, name, result.best_ages));
    ImportedSample out;
    out.file_name = std::move(name);
    out.file_text = samples::sample_file_text(s);
    out.table = *from[i];
    out.sample = std::move(s);
    result.samples.push_back(std::move(out));
  }
  return result;
}

}  // namespace statistics
