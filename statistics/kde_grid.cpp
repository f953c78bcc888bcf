#include "statistics/kde_grid.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/profile_engine.h"
#include "profiles/profile_file.h"
#include "samples/profile_grid.h"
#include "suite/error.h"

namespace statistics {

namespace {

// The ranges the search gives that are weighed against the cumulative
// column: the decimals of the fewest digits come first, so a range typed
// at the dialogue is among the first few.
constexpr std::size_t kRangesWeighed = 256;
// How near the step of a range must be to the cumulative column's.
constexpr double kFit = 1e-5;

// The rows' x texts, each line's first field.
std::vector<std::string_view> x_texts(const samples::NamedProfile& profile) {
  std::vector<std::string_view> texts;
  texts.reserve(profile.profile.x.size());
  std::string_view rest = profile.x_column;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    texts.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return texts;
}

// The step that best fits the cumulative column to the running sum of the
// densities (least squares, relative to each row below the cap); NaN where
// no row tells.
double fitted_step(const profiles::Profile& p) {
  double running = 0, across = 0, along = 0;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    running += p.density[i];
    double theirs = p.cumulative[i];
    if (theirs > 0 && theirs < 99.99) {
      double ratio = 100 * running / theirs;
      across += ratio;
      along += ratio * ratio;
    }
  }
  return along > 0 ? across / along : NAN;
}

// The significant digits of the shortest decimal that reads as x.
int significant_digits(float x) {
  char text[32];
  auto [end, error] =
      std::to_chars(text, text + sizeof text, x, std::chars_format::scientific);
  std::string_view mantissa(text, static_cast<std::size_t>(end - text));
  mantissa = mantissa.substr(0, mantissa.find('e'));
  int digits = 0;
  for (char c : mantissa) digits += c >= '0' && c <= '9';
  return digits;
}

[[noreturn]] void no_walk(const std::string& label, const std::string& why) {
  throw suite::Error("cannot take the grid of " + label + ": " + why +
                     "; give --range LOW:HIGH with --points or --step");
}

}  // namespace

samples::KdeGrid grid_of(const samples::NamedProfile& profile,
                         std::optional<std::pair<double, double>> bounds) {
  const std::string& label = profile.label;
  std::vector<std::string_view> texts = x_texts(profile);
  if (texts.size() < 2) no_walk(label, "it has fewer than two rows");
  samples::KdeGrid grid;
  grid.kind = samples::KdeGrid::Kind::Walk;
  if (bounds) {
    samples::ProfileRange range{static_cast<float>(bounds->first),
                                static_cast<float>(bounds->second)};
    if (!samples::range_writes(range, texts)) {
      throw suite::Error(
          "cannot take the grid of " + label + ": pdprofile's walk over " +
          samples::written_x(range.xmin) + ":" +
          samples::written_x(range.xmax) + " gives another x column");
    }
    grid.low = range.xmin;
    grid.high = range.xmax;
    return grid;
  }
  std::string first(texts.front());
  if (samples::written_x(std::strtof(first.c_str(), nullptr)) != first) {
    no_walk(label,
            "its first x " + first + " is not as pdprofile writes a number");
  }
  // Of the ranges weighed, those of the fewest digits whose step fits the
  // cumulative column, the nearest of them; where none fits, the nearest of
  // all.
  const double fit = fitted_step(profile.profile);
  auto misfit = [&](const samples::ProfileRange& range) {
    double dx = engine::grid_step(range.xmin, range.xmax).dx;
    return std::isnan(fit) ? 0.0 : std::fabs(dx / fit - 1);
  };
  std::optional<samples::ProfileRange> chosen;
  double chosen_misfit = 0;
  int chosen_digits = 0;
  bool chosen_fits = false;
  std::size_t weighed = 0;
  samples::for_each_range(texts, [&](const samples::ProfileRange& range) {
    double off = misfit(range);
    bool fits = off <= kFit;
    int digits = significant_digits(range.xmax);
    bool better = !chosen || (fits && !chosen_fits) ||
                  (fits == chosen_fits &&
                   (fits ? digits < chosen_digits ||
                               (digits == chosen_digits && off < chosen_misfit)
                         : off < chosen_misfit));
    if (better) {
      chosen = range;
      chosen_misfit = off;
      chosen_digits = digits;
      chosen_fits = fits;
    }
    return ++weighed < kRangesWeighed;
  });
  if (!chosen) no_walk(label, "no walk of pdprofile's gives its x column");
  grid.low = chosen->xmin;
  grid.high = chosen->xmax;
  return grid;
}

samples::KdeGrid grid_of_file(const std::string& path,
                              std::optional<std::pair<double, double>> bounds) {
  if (profiles::profile_kind(path) == profiles::ProfileKind::Kde) {
    if (bounds) {
      throw suite::Error("--grid-of " + path +
                         " takes the KDE's own grid: give no --range");
    }
    try {
      return samples::read_kde_settings(path).grid;
    } catch (const suite::Error& e) {
      no_walk(path, e.what());
    }
  }
  return grid_of(samples::read_named_profile(path, path), bounds);
}

}  // namespace statistics
