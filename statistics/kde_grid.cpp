#include "statistics/kde_grid.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/profile_engine.h"
#include "profiles/profile_file.h"
#include "record_io.h"
#include "suite/error.h"

namespace statistics {

namespace {

// A profile's rows, with the x column as written.
struct Rows {
  std::vector<std::string> text;
  profiles::Profile profile;
  std::size_t size() const { return profile.x.size(); }
};

Rows rows_of(const std::string& path) {
  // The rows' text as read, each line's own bytes and an LF.
  std::string file;
  Rows rows;
  rows.profile = profiles::read_profile(path, nullptr, &file);
  std::string_view rest = file;
  // Every line holds three numbers: parse_profile refused anything else.
  while (!rest.empty()) {
    std::size_t start = rest.find_first_not_of(" \t");
    std::size_t stop = rest.find_first_of(" \t\r\n", start);
    rows.text.emplace_back(rest.substr(start, stop - start));
    std::size_t end = rest.find_first_of("\r\n", stop);
    if (end == std::string_view::npos) break;
    end += rest.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    rest.remove_prefix(end);
  }
  return rows;
}

// The text pdprofile writes for x.
std::string written(float x) {
  std::string record = rio::record_text({rio::real(x)});
  std::size_t start = record.find_first_not_of(' ');
  return record.substr(start);
}

// Floats as ordered whole numbers, so that bounds can be halved between.
int64_t order_of(float f) {
  auto bits = std::bit_cast<int32_t>(f);
  return bits >= 0 ? bits : -static_cast<int64_t>(bits & 0x7fffffff);
}
float float_of(int64_t order) {
  return order >= 0 ? std::bit_cast<float>(static_cast<int32_t>(order))
                    : -std::bit_cast<float>(static_cast<int32_t>(-order));
}

// Where pdprofile's walk from low towards high lies against the rows:
// below them (-1), above them (1), or the same text in every row (0). A
// higher bound gives a wider step and so no lower row, but the walk takes 8
// times as many steps past a range of 400: bounds of the other kind of walk
// count as all below or all above.
int walk_against(float low, float high, const Rows& rows, bool long_walk) {
  if (!(high - low <= 400.0f) != long_walk) return long_walk ? -1 : 1;
  engine::Grid grid = engine::walk_grid(low, high);
  std::size_t common = std::min(grid.x.size(), rows.size());
  for (std::size_t i = 0; i < common; ++i) {
    double theirs = rows.profile.x[i];
    float x = grid.x[i];
    bool close = std::fabs(x - theirs) <= 1e-5 * std::fabs(theirs) + 1e-37;
    if (!close || written(x) != rows.text[i]) return x < theirs ? -1 : 1;
  }
  if (grid.step_lost || grid.x.size() < rows.size()) return -1;
  return grid.x.size() > rows.size() ? 1 : 0;
}

// The first order in [from, to) where the walk is at least `at_least`
// against the rows, or `to`.
int64_t first_at_least(float low, int64_t from, int64_t to, const Rows& rows,
                       bool long_walk, int at_least) {
  while (from < to) {
    int64_t mid = from + (to - from) / 2;
    if (walk_against(low, float_of(mid), rows, long_walk) >= at_least) {
      to = mid;
    } else {
      from = mid + 1;
    }
  }
  return from;
}

// The step that best fits the cumulative column to the running sum of the
// densities (least squares, relative to each row below the cap); NaN where
// no row tells.
double fitted_step(const Rows& rows) {
  double running = 0, across = 0, along = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    running += rows.profile.density[i];
    double theirs = rows.profile.cumulative[i];
    if (theirs > 0 && theirs < 99.99) {
      double ratio = 100 * running / theirs;
      across += ratio;
      along += ratio * ratio;
    }
  }
  return along > 0 ? across / along : NAN;
}

// Of the bounds in [from, to) (the ones that give the rows), the one written
// with the fewest significant digits whose step fits the cumulative column
// to 1e-5 (the nearest, of several); where none does, the nearest.
float chosen_bound(float low, int64_t from, int64_t to, const Rows& rows,
                   bool long_walk) {
  constexpr double kFit = 1e-5;
  constexpr int kMostTried = 1000;
  const double fit = fitted_step(rows);
  auto misfit = [&](float high) {
    double dx = engine::walk_grid(low, high).dx;
    return std::isnan(fit) ? 0.0 : std::fabs(dx / fit - 1);
  };
  double a = float_of(from), b = float_of(to - 1);
  double size = std::max(std::fabs(a), std::fabs(b));
  for (int digits = 1; digits <= 9; ++digits) {
    double unit = std::pow(10.0, std::floor(std::log10(size)) - (digits - 1));
    std::optional<float> best;
    double best_misfit = 0;
    int tried = 0;
    for (double k = std::ceil(a / unit); k * unit <= b && tried < kMostTried;
         ++k, ++tried) {
      auto high = static_cast<float>(k * unit);
      int64_t order = order_of(high);
      if (order < from || order >= to) continue;
      double off = misfit(high);
      if (off > kFit || walk_against(low, high, rows, long_walk) != 0) continue;
      if (!best || off < best_misfit) {
        best = high;
        best_misfit = off;
      }
    }
    if (best) return *best;
  }
  // No round bound fits: the nearest of all, tried in steps where they are
  // many.
  int64_t stride = std::max<int64_t>(1, (to - from) / kMostTried);
  float best = float_of(from);
  for (int64_t order = from; order < to; order += stride) {
    if (misfit(float_of(order)) < misfit(best)) best = float_of(order);
  }
  return best;
}

// The bound of the walk from low that gives the rows, for one kind of
// walk; none where no bound of that kind does.
std::optional<float> walk_bound(float low, const Rows& rows, bool long_walk) {
  double last = rows.profile.x.back();
  double step =
      (last - rows.profile.x.front()) / static_cast<double>(rows.size() - 1);
  int64_t from = order_of(static_cast<float>(last - 1e-5 * std::fabs(last)));
  int64_t to = order_of(static_cast<float>(last + 4 * std::fabs(step) +
                                           1e-5 * std::fabs(last))) +
               1;
  int64_t first = first_at_least(low, from, to, rows, long_walk, 0);
  if (first == to || walk_against(low, float_of(first), rows, long_walk)) {
    return std::nullopt;
  }
  int64_t past = first_at_least(low, first, to, rows, long_walk, 1);
  return chosen_bound(low, first, past, rows, long_walk);
}

[[noreturn]] void no_walk(const std::string& path, const std::string& why) {
  throw suite::Error("cannot take the grid of " + path + ": " + why +
                     "; give --range LOW:HIGH with --points or --step");
}

}  // namespace

