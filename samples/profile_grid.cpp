// How the range is found. The walk is x(0) = xmin, x(k+1) = x(k) + dx,
// dx the range over 2048 or 16384 steps, so xmax enters only through dx and
// through where the walk stops. A rounded sum never falls when an operand
// grows, so every x(k) only grows with dx, and dx only grows with xmax
// while the count of steps stays. For one xmin and one count of steps,
// then, as xmax runs through the floats in order, the first row where the
// walk leaves the numbers its text can stand for lies below them, then
// there is none, then it lies above: two bisections over the floats' order
// (at most 32 walks each, nearly all of them ended within a few rows) give
// the run of xmax whose walks stay inside every row's bounds. The run holds
// every xmax that can write the column: for a file pdprofile wrote a few
// floats, or some thousands where the x texts are coarse against the step
// (xmin far from 0, where steps a hair apart walk the very same points);
// for any other file mostly none.
//
// Within the run the decimals of the fewest digits come first (what users
// type: 20, 4500, 0.5), then the floats up from the first whose walk has
// the file's count of rows (a third bisection), each tried with the
// engine's own walk and the text of every row. At most kXmaxTries floats a
// run, ended by kCountMisses walks of another count in a row, and at most
// kXminTries xmin: the search ends within a bounded number of walks
// whatever the file holds, in about 2 ms for 16,384 rows where the first
// decimal tried is the range.
//
// xmin is the float the first text reads as, then those near it written
// the same way, nearest first, only while none has given a range.
#include "samples/profile_grid.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/profile_engine.h"
#include "record_io.h"

namespace samples {

namespace {

// xmin candidates written as the first text, and xmax candidates tried in
// one run of floats: bounds on the work of a file no walk wrote.
constexpr int kXminTries = 128;
constexpr int64_t kXmaxTries = 4096;
// Walks of another count of rows in a row that end the floats of a run.
constexpr int64_t kCountMisses = 64;
// Decimals of one count of digits tried before the runs' floats.
constexpr int64_t kDecimalsOfOneLength = 16;

}  // namespace

std::string written_x(float x) {
  std::string text = rio::record_text({rio::real(x)});
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// Half a unit of the last digit either side, and the digits the writer
// truncates beyond the eighth.
std::optional<TextBounds> text_bounds(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || stop != end || !std::isfinite(value))
    return std::nullopt;
  std::size_t mark = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, mark);
  int exponent = 0;
  if (mark != std::string_view::npos) {
    std::string_view power = text.substr(mark + 1);
    if (!power.empty() && power.front() == '+') power.remove_prefix(1);
    std::from_chars(power.data(), power.data() + power.size(), exponent);
  }
  std::size_t point = mantissa.find('.');
  int decimals = point == std::string_view::npos
                     ? 0
                     : static_cast<int>(mantissa.size() - point - 1);
  int power = exponent - decimals;
  // The common powers from the table, exact; the others through pow.
  static constexpr double kPowers[] = {1e-12, 1e-11, 1e-10, 1e-9, 1e-8,
                                       1e-7,  1e-6,  1e-5,  1e-4, 1e-3,
                                       1e-2,  1e-1,  1e0};
  double half = 0.5 * (power >= -12 && power <= 0 ? kPowers[power + 12]
                                                  : std::pow(10.0, power));
  double slack = 1e-7 * std::fabs(value);
  return TextBounds{value - half - slack, value + half + slack};
}

