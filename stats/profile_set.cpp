/*
 * Loads profile files into one set that is ready for numeric comparison. The list of paths is
 * checked for mixed kinds first, then each file is read, parsed and checked before it joins the
 * set. The first file's raw text stays at hand as the reference grid for the later ones. Names,
 * grid step and masses are derived once all files have passed.
 */
#include "stats/profile_set.h"

#include <cmath>
#include <numeric>
#include <optional>

#include "profiles/error.h"
#include "profiles/peaks.h"
#include "profiles/x_column.h"

namespace stats {

namespace {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out.append(text);
  out += '"';
  return out;
}

// Gives the x text for the grid message; a file that ends before the row has none, hence the
// fallback wording.
std::string row_text(std::string_view text, std::size_t row) {
  std::optional<std::string_view> x = profiles::x_text_at(text, row);
  return x ? quoted(*x) : "no such row";
}

void refuse_bad_densities(const profiles::Profile& p) {
  if (p.x.size() < 2) {
    throw profiles::Error(p.name +
                          " has fewer than two rows: not a profile grid");
  }
  // The message counts rows from 1, so a bad density at index 0 is reported as row 1.
  for (std::size_t i = 0; i < p.density.size(); ++i) {
    if (!std::isfinite(p.density[i])) {
      throw profiles::Error(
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
  // These point into the caller's list and keep the first path of each kind, so the message can
  // name one example of both.
  const std::string* prob = nullptr;
  const std::string* kde = nullptr;
  for (const std::string& path : paths) {
    profiles::ProfileKind kind = profiles::profile_kind(path);
    if (kind == profiles::ProfileKind::Prob && !prob) prob = &path;
    if (kind == profiles::ProfileKind::Kde && !kde) kde = &path;
  }
  if (prob && kde) {
    throw profiles::Error(
        "will not compare the profile " + *prob +
        " with the kernel density estimate " + *kde +
        ": compare profiles with profiles and KDEs with KDEs");
  }
}

}  // namespace

ProfileSet load_profile_set(const std::vector<std::string>& paths) {
  refuse_mixed_kinds(paths);
  ProfileSet set;
  std::string first_text;
  for (const std::string& path : paths) {
    std::string text = profiles::read_file_text(path);
    profiles::Profile profile = profiles::parse_profile(text, path);
    refuse_bad_densities(profile);
    if (set.profiles.empty()) {
      // The text can be moved away here because it has already been parsed; later files are
      // compared with it as text, not as parsed numbers.
      first_text = std::move(text);
    } else if (std::size_t row =
                   profiles::first_differing_x_row(first_text, text)) {
      throw profiles::Error(
          paths.front() + " and " + path + " lie on different grids: row " +
          std::to_string(row) + " has x " + row_text(first_text, row) +
          " and " + row_text(text, row) +
          "; profile both samples over the same range (the same xmin and "
          "xmax)");
    }
    set.paths.push_back(path);
    set.profiles.push_back(std::move(profile));
  }
  set.names = profiles::distinct_names(set.paths);
  // An empty list yields an empty set with dx 0; the steps below need a first profile.
  if (set.profiles.empty()) return set;
  set.dx = profiles::grid_step(set.profiles.front());
  for (const profiles::Profile& p : set.profiles) {
    std::vector<double> mass = profiles::row_masses(p);
    set.window_mass.push_back(std::accumulate(mass.begin(), mass.end(), 0.0));
  }
  return set;
}

}  // namespace stats
