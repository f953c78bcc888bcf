/*
 * Finds the grid on which a new KDE shares the x column of an existing profile or KDE.
 * grid_of_file returns a KDE's recorded grid directly and passes any other file through
 * read_named_profile to grid_of, which accepts a range only when its walk writes the same x texts.
 * Failures are thrown as suite::Error, and those raised through no_walk also advise giving a
 * range.
 */
#include "samples/kde_grid_of.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "engine/profile_engine.h"
#include "profiles/profile_file.h"
#include "profiles/x_column.h"
#include "samples/profile_grid.h"
#include "suite/error.h"

namespace samples {

namespace {

// The rows' x texts.
std::vector<std::string_view> x_texts(const NamedProfile& profile) {
  std::vector<std::string_view> texts;
  for (const profiles::RowTexts& row : profiles::row_texts(profile.row_texts))
    texts.push_back(row.x);
  return texts;
}

[[noreturn]] void no_walk(const std::string& label, const std::string& why) {
  throw suite::Error("cannot take the grid of " + label + ": " + why +
                     "; give --range LOW:HIGH with --points or --step");
}

}  // namespace

KdeGrid grid_of(const NamedProfile& profile,
                std::optional<std::pair<double, double>> bounds) {
  const std::string& label = profile.label;
  std::vector<std::string_view> texts = x_texts(profile);
  if (texts.size() < 2) no_walk(label, "it has fewer than two rows");
  KdeGrid grid;
  grid.kind = KdeGrid::Kind::Walk;
  if (bounds) {
    // The walk runs in floats, so the bounds are narrowed first; the check, the message and the
    // returned grid then share the same values.
    ProfileRange range{static_cast<float>(bounds->first),
                       static_cast<float>(bounds->second)};
    if (!range_writes(range, texts)) {
      throw suite::Error("cannot take the grid of " + label +
                         ": pdprofile's walk over " + written_x(range.xmin) +
                         ":" + written_x(range.xmax) +
                         " gives another x column");
    }
    grid.low = range.xmin;
    grid.high = range.xmax;
    return grid;
  }
  // The search finds nothing for such a first x either; testing it here lets the message show the
  // text. For example, 21.0 reads as 21, which is written 21.0000, so it is refused.
  std::string first(texts.front());
  if (written_x(std::strtof(first.c_str(), nullptr)) != first) {
    no_walk(label,
            "its first x " + first + " is not as pdprofile writes a number");
  }
  std::optional<ProfileRange> chosen = range_of_profile(
      texts, profile.profile.density, profile.profile.cumulative);
  if (!chosen) no_walk(label, "no walk of pdprofile's gives its x column");
  grid.low = chosen->xmin;
  grid.high = chosen->xmax;
  return grid;
}

KdeGrid grid_of_file(const std::string& path,
                     std::optional<std::pair<double, double>> bounds) {
  if (profiles::profile_kind(path) == profiles::ProfileKind::Kde) {
    if (bounds) {
      throw suite::Error("--grid-of " + path +
                         " takes the KDE's own grid: give no --range");
    }
    // Rethrown through no_walk so that the reader's reason also carries the advice on giving a
    // range.
    try {
      return read_kde_settings(path).grid;
    } catch (const suite::Error& e) {
      no_walk(path, e.what());
    }
  }
  return grid_of(read_named_profile(path, path), bounds);
}

}  // namespace samples
