/*
 * Turns a parsed command line into library requests for KDEs and maximum depositional ages, and
 * the results into CSV text and pictures or files returned in memory. Both verbs read the samples
 * in command-line order, check each before the next is read, and then make one library call over
 * all of them. The lists of names, paths and request samples run parallel to cl.files, so index i
 * means the same sample in each.
 */
#include "pdstats/sample_verbs.h"

#include <optional>
#include <unordered_map>
#include <utility>

#include "pdstats/csv.h"
#include "profiles/profile_file.h"
#include "samples/kde.h"
#include "samples/kde_file.h"
#include "samples/kde_grid_of.h"
#include "samples/table_import.h"
#include "statistics/mda_request.h"
#include "statistics/sample_source.h"
#include "writing/name_fold.h"

namespace pdstats {

namespace {

std::vector<std::string> texts_of(const suite::Notes& notes) {
  std::vector<std::string> texts;
  texts.reserve(notes.size());
  for (const suite::Note& note : notes) texts.push_back(note.text);
  return texts;
}

// An absent value becomes an empty cell, so it cannot be mistaken for a computed 0.
std::string optional_cell(const std::optional<double>& v) {
  return v ? pdstats::csv_number(*v) : std::string();
}

}  // namespace

std::vector<std::string> kde_paths(const pdstats::CommandLine& cl,
                                   std::vector<std::string>* notes) {
  std::vector<std::string> paths;
  if (cl.folder.empty()) {
    // The ending is added, not exchanged: data/a.txt gives data/a.txt.kde.
    for (const std::string& sample : cl.files) paths.push_back(sample + ".kde");
    return paths;
  }
  std::string folder = cl.folder;
  if (folder.back() != '/') folder += '/';
  std::unordered_map<std::string, std::size_t> taken;
  for (const std::string& sample : cl.files) {
    std::size_t slash = sample.find_last_of('/');
    std::string name =
        slash == std::string::npos ? sample : sample.substr(slash + 1);
    std::string file = name;
    auto at = taken.find(writing::folded_name(file));
    // Tries suffixes until the folded name is free, checking against suffixed names as well as
    // plain ones: d1/a, d1/a_2 and d2/a become a, a_2 and a_3, since a_2 is taken by the time the
    // third comes.
    for (int k = 2; taken.count(writing::folded_name(file)) > 0; ++k) {
      file = name + "_" + std::to_string(k);
    }
    taken.emplace(writing::folded_name(file), paths.size());
    paths.push_back(folder + file + ".kde");
    if (at != taken.end() && notes) {
      notes->push_back("the KDE of " + sample + " is written as " +
                       paths.back() + ", as " + paths[at->second] + " (of " +
                       cl.files[at->second] + ") may be the same file name");
    }
  }
  return paths;
}

KdeOutput run_kde(const pdstats::CommandLine& cl) {
  samples::KdeRequest request;
  request.grid = cl.kde_grid;
  if (!cl.kde_grid_of.empty()) {
    std::optional<std::pair<double, double>> bounds;
    // Without a range given the bounds stay empty, so the limits held in cl.kde_grid are not
    // passed off as the user's choice.
    if (cl.kde_range) bounds.emplace(cl.kde_grid.low, cl.kde_grid.high);
    request.grid = samples::grid_of_file(cl.kde_grid_of, bounds);
  }
  // A grid that cannot be is refused before any sample is read, and a
  // sample that gives no centres before the next is read.
  samples::kde_grid(request.grid);
  std::vector<std::string> names = profiles::distinct_names(cl.files);
  request.samples.resize(cl.files.size());
  for (std::size_t i = 0; i < cl.files.size(); ++i) {
    samples::NamedSample& s = request.samples[i];
    // A KDE needs no errors: values-only samples are read too.
    s.pairs = statistics::read_sample_or_fail(
        cl.files[i], samples::SampleKinds::PairsOrValues);
    s.name = names[i];
    s.label = cl.files[i];
    // Called for its check alone, the result being dropped; it takes the same log setting that the
    // request gets below, so that the check fits the later computation.
    samples::kde_centres(s.pairs, cl.kde_log, s.label);
  }
  request.options.method = cl.kde_method;
  request.options.bandwidth = cl.kde_bandwidth;
  request.options.same_bandwidth = cl.same_bandwidth;
  request.options.log = cl.kde_log;
  request.keep_rows = false;

  KdeOutput out;
  // Notes on renamed files are gathered before the library's, so they come first in out.notes.
  std::vector<std::string> paths = kde_paths(cl, &out.notes);
  for (std::size_t i = 0; i < cl.files.size(); ++i) {
    request.sample_files.push_back(
        samples::sample_place(cl.files[i], paths[i]));
  }
  samples::KdeResult result = samples::kde(request);
  for (const std::string& note : texts_of(result.notes))
    out.notes.push_back(note);

  out.table = csv_row({"sample", "kde", "grains", "outside", "method", "scale",
                       "bandwidth", "root", "least_width", "greatest_width"});
  for (std::size_t i = 0; i < result.kdes.size(); ++i) {
    const samples::KdeBandwidthRow& row = result.bandwidths[i];
    // Three states: an empty cell where the row has no root value, otherwise yes or no.
    std::string root;
    if (row.root) root = *row.root ? "yes" : "no";
    out.table += csv_row(
        {csv_text(row.sample), csv_text(paths[i]), std::to_string(row.grains),
         std::to_string(row.outside), samples::kde_method_name(row.method),
         row.log ? "log" : "linear", samples::float_text(row.bandwidth), root,
         samples::float_text(row.least_width),
         samples::float_text(row.greatest_width)});
    // Moves the text and record out of the result, so kdes[i] must not be read after this; each
    // sample adds its KDE first and the record second.
    out.files.push_back({paths[i], std::move(result.kdes[i].text)});
    out.files.push_back({profiles::kde_record_path(paths[i]),
                         std::move(result.kdes[i].record)});
  }
  return out;
}

MdaOutput run_mda(const pdstats::CommandLine& cl) {
  // Read one after the other (the reader is the tool's own, one file at a
  // time), each checked before the next is read, then computed together.
  statistics::MdaRequest request;
  std::vector<std::string> names = profiles::distinct_names(cl.files);
  request.samples.resize(cl.files.size());
  for (std::size_t i = 0; i < cl.files.size(); ++i) {
    samples::NamedSample& s = request.samples[i];
    s.pairs = statistics::read_sample_or_fail(
        cl.files[i], samples::SampleKinds::PairsOrValues,
        samples::GrainNames::Kept);
    s.name = names[i];
    s.label = cl.files[i];
    // Called for its check; nothing returned is kept, and mda gets the sample itself through the
    // request.
    statistics::mda_sample_of(s);
  }
  request.options.methods = cl.methods;
  request.options.seed = cl.seed;
  request.options.picture = !cl.plot_output.empty();
  request.options.picture_text.title = cl.picture_title;
  if (cl.picture_ylabel)
    request.options.picture_text.ylabel = *cl.picture_ylabel;
  statistics::MdaReport report = statistics::mda(request);

  MdaOutput out;
  out.csv = csv_row({"sample", "method", "age", "se", "lo", "hi", "mswd", "n",
                     "lines", "grains"});
  for (const statistics::MdaRow& r : report.rows) {
    std::vector<std::string> row{csv_text(r.sample),
                                 statistics::mda_method_name(r.method)};
    if (r.found) {
      row.insert(
          row.end(),
          {csv_number(r.age), optional_cell(r.se), optional_cell(r.lo),
           optional_cell(r.hi), optional_cell(r.mswd),
           std::to_string(r.lines.size()), statistics::mda_lines_text(r.lines),
           csv_text(statistics::mda_grains_text(r.grains))});
    } else {
      // A method that found no age keeps its sample and method and gets eight empty cells: 2 + 8
      // makes the ten columns of the header, as the eight values of the other branch do. A new
      // column must change the header, the inserted list and this number.
      row.resize(10);
    }
    out.csv += csv_row(row);
  }
  out.svg = std::move(report.svg);
  out.height = report.height;
  out.notes = texts_of(report.notes);
  return out;
}

}  // namespace pdstats
