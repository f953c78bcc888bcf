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

// The table, and with --plot the picture: both or none.
void write_mda(const stats::CommandLine& cl) {
  if (cl.plot_output.empty()) {
    emit(cl.output, stats::run_mda(cl).csv);
    return;
  }
  figure::PictureFormat format =
      figure::picture_format(cl.plot_output, "pdstats");
  stats::MdaOutput mda = stats::run_mda(cl);
  std::string picture = figure::render_picture(
      mda.svg, format, stats::kMdaWidth, mda.height, kMapDpi);
  if (cl.output.empty()) {
    profiles::write_file_atomically(cl.plot_output, picture);
    emit("", mda.csv);
  } else {
    profiles::write_files_atomically({{cl.output, std::move(mda.csv)},
                                      {cl.plot_output, std::move(picture)}});
  }
}

// Every KDE and record, and the table with -o, written all or none where
// one write can hold them; beyond that in the samples' order.
void write_kde(const stats::CommandLine& cl, stats::KdeOutput out) {
  if (!cl.output.empty()) out.files.push_back({cl.output, out.table});
  const std::size_t most = profiles::kMostFilesWrittenTogether;
  for (std::size_t first = 0; first < out.files.size(); first += most) {
    std::size_t end = std::min(out.files.size(), first + most);
    profiles::write_files_atomically(
        {std::make_move_iterator(out.files.begin() +
                                 static_cast<std::ptrdiff_t>(first)),
         std::make_move_iterator(out.files.begin() +
                                 static_cast<std::ptrdiff_t>(end))});
  }
  if (cl.output.empty()) emit("", out.table);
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
      figure::PictureFormat format =
          figure::picture_format(cl.output, "pdstats");
      figure::PictureFormat shepard_format =
          cl.shepard_output.empty()
              ? figure::PictureFormat::Svg
              : figure::picture_format(cl.shepard_output, "pdstats");
      // Every file is made before any is written, and all are written or
      // none.
      stats::MapOutput map = stats::run_map(cl);
      std::vector<profiles::OutputFile> files;
      files.push_back(
          {cl.output, figure::render_picture(map.svg, format, stats::kMapWidth,
                                             stats::kMapHeight, kMapDpi)});
      if (!cl.csv_output.empty()) files.push_back({cl.csv_output, map.csv});
      if (!cl.shepard_output.empty()) {
        files.push_back({cl.shepard_output,
                         figure::render_picture(map.shepard_svg, shepard_format,
                                                stats::kMapWidth,
                                                stats::kMapHeight, kMapDpi)});
      }
      profiles::write_files_atomically(files);
      if (cl.csv_output.empty()) emit("", map.csv);
      return 0;
    }
    case stats::Verb::Mda:
      write_mda(cl);
      return 0;
    case stats::Verb::Kde:
      write_kde(cl, stats::run_kde(cl));
      return 0;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return profiles::run_tool("pdstats", [&] { return run(args); });
}
