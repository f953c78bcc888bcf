#include "statistics/profile_set.h"

#include <cmath>
#include <numeric>
#include <optional>

#include "profiles/peaks.h"
#include "profiles/x_column.h"
#include "samples/profile_grid.h"
#include "statistics/parallel.h"
#include "suite/error.h"

namespace statistics {

namespace {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out.append(text);
  out += '"';
  return out;
}

std::string row_text(std::string_view text, std::size_t row) {
  std::optional<std::string_view> x = profiles::x_text_at(text, row);
  return x ? quoted(*x) : "no such row";
}

void refuse_bad_densities(const profiles::Profile& p) {
  if (p.x.size() < 2) {
    throw suite::Error(p.name + " has fewer than two rows: not a profile grid");
  }
  for (std::size_t i = 0; i < p.density.size(); ++i) {
    if (!std::isfinite(p.density[i])) {
      throw suite::Error(
          p.name + ":" + std::to_string(i + 1) +
          ": the density is NaN or infinite (its sample has an error of 0, "
          "NaN or infinite values, or no pairs); check the sample with "
          "pdstats check");
    }
  }
}

// A profile and a KDE widen the grains by different widths: their metrics
// would measure the method as much as the samples.
void refuse_mixed_kinds(const std::vector<std::string>& paths) {
  const std::string* prob = nullptr;
  const std::string* kde = nullptr;
  for (const std::string& path : paths) {
    profiles::ProfileKind kind = profiles::profile_kind(path);
    if (kind == profiles::ProfileKind::Prob && !prob) prob = &path;
    if (kind == profiles::ProfileKind::Kde && !kde) kde = &path;
  }
  if (prob && kde) {
    throw suite::Error("will not compare the profile " + *prob +
                       " with the kernel density estimate " + *kde +
                       ": compare profiles with profiles and KDEs with KDEs");
  }
}

}  // namespace

std::vector<double> row_widths_of(std::string_view text,
                                  const profiles::Profile& profile) {
  std::vector<std::string_view> x;
  for (const profiles::RowTexts& row : profiles::row_texts(text))
    x.push_back(row.x);
  std::vector<samples::ProfileRange> range = samples::ranges_writing(x);
  if (!range.empty()) return samples::row_widths(range.front());
  return std::vector<double>(profile.x.size(), profiles::grid_step(profile));
}

ProfileSet load_profile_set(const std::vector<std::string>& paths) {
  refuse_mixed_kinds(paths);
  ProfileSet set;
  set.paths = paths;
  set.profiles.resize(paths.size());
  // The first file, then every other one on every core, each set against
  // the first's x column; the failure reported is the first in the files'
  // order, as one file after another would meet it.
  std::string first_text;
  auto load = [&](std::size_t k) {
    const std::string& path = paths[k];
    // Grids are told apart by their x columns as written.
    std::string text;
    profiles::Profile profile = profiles::read_profile(path, &text);
    refuse_bad_densities(profile);
    if (k == 0) {
      first_text = std::move(text);
    } else if (std::size_t row =
                   profiles::first_differing_x_row(first_text, text)) {
      throw suite::Error(
          paths.front() + " and " + path + " lie on different grids: row " +
          std::to_string(row) + " has x " + row_text(first_text, row) +
          " and " + row_text(text, row) +
          "; profile both samples over the same range (the same xmin and "
          "xmax)");
    }
    set.profiles[k] = std::move(profile);
  };
  if (!paths.empty()) load(0);
  parallel_for(paths.size() > 0 ? paths.size() - 1 : 0,
               [&](std::size_t k) { load(k + 1); });
  set.names = profiles::distinct_names(set.paths);
  if (set.profiles.empty()) return set;
  set.row_width = row_widths_of(first_text, set.profiles.front());
  for (const profiles::Profile& p : set.profiles) {
    std::vector<double> mass = profiles::row_masses(p, set.row_width);
    set.window_mass.push_back(std::accumulate(mass.begin(), mass.end(), 0.0));
  }
  return set;
}

void refuse_mixed_profile_kinds(const std::vector<std::string>& paths) {
  refuse_mixed_kinds(paths);
}

}  // namespace statistics
