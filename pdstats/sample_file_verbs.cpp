// check, import and pool from the command line: the files it names read by
// the library's readers, the typed results written as the command's text.
#include "pdstats/sample_file_verbs.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "pdstats/csv.h"
#include "profiles/profile_file.h"
#include "samples/table_import.h"
#include "statistics/import.h"
#include "statistics/pool.h"
#include "statistics/sample_check.h"
#include "statistics/sample_source.h"
#include "suite/error.h"
#include "writing/output_guard.h"

namespace pdstats {

namespace {

using suite::Error;

// A share as a percentage, to `digits` significant digits.
std::string percent(double share, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*g%%", digits, share * 100);
  return buffer;
}

// A probability to six decimals; one too small for them in two
// significant digits and its power of ten, and one too small for a double
// as such.
std::string probability(double p) {
  if (p == 1) return "1";
  if (p < 1e-300) return "below 1e-300";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, p < 5e-7 ? "%.1e" : "%.6f", p);
  return buffer;
}

// The sample size line: what the grains miss, as a geologist asks it.
std::string sample_size_text(const std::string& file,
                             const statistics::SampleSize& s) {
  bool one = s.grains == 1;
  std::string f = percent(s.fraction, 6);
  std::string c = percent(s.confidence, 6);
  return file + ": " + std::to_string(s.grains) +
         (one ? " grain misses" : " grains miss") + " a given population of " +
         f + " with probability " + probability(s.miss_one) +
         ", and some population of " + f + " or more with probability " +
         (s.miss_some < 1e-300 ? "" : "up to ") + probability(s.miss_some) +
         "; at " + c + " confidence " + (one ? "it misses" : "they miss") +
         " no population larger than " + percent(s.largest_missed, 4) + "; " +
         std::to_string(s.grains_needed) +
         (s.grains_needed == 1 ? " grain is" : " grains are") +
         " needed to be " + c + " sure of finding every population of " + f +
         " or more\n";
}

// The lines check prints of one sample: what it is, its pairs and ranges,
// each finding, what its size can miss, and what import makes of it.
std::string check_text(const statistics::SampleCheck& c) {
  const std::string& file = c.label;
  if (!c.made_as.empty()) {
    return file + ": " + c.made_as + ", made from the sample " + c.made_from +
           ", not a sample: check " + c.made_from + "\n";
  }
  std::string out;
  if (c.unreadable) {
    out = file + ": cannot be read: " + *c.unreadable + "\n";
  } else {
    out = file + ": " + std::to_string(c.pairs) +
          (c.pairs == 1 ? " pair" : " pairs");
    if (c.stopped) out += " before reading stops";
    if (c.named > 0) out += " (" + std::to_string(c.named) + " named)";
    if (c.pairs > 0) {
      using statistics::float_shown;
      out += "; values " + float_shown(c.value_min) + " to " +
             float_shown(c.value_max) + "; errors " + float_shown(c.error_min) +
             " to " + float_shown(c.error_max);
    }
    out += '\n';
  }
  for (const statistics::CheckFinding& f : c.findings) {
    out += file;
    if (f.line > 0) {
      out += ':';
      out += std::to_string(f.line);
    }
    out += ": ";
    out += f.text;
    if (f.more > 0) {
      out += " (so do " + std::to_string(f.more) + " more line" +
             (f.more > 1 ? "s" : "") + ", the last at line " +
             std::to_string(f.last_line) + ")";
    }
    out += "\n";
  }
  if (c.sample_size) out += sample_size_text(file, *c.sample_size);
  if (const auto& hint = c.import) {
    std::size_t n = hint->samples, pairs = hint->pairs;
    out += file + ": a table pdstats import reads (" + hint->layout + ", " +
           std::to_string(n) + (n == 1 ? " sample, " : " samples, ") +
           std::to_string(pairs) + (pairs == 1 ? " pair" : " pairs") +
           (hint->halved ? "; its errors are 2 sigma and import halves them"
                         : "") +
           "): run pdstats import " + file + "\n";
  }
  return out;
}

// The head of the table of what import wrote. Best ages add how each was
// chosen: grains by the age taken, grains left out as discordant and as
// reverse discordant.
std::string import_head(bool best_ages) {
  std::vector<std::string> head{"sample",    "file",      "pairs",
                                "left_out",  "value_min", "value_max",
                                "error_min", "error_max"};
  if (best_ages) {
    head.insert(head.end(),
                {"best_68", "best_76", "discordant", "reverse_discordant"});
  }
  return csv_row(head);
}

std::string float_cell(const std::optional<float>& v) {
  return v ? samples::float_text(*v) : "";
}

// The row of a sample written to `path`; values alone have no error range.
std::string import_row(const statistics::ImportRow& r,
                       const std::string& path) {
  std::vector<std::string> row{csv_text(r.sample),
                               csv_text(path),
                               std::to_string(r.pairs),
                               std::to_string(r.left_out),
                               samples::float_text(r.value_min),
                               samples::float_text(r.value_max),
                               float_cell(r.error_min),
                               float_cell(r.error_max)};
  if (r.best) {
    for (std::size_t n : {r.best->from68, r.best->from76, r.best->discordant,
                          r.best->reverse}) {
      row.push_back(std::to_string(n));
    }
  }
  return csv_row(row);
}

bool lexists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace

CheckReport run_check(const pdstats::CommandLine& cl) {
  statistics::CheckRequest request;
  for (const std::string& file : cl.files)
    request.samples.push_back({file, {}});
  if (cl.no_sample_size) {
    request.sample_size.reset();
  } else {
    request.sample_size = cl.sample_size;
  }
  statistics::CheckResult result = statistics::check_samples(request);
  CheckReport report{"", result.clean()};
  for (const statistics::SampleCheck& c : result.samples) {
    report.text += check_text(c);
  }
  return report;
}

ImportReport run_import(const pdstats::CommandLine& cl) {
  // Step 1: every table read and cut into samples, before anything is
  // written.
  statistics::ImportRequest request;
  for (const std::string& table : cl.files)
    request.tables.push_back({table, {}});
  request.options = cl.table;
  statistics::ImportResult result = statistics::import_tables(request);

  // Step 2: a file a sample in -d's folder, none over an existing file
  // unless asked, never over a table read.
  std::string folder = cl.folder == "." ? "" : cl.folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  writing::OutputGuard guard;
  for (const std::string& table : cl.files) guard.add_input(table);
  std::vector<std::string> paths;
  for (const statistics::ImportedSample& s : result.samples) {
    std::string path = folder + s.file_name;
    if (!cl.force && lexists(path)) {
      throw Error("will not write over " + path +
                  ", which exists: give --force to replace it, or -d DIR");
    }
    guard.check_output(path, "sample file", "-d");
    paths.push_back(std::move(path));
  }
  if (!cl.output.empty()) guard.check_output(cl.output, "table", "-o");

  // Step 3: the files, written by the command as one set with the table,
  // and the table of what was written.
  ImportReport report;
  for (suite::Note& note : result.notes)
    report.notes.push_back(std::move(note.text));
  report.table = import_head(result.best_ages);
  for (std::size_t i = 0; i < result.samples.size(); ++i) {
    writing::OutputFile file{paths[i], std::move(result.samples[i].file_text)};
    file.replace = cl.force;
    report.files.push_back(std::move(file));
    report.table += import_row(result.rows[i], paths[i]);
  }
  return report;
}

PoolReport run_pool(const pdstats::CommandLine& cl) {
  // Step 1: the group's file may be written, before any sample is read.
  if (!cl.force && exists(cl.output)) {
    throw Error("will not write over " + cl.output +
                ", which exists: give --force to replace it");
  }
  std::set<std::string> given;
  for (const std::string& file : cl.files) {
    if (!given.insert(file).second) {
      throw Error(file + " is given twice: its grains would be pooled twice");
    }
  }

  // Step 2: every sample, named as its file without its folder.
  std::vector<std::string> names = profiles::distinct_names(cl.files);
  statistics::PoolRequest request;
  request.name = cl.output;
  for (std::size_t f = 0; f < cl.files.size(); ++f) {
    request.samples.push_back({names[f], cl.files[f],
                               statistics::read_sample_or_fail(
                                   cl.files[f], samples::SampleKinds::Pairs,
                                   samples::GrainNames::Kept)});
  }
  statistics::PoolResult pooled = statistics::pool_samples(request);

  PoolReport report;
  report.table = csv_row({"sample", "file", "pairs", "named"});
  for (const statistics::PoolRow& row : pooled.rows) {
    report.table +=
        csv_row({csv_text(row.sample), csv_text(row.label),
                 std::to_string(row.pairs), std::to_string(row.named)});
  }
  report.file = {cl.output, std::move(pooled.file_text)};
  // A file made while the samples are read is not replaced either.
  report.file.replace = cl.force;
  return report;
}

}  // namespace pdstats