namespace {

// The floats in their order as integers (-0 and +0 alike), for bisection.
int64_t key_of(float f) {
  auto bits = std::bit_cast<int32_t>(f);
  return bits < 0 ? -int64_t{bits & 0x7fffffff} : int64_t{bits};
}

float float_of(int64_t key) {
  auto magnitude = static_cast<uint32_t>(key < 0 ? -key : key);
  return std::bit_cast<float>(key < 0 ? magnitude | 0x80000000u : magnitude);
}

// The smallest key in [lo, hi] where holds(key) is true, holds rising from
// false to true; hi + 1 when it never holds.
template <class Holds>
int64_t first_holding(int64_t lo, int64_t hi, Holds holds) {
  int64_t end = hi + 1;
  while (lo < end) {
    int64_t mid = lo + (end - lo) / 2;
    if (holds(mid)) {
      end = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

uint64_t hash_of(const std::vector<float>& x) {
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (float f : x) hash = (hash ^ std::bit_cast<uint32_t>(f)) * 1099511628211u;
  return hash;
}

class Search {
 public:
  Search(std::span<const std::string_view> texts,
         std::vector<TextBounds> bounds,
         const std::function<bool(const ProfileRange&)>& take)
      : texts_(texts), bounds_(std::move(bounds)), take_(take) {}

  // Every count of steps for one xmin: the runs of xmax that keep the rows
  // in bounds, then their candidates.
  void try_xmin(float xmin) {
    int64_t low = key_of(xmin) + 1;
    int64_t top = key_of(std::numeric_limits<float>::max());
    if (low > top) return;
    // The steps are 2048 up to some xmax, 16384 beyond.
    int64_t split =
        first_holding(low, top,
                      [&](int64_t k) {
                        return engine::grid_step(xmin, float_of(k)).steps !=
                               2048;
                      }) -
        1;
    try_run(xmin, low, split);
    try_run(xmin, split + 1, top);
  }

  bool done() const { return done_; }
  bool found_any() const { return !walked_.empty(); }

 private:
  // Where the walk of xmax's step first leaves the bounds of the rows'
  // texts: below, above, or nowhere. As xmax grows every row of the walk
  // grows, so the answer runs from below through nowhere to above.
  enum class Side { Below, Inside, Above };
  Side side_of(float xmin, int64_t key) const {
    float dx = engine::grid_step(xmin, float_of(key)).dx;
    float x = xmin;
    for (std::size_t k = 1; k < bounds_.size(); ++k) {
      x = engine::add_left(x, dx);
      if (!(x >= bounds_[k].lo)) return Side::Below;
      if (!(x <= bounds_[k].hi)) return Side::Above;
    }
    return Side::Inside;
  }

  void try_run(float xmin, int64_t lo, int64_t hi) {
    if (lo > hi || done()) return;
    int64_t first = first_holding(
        lo, hi, [&](int64_t k) { return side_of(xmin, k) != Side::Below; });
    int64_t last = first_holding(first, hi,
                                 [&](int64_t k) {
                                   return side_of(xmin, k) == Side::Above;
                                 }) -
                   1;
    if (first > last) return;
    // The decimals of the fewest digits in the run first.
    double a = float_of(first), b = float_of(last);
    double top = std::max(std::fabs(a), std::fabs(b));
    int magnitude = top > 0 ? static_cast<int>(std::floor(std::log10(top))) : 0;
    for (int digits = 1; digits <= 9 && top > 0 && !done(); ++digits) {
      int power = magnitude - digits + 1;
      double unit = std::pow(10.0, power);
      auto m_lo = static_cast<int64_t>(std::ceil(a / unit));
      auto m_hi = static_cast<int64_t>(std::floor(b / unit));
      if (m_hi - m_lo >= kDecimalsOfOneLength) break;
      for (int64_t m = m_lo; m <= m_hi && !done(); ++m) {
        std::string decimal = std::to_string(m) + "e" + std::to_string(power);
        float xmax = std::strtof(decimal.c_str(), nullptr);
        int64_t k = key_of(xmax);
        if (k >= first && k <= last) try_xmax(xmin, xmax);
      }
    }
    // Then the run's floats up from the first whose walk has the file's
    // count of rows. Where the points stay the same the count only grows
    // with xmax, so those with the file's count follow one another; the
    // points change little across a run, and the count with them.
    if (done()) return;
    const std::size_t rows = bounds_.size();
    auto count_at = [&](int64_t k) {
      return engine::walk_grid(xmin, float_of(k)).x.size();
    };
    int64_t k = first_holding(
        first, last, [&](int64_t key) { return count_at(key) >= rows; });
    for (int64_t misses = 0, tries = 0;
         k <= last && misses < kCountMisses && tries < kXmaxTries && !done();
         ++k, ++tries) {
      misses =
          try_xmax(xmin, float_of(k)) == Outcome::OtherCount ? misses + 1 : 0;
    }
  }

  // The engine's own walk of the range, and the text of every row.
  enum class Outcome { Taken, OtherCount, OtherText };
  Outcome try_xmax(float xmin, float xmax) {
    float range = xmax - xmin;
    if (!tried_.insert({key_of(xmin), key_of(xmax)}).second ||
        walked_.contains({key_of(xmin), key_of(range)}))
      return Outcome::OtherText;
    engine::Grid grid = engine::walk_grid(xmin, xmax);
    if (grid.x.size() != bounds_.size()) return Outcome::OtherCount;
    // Grids apart by a hair of their step often walk the very same points,
    // whose texts are then known (those refused by their hashes alone).
    uint64_t hash = hash_of(grid.x);
    if (refused_.contains(hash)) return Outcome::OtherText;
    auto same = written_.find(hash);
    if (same == written_.end() || same->second != grid.x) {
      if (!writes_texts(grid.x)) {
        refused_.insert(hash);
        return Outcome::OtherText;
      }
      written_.emplace(hash, std::move(grid.x));
    }
    walked_.insert({key_of(xmin), key_of(range)});
    done_ = !take_(ProfileRange{xmin, xmax});
    return Outcome::Taken;
  }

  bool writes_texts(const std::vector<float>& x) const {
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (!(x[k] >= bounds_[k].lo && x[k] <= bounds_[k].hi)) return false;
    }
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (written_x(x[k]) != texts_[k]) return false;
    }
    return true;
  }

  std::span<const std::string_view> texts_;
  std::vector<TextBounds> bounds_;
  const std::function<bool(const ProfileRange&)>& take_;
  bool done_ = false;
  // Ranges tried, grids (xmin and range) found, the points of those that
  // write the texts, and the hashes of points that do not.
  std::set<std::pair<int64_t, int64_t>> tried_, walked_;
  std::map<uint64_t, std::vector<float>> written_;
  std::set<uint64_t> refused_;
};

}  // namespace

void for_each_range(std::span<const std::string_view> x_texts,
                    const std::function<bool(const ProfileRange&)>& take) {
  if (x_texts.size() < 2) return;
  std::vector<TextBounds> bounds;
  bounds.reserve(x_texts.size());
  for (std::string_view text : x_texts) {
    std::optional<TextBounds> b = text_bounds(text);
    if (!b) return;
    bounds.push_back(*b);
  }
  std::string first(x_texts.front());
  float xmin = std::strtof(first.c_str(), nullptr);
  if (written_x(xmin) != first) return;

  Search search(x_texts, std::move(bounds), take);
  search.try_xmin(xmin);
  // Then the neighbours written as the same text, nearest first, one side
  // and then the other until each side's text changes.
  float near[2] = {xmin, xmin};
  bool open[2] = {true, true};
  const float away[2] = {std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
  for (int tries = 1; tries < kXminTries && (open[0] || open[1]) &&
                      !search.found_any() && !search.done();
       ++tries) {
    int side = open[tries % 2] ? tries % 2 : 1 - tries % 2;
    near[side] = std::nextafter(near[side], away[side]);
    if (written_x(near[side]) != first) {
      open[side] = false;
      continue;
    }
    search.try_xmin(near[side]);
  }
}

bool range_writes(const ProfileRange& range,
                  std::span<const std::string_view> x_texts) {
  engine::Grid grid = engine::walk_grid(range.xmin, range.xmax);
  if (grid.x.size() != x_texts.size()) return false;
  for (std::size_t k = 0; k < x_texts.size(); ++k) {
    if (written_x(grid.x[k]) != x_texts[k]) return false;
  }
  return true;
}

std::vector<ProfileRange> ranges_writing(
    std::span<const std::string_view> x_texts, std::size_t most) {
  std::vector<ProfileRange> found;
  if (most == 0) return found;
  for_each_range(x_texts, [&](const ProfileRange& range) {
    found.push_back(range);
    return found.size() < most;
  });
  return found;
}

namespace {

// The ranges the search gives that are weighed against the cumulative
// column: the decimals of the fewest digits come first, so a range typed
// at the dialogue is among the first few.
constexpr std::size_t kRangesWeighed = 256;
// How near the step of a range must be to the cumulative column's.
constexpr double kFit = 1e-5;

// The step that best fits the cumulative column to the running sum of the
// densities (least squares, relative to each row below the cap); NaN where
// no row tells.
double fitted_step(std::span<const double> density,
                   std::span<const double> cumulative) {
  double running = 0, across = 0, along = 0;
  for (std::size_t i = 0; i < density.size(); ++i) {
    running += density[i];
    double theirs = cumulative[i];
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

}  // namespace

std::optional<ProfileRange> range_of_profile(
    std::span<const std::string_view> x_texts, std::span<const double> density,
    std::span<const double> cumulative) {
  if (density.size() != x_texts.size() || cumulative.size() != x_texts.size())
    return std::nullopt;
  // Of the ranges weighed, those of the fewest digits whose step fits the
  // cumulative column, the nearest of them; where none fits, the nearest of
  // all.
  const double fit = fitted_step(density, cumulative);
  auto misfit = [&](const ProfileRange& range) {
    double dx = engine::grid_step(range.xmin, range.xmax).dx;
    return std::isnan(fit) ? 0.0 : std::fabs(dx / fit - 1);
  };
  std::optional<ProfileRange> chosen;
  double chosen_misfit = 0;
  int chosen_digits = 0;
  bool chosen_fits = false;
  std::size_t weighed = 0;
  for_each_range(x_texts, [&](const ProfileRange& range) {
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
  return chosen;
}

std::vector<double> row_widths(ProfileRange range) {
  engine::Grid grid = engine::walk_grid(range.xmin, range.xmax);
  const std::vector<float>& x = grid.x;
  std::size_t n = x.size();
  if (n < 2) return std::vector<double>(n, grid.dx);
  double next = engine::add_left(x.back(), grid.dx);
  std::vector<double> width(n);
  width[0] = static_cast<double>(x[1]) - x[0];
  for (std::size_t i = 1; i + 1 < n; ++i)
    width[i] = (static_cast<double>(x[i + 1]) - x[i - 1]) / 2;
  width[n - 1] = (next - x[n - 2]) / 2;
  return width;
}

}  // namespace samples
