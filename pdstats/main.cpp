#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "figure/picture_render.h"
#include "pdstats/command_line.h"
#include "pdstats/endmembers_verb.h"
#include "pdstats/profile_verbs.h"
#include "pdstats/sample_file_verbs.h"
#include "pdstats/sample_verbs.h"
#include "pdstats/unmix_verb.h"
#include "profiles/profile_file.h"
#include "statistics/map_svg.h"
#include "statistics/mda_svg.h"
#include "suite/error.h"
#include "writing/atomic_file.h"
#include "writing/output_guard.h"
#include "writing/tool_run.h"

namespace {

// A PNG map or MDA picture has pdplot's default resolution.
constexpr int kMapDpi = 150;

// A table to standard output, or whole to a file.
void emit(const std::string& path, const std::string& text) {
  if (path.empty()) {
    writing::write_standard_output(text);
    return;
  }
  writing::write_tool_files({{path, text}});
}

// Every output checked against what the run reads and against each other,
// before anything is read or written.
void guard_outputs(const pdstats::CommandLine& cl) {
  writing::OutputGuard guard;
  bool samples =
      cl.verb == pdstats::Verb::Check || cl.verb == pdstats::Verb::Import ||
      cl.verb == pdstats::Verb::Mda || cl.verb == pdstats::Verb::Kde ||
      cl.verb == pdstats::Verb::Pool;
  for (const std::string& file : cl.files) {
    if (samples) {
      guard.add_input(file);
    } else {
      guard.add_profile(file);
    }
  }
  if (!cl.kde_grid_of.empty()) guard.add_profile(cl.kde_grid_of);
  if (cl.verb == pdstats::Verb::Unmix) pdstats::guard_unmix_files(cl, guard);
  if (cl.verb == pdstats::Verb::Endmembers)
    pdstats::guard_endmembers_files(cl, guard);
  for (const std::string& file : cl.samples) {
    if (!file.empty()) guard.add_input(file);
  }
  bool map = cl.verb == pdstats::Verb::Map;
  // A picture's ending is checked before any work, as its file is.
  for (const std::string* picture :
       {map ? &cl.output : nullptr, &cl.shepard_output, &cl.plot_output}) {
    if (picture && !picture->empty())
      figure::picture_format(*picture, "pdstats");
  }
  if (!cl.output.empty()) {
    const char* noun = map                              ? "map"
                       : cl.verb == pdstats::Verb::Pool ? "pooled sample"
                                                        : "table";
    guard.check_output(cl.output, noun, "-o");
  }
  // The pictures before the coordinates: a clash is told as "the Shepard
  // plot goes there".
  if (!cl.shepard_output.empty()) {
    guard.check_output(cl.shepard_output, "Shepard plot", "--shepard");
  }
  if (!cl.csv_output.empty()) {
    guard.check_output(cl.csv_output, "coordinates", "--csv");
  }
  if (!cl.plot_output.empty()) {
    guard.check_output(cl.plot_output, "plot", "--plot");
  }
  if (cl.verb == pdstats::Verb::Kde) {
    std::vector<std::string> kdes = pdstats::kde_paths(cl);
    for (std::size_t i = 0; i < kdes.size(); ++i) {
      const std::string& kde = kdes[i];
      guard.check_output(kde, "KDE of " + cl.files[i], "-d",
                         writing::OutputKind::Kde);
      guard.check_output(profiles::kde_record_path(kde), "record of " + kde,
                         "-d", writing::OutputKind::Kde);
    }
  }
}

// An SVG document as the picture its file's ending asks for.
std::string picture_for(const std::string& path, const std::string& svg,
                        int width, int height) {
  return figure::render_picture(svg, figure::picture_format(path, "pdstats"),
                                width, height, kMapDpi);
}

// The files of a run and its table: the table goes among them into its
// file when one is given, and all are written or none; else the table goes
// to standard output once they are written.
void write_all(std::vector<writing::OutputFile> files,
               const std::string& table_path, std::string table,
               const writing::WriteOptions& options = {}) {
  std::string to_standard_output;
  if (table_path.empty()) {
    to_standard_output = std::move(table);
  } else {
    files.push_back({table_path, std::move(table)});
  }
  writing::write_tool_files(files, options);
  if (table_path.empty()) emit("", to_standard_output);
}

// The folder of -d, made with its parents where it is not there yet.
// Import's many small files are whole or absent after any failure of the
// run, and are not each flushed to disk (not durable over a power cut).
writing::WriteOptions into_folder(const pdstats::CommandLine& cl) {
  writing::WriteOptions options;
  options.flush_to_disk = cl.verb != pdstats::Verb::Import;
  if (!cl.folder.empty() && cl.folder != ".") options.make_folder = cl.folder;
  return options;
}

void print_notes(const std::vector<std::string>& notes) {
  for (const std::string& note : notes) {
    std::fprintf(stderr, "%s\n", writing::one_line(note).c_str());
  }
}

int run(const std::vector<std::string>& args) {
  pdstats::CommandLine cl = pdstats::parse_command_line(args);
  if (cl.help) {
    writing::write_standard_output(pdstats::kUsage);
    return 0;
  }
  if (cl.version) {
    writing::write_standard_output(pdstats::kVersion);
    return 0;
  }
  guard_outputs(cl);
  switch (cl.verb) {
    case pdstats::Verb::Check: {
      // The unfinished writes that runs ended early left beside the
      // samples checked are undone before they are read.
      writing::recover_unfinished_writes_beside(
          cl.files, [](const std::string& text) {
            std::fprintf(stderr, "pdstats: %s\n",
                         writing::one_line(text).c_str());
          });
      pdstats::CheckReport report = pdstats::run_check(cl);
      emit(cl.output, report.text);
      return report.clean ? 0 : 1;
    }
    case pdstats::Verb::Compare:
      emit(cl.output, pdstats::run_compare(cl));
      return 0;
    case pdstats::Verb::Peaks:
      emit(cl.output, pdstats::run_peaks(cl));
      return 0;
    case pdstats::Verb::Import: {
      pdstats::ImportReport report = pdstats::run_import(cl);
      print_notes(report.notes);
      write_all(std::move(report.files), cl.output, std::move(report.table),
                into_folder(cl));
      return 0;
    }
    case pdstats::Verb::Map: {
      // Every file is made before any is written.
      pdstats::MapOutput map = pdstats::run_map(cl);
      std::vector<writing::OutputFile> files{
          {cl.output, picture_for(cl.output, map.svg, statistics::kMapWidth,
                                  statistics::kMapHeight)}};
      if (!cl.shepard_output.empty()) {
        files.push_back(
            {cl.shepard_output,
             picture_for(cl.shepard_output, map.shepard_svg,
                         statistics::kMapWidth, statistics::kMapHeight)});
      }
      write_all(std::move(files), cl.csv_output, std::move(map.csv));
      return 0;
    }
    case pdstats::Verb::Mda: {
      pdstats::MdaOutput mda = pdstats::run_mda(cl);
      print_notes(mda.notes);
      std::vector<writing::OutputFile> files;
      if (!cl.plot_output.empty()) {
        files.push_back(
            {cl.plot_output, picture_for(cl.plot_output, mda.svg,
                                         statistics::kMdaWidth, mda.height)});
      }
      write_all(std::move(files), cl.output, std::move(mda.csv));
      return 0;
    }
    case pdstats::Verb::Kde: {
      pdstats::KdeOutput kde = pdstats::run_kde(cl);
      print_notes(kde.notes);
      write_all(std::move(kde.files), cl.output, std::move(kde.table),
                into_folder(cl));
      return 0;
    }
    case pdstats::Verb::Pool: {
      pdstats::PoolReport pool = pdstats::run_pool(cl);
      write_all({std::move(pool.file)}, "", std::move(pool.table));
      return 0;
    }
    case pdstats::Verb::Unmix: {
      pdstats::UnmixOutput unmix = pdstats::run_unmix(cl);
      for (const suite::Note& note : unmix.notes) print_notes({note.text});
      writing::WriteOptions options;
      options.make_folder = cl.models_folder;
      write_all(std::move(unmix.files), cl.output, std::move(unmix.table),
                options);
      return 0;
    }
    case pdstats::Verb::Endmembers: {
      pdstats::EndmembersOutput out = pdstats::run_endmembers(cl);
      for (const suite::Note& note : out.notes) print_notes({note.text});
      writing::WriteOptions options;
      options.make_folder = cl.models_folder;
      write_all(std::move(out.files), cl.output, std::move(out.table), options);
      return 0;
    }
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return writing::run_tool("pdstats", [&] { return run(args); });
}