samples::KdeGrid grid_of(const std::string& path,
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
  Rows rows = rows_of(path);
  if (rows.size() < 2) no_walk(path, "it has fewer than two rows");
  samples::KdeGrid grid;
  grid.kind = samples::KdeGrid::Kind::Walk;
  if (bounds) {
    auto low = static_cast<float>(bounds->first);
    auto high = static_cast<float>(bounds->second);
    if (walk_against(low, high, rows, !(high - low <= 400.0f)) != 0) {
      throw suite::Error("cannot take the grid of " + path +
                         ": pdprofile's walk over " + written(low) + ":" +
                         written(high) + " gives another x column");
    }
    grid.low = low;
    grid.high = high;
    return grid;
  }
  auto low = static_cast<float>(rows.profile.x.front());
  if (written(low) != rows.text.front()) {
    no_walk(path, "its first x " + rows.text.front() +
                      " is not as pdprofile writes a number");
  }
  // The walk of 16384 steps first where the rows are more than 2049.
  bool long_first = rows.size() > 2049;
  std::optional<float> high = walk_bound(low, rows, long_first);
  if (!high) high = walk_bound(low, rows, !long_first);
  if (!high) {
    no_walk(path, "no walk of pdprofile's gives its x column");
  }
  grid.low = low;
  grid.high = *high;
  return grid;
}

}  // namespace statistics
