#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "figure/picture_render.h"
#include "profiles/atomic_file.h"
#include "profiles/error.h"
#include "profiles/output_guard.h"
#include "profiles/profile_file.h"
#include "profiles/tool_run.h"
#include "statistics/command_line.h"
#include "statistics/map_svg.h"
#include "statistics/mda_svg.h"
#include "statistics/verbs.h"

namespace {

// A PNG map or MDA picture has pdplot's default resolution.
constexpr int kMapDpi = 150;

// A table to standard output, or whole to a file.
void emit(const std::string& path, const std::string& text) {
  if (path.empty()) {
    profiles::write_standard_output(text);
    return;
  }
  profiles::write_file_atomically(path, text);
}

// Every output checked against what the run reads and against each other,
// before anything is read or written.
void guard_outputs(const stats::CommandLine& cl) {
  profiles::OutputGuard guard;
  bool samples = cl.verb == stats::Verb::Check ||
                 cl.verb == stats::Verb::Import ||
                 cl.verb == stats::Verb::Mda || cl.verb == stats::Verb::Kde;
  for (const std::string& file : cl.files) {
    if (samples) {
      guard.add_input(file);
    } else {
      guard.add_profile(file);
    }
  }
  if (!cl.kde_grid_of.empty()) guard.add_profile(cl.kde_grid_of);
  for (const std::string& file : cl.samples) {
    if (!file.empty()) guard.add_input(file);
  }
  bool map = cl.verb == stats::Verb::Map;
  // A picture's ending is checked before any work, as its file is.
  for (const std::string* picture :
       {map ? &cl.output : nullptr, &cl.shepard_output, &cl.plot_output}) {
    if (picture && !picture->empty())
      figure::picture_format(*picture, "pdstats");
  }
  if (!cl.output.empty()) {
    guard.check_output(cl.output, map ? "map" : "table", "-o");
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
  if (cl.verb == stats::Verb::Kde) {
    for (const std::string& file : cl.files) {
      std::string kde = stats::kde_path(cl, file);
      guard.check_output(kde, "KDE of " + file, "-d",
                         profiles::OutputKind::Kde);
      guard.check_output(profiles::kde_record_path(kde), "record of " + kde,
                         "-d", profiles::OutputKind::Kde);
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
// file when one is given, and all are written or none (beyond the most one
// write holds, in groups of that many, in order); else the table goes to
// standard output once they are written.
void write_all(std::vector<profiles::OutputFile> files,
               const std::string& table_path, std::string table) {
  std::string to_standard_output;
  if (table_path.empty()) {
    to_standard_output = std::move(table);
  } else {
    files.push_back({table_path, std::move(table)});
  }
  const std::size_t most = profiles::kMostFilesWrittenTogether;
  for (std::size_t first = 0; first < files.size(); first += most) {
    std::size_t end = std::min(files.size(), first + most);
    profiles::write_files_atomically(
        {std::make_move_iterator(files.begin() +
                                 static_cast<std::ptrdiff_t>(first)),
         std::make_move_iterator(files.begin() +
                                 static_cast<std::ptrdiff_t>(end))});
  }
  if (table_path.empty()) emit("", to_standard_output);
}

int run(const std::vector<std::string>& args) {
  stats::CommandLine cl = stats::parse_command_line(args);
  if (cl.help) {
    profiles::write_standard_output(stats::kUsage);
    return 0;
  }
  guard_outputs(cl);
  switch (cl.verb) {
    case stats::Verb::Check: {
      stats::CheckReport report = stats::run_check(cl);
      emit(cl.output, report.text);
      return report.clean ? 0 : 1;
    }
    case stats::Verb::Compare:
      emit(cl.output, stats::run_compare(cl));
      return 0;
    case stats::Verb::Peaks:
      emit(cl.output, stats::run_peaks(cl));
      return 0;
    case stats::Verb::Import: {
      stats::ImportReport report = stats::run_import(cl);
      for (const std::string& note : report.notes) {
        std::fprintf(stderr, "%s\n", profiles::one_line(note).c_str());
      }
      emit(cl.output, report.table);
      return 0;
    }
    case stats::Verb::Map: {
      // Every file is made before any is written.
      stats::MapOutput map = stats::run_map(cl);
      std::vector<profiles::OutputFile> files{
          {cl.output, picture_for(cl.output, map.svg, stats::kMapWidth,
                                  stats::kMapHeight)}};
      if (!cl.shepard_output.empty()) {
        files.push_back({cl.shepard_output,
                         picture_for(cl.shepard_output, map.shepard_svg,
                                     stats::kMapWidth, stats::kMapHeight)});
      }
      write_all(std::move(files), cl.csv_output, std::move(map.csv));
      return 0;
    }
    case stats::Verb::Mda: {
      stats::MdaOutput mda = stats::run_mda(cl);
      for (const std::string& note : mda.notes) {
        std::fprintf(stderr, "%s\n", profiles::one_line(note).c_str());
      }
      std::vector<profiles::OutputFile> files;
      if (!cl.plot_output.empty()) {
        files.push_back(
            {cl.plot_output, picture_for(cl.plot_output, mda.svg,
                                         stats::kMdaWidth, mda.height)});
      }
      write_all(std::move(files), cl.output, std::move(mda.csv));
      return 0;
    }
    case stats::Verb::Kde: {
      stats::KdeOutput kde = stats::run_kde(cl);
      write_all(std::move(kde.files), cl.output, std::move(kde.table));
      return 0;
    }
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return profiles::run_tool("pdstats", [&] { return run(args); });
}
