// import: the samples of CSV tables written as sample files, one a sample,
// with a table of what was written.
#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>

#include "samples/table_import.h"
#include "statistics/csv.h"
#include "statistics/verbs.h"
#include "suite/error.h"
#include "writing/atomic_file.h"
#include "writing/name_fold.h"
#include "writing/output_guard.h"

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

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The head of the table of what was written. Best ages add how each was
// chosen: grains by the age taken, grains left out as discordant and as
// reverse discordant.
std::string table_head(bool best_ages) {
  std::vector<std::string> head{"sample",    "file",      "pairs",
                                "left_out",  "value_min", "value_max",
                                "error_min", "error_max"};
  if (best_ages) {
    head.insert(head.end(),
                {"best_68", "best_76", "discordant", "reverse_discordant"});
  }
  return csv_row(head);
}

// The row of a sample written to `file`; values alone have no error range.
std::string table_row(const samples::TableSample& s, const std::string& file,
                      bool best_ages) {
  auto [vlo, vhi] = std::minmax_element(s.value.begin(), s.value.end());
  auto [elo, ehi] = std::minmax_element(s.error.begin(), s.error.end());
  bool none = s.value.empty();
  bool errors = !none && !s.error.empty();
  std::vector<std::string> row{csv_text(s.name),
                               csv_text(file),
                               std::to_string(s.value.size()),
                               std::to_string(s.left_out),
                               none ? "" : samples::float_text(*vlo),
                               none ? "" : samples::float_text(*vhi),
                               errors ? samples::float_text(*elo) : "",
                               errors ? samples::float_text(*ehi) : ""};
  if (best_ages) {
    for (std::size_t n :
         {s.best.from68, s.best.from76, s.best.discordant, s.best.reverse}) {
      row.push_back(std::to_string(n));
    }
  }
  return csv_row(row);
}

}  // namespace

ImportReport run_import(const CommandLine& cl) {
  // Step 1: every table read and cut into samples before anything is
  // written.
  // A sample left without a grain is told, and no empty file is made.
  std::vector<samples::TableSample> all;
  ImportReport report;
  bool best_ages = false;
  for (const std::string& table : cl.files) {
    samples::TableRead read = samples::read_table_file(table, cl.table);
    report.notes.insert(report.notes.end(), read.notes.begin(),
                        read.notes.end());
    best_ages = best_ages || read.best_ages;
    for (auto& s : read.samples) {
      if (s.value.empty()) {
        report.notes.push_back(table + ": sample \"" + s.name +
                               "\" has no grain left: no file written");
        continue;
      }
      all.push_back(std::move(s));
    }
  }
  if (all.empty()) throw Error("no sample found in the tables");

  // Step 2: a file a sample, names made unique as a file system that does
  // not tell case or Unicode forms apart compares them, none over an
  // existing file unless asked, never over a table read.
  std::string folder = cl.folder == "." ? "" : cl.folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  writing::OutputGuard guard;
  for (const std::string& table : cl.files) guard.add_input(table);
  std::unordered_map<std::string, std::string> taken;  // folded, as written
  std::vector<std::string> files;
  for (const samples::TableSample& s : all) {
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
      report.notes.push_back(note);
    }
    std::string path = folder + name;
    if (!cl.force && exists(path)) {
      throw Error("will not write over " + path +
                  ", which exists: give --force to replace it, or -d DIR");
    }
    guard.check_output(path, "sample file", "-d");
    files.push_back(path);
  }
  if (!cl.output.empty()) guard.check_output(cl.output, "table", "-o");

  // Step 3: the files, written by the command as one set with the table,
  // and the table of what was written.
  report.table = table_head(best_ages);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const samples::TableSample& s = all[i];
    writing::OutputFile file{files[i], samples::sample_file_text(s)};
    file.replace = cl.force;
    report.files.push_back(std::move(file));
    report.table += table_row(s, files[i], best_ages);
  }
  return report;
}

}  // namespace statistics
