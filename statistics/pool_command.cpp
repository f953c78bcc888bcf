// pdstats pool: the grains of several samples as one sample, as a study
// treats a group of samples, each grain still named after where it came
// from.
#include <filesystem>
#include <set>
#include <system_error>

#include "profiles/profile_file.h"
#include "samples/table_import.h"
#include "statistics/csv.h"
#include "statistics/sample_source.h"
#include "statistics/verbs.h"
#include "suite/error.h"

namespace statistics {

namespace {

using suite::Error;

// Between a sample's name and its grain's in the pooled sample.
constexpr char kPrefixEnd = ':';

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace

PoolOutput run_pool(const CommandLine& cl) {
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

  // Step 2: every sample, in the order given, its grains in file order,
  // each named SAMPLE:NAME, or SAMPLE:LINE where it has no name.
  std::vector<std::string> names = profiles::distinct_names(cl.files);
  samples::TableSample group;
  group.name = cl.output;
  PoolOutput out;
  out.table = csv_row({"sample", "file", "pairs", "named"});
  for (std::size_t f = 0; f < cl.files.size(); ++f) {
    samples::SamplePairs pairs = read_sample_or_fail(
        cl.files[f], samples::SampleKinds::Pairs, samples::GrainNames::Kept);
    std::size_t named = 0;
    for (std::size_t i = 0; i < pairs.value.size(); ++i) {
      group.value.push_back(pairs.value[i]);
      group.error.push_back(pairs.error[i]);
      std::string_view label = pairs.label_of(i);
      named += label.empty() ? 0 : 1;
      group.add_grain(
          names[f] + kPrefixEnd +
          (label.empty() ? std::to_string(pairs.line[i]) : std::string(label)));
    }
    out.table +=
        csv_row({csv_text(names[f]), csv_text(cl.files[f]),
                 std::to_string(pairs.value.size()), std::to_string(named)});
  }
  if (group.value.empty()) throw Error("the samples hold no pairs to pool");
  out.file = {cl.output, samples::sample_file_text(group)};
  // A file made while the samples are read is not replaced either.
  out.file.replace = cl.force;
  return out;
}

}  // namespace statistics
