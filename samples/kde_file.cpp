/*
 * Turns a sample's values into the rows of a kernel density estimate, and keeps the settings
 * behind them as key=value text from which the same rows can be made again. kde_rows is the
 * centre: it takes centres from kde_centres, the x column from kde_grid and widths that are
 * constant or come from abramson_widths, then has the engine sum the kernels. The bandwidth is
 * taken as given, so it must be in the settings before kde_rows is called. On the way back
 * read_kde_settings ties a record to its KDE by checksum, and check_sample_of_kde puts the
 * settings through kde_rows and compares densities. State travels in KdeSettings and KdeRows, so
 * numbers must survive the trip through text exactly.
 */
#include "samples/kde_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "record_io.h"
#include "samples/profile_text.h"
#include "samples/sha256.h"
#include "suite/error.h"

namespace samples {

using suite::Error;

namespace {

// std::to_chars without a precision writes the fewest digits that read back as the same value of
// the same type. The type therefore matters: 0.1f gives 0.1, but widened to double first it gives
// 0.10000000149011612. The longest double takes 24 characters, so the buffer cannot run out and ec
// needs no test.
template <class Number>
std::string shortest(Number v) {
  char buffer[40];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end);
}

// These words are a file format: parse_kde_settings looks them up in its own table, so a new
// method needs its word in both places. The same holds for grid_word.
const char* method_word(KdeMethod method) {
  switch (method) {
    case KdeMethod::Fixed:
      return "fixed";
    case KdeMethod::Botev:
      return "botev";
    case KdeMethod::Adaptive:
      return "adaptive";
  }
  return "";
}

const char* grid_word(KdeGrid::Kind kind) {
  switch (kind) {
    case KdeGrid::Kind::Points:
      return "points";
    case KdeGrid::Kind::Step:
      return "step";
    case KdeGrid::Kind::Walk:
      return "walk";
  }
  return "";
}

}  // namespace

engine::Grid kde_grid(const KdeGrid& grid) {
  // The walk leaves before the checks below, which guard the other two kinds. Its bounds are
  // narrowed to float here, which is why the record keeps them as floats too.
  if (grid.kind == KdeGrid::Kind::Walk) {
    return engine::walk_grid(static_cast<float>(grid.low),
                             static_cast<float>(grid.high));
  }
  // An infinite bound could pass the comparison alone, as -inf is below any finite number, and
  // would leave no usable step.
  if (!std::isfinite(grid.low) || !std::isfinite(grid.high) ||
      !(grid.low < grid.high)) {
    throw suite::Error("a KDE's range needs LOW below HIGH, not " +
                       shortest(grid.low) + ":" + shortest(grid.high));
  }
  std::size_t points = grid.points;
  double step = grid.step;
  bool high_included = true;
  if (grid.kind == KdeGrid::Kind::Step) {
    if (!(step > 0) || !std::isfinite(step)) {
      throw suite::Error("a KDE's step must be above 0, not " + shortest(step));
    }
    // A range that is a whole number of steps but for the rounding of
    // decimal steps keeps its end.
    double steps = (grid.high - grid.low) / step;
    // From 0 to 0.3 by 0.1 the division gives 2.9999999999999996. Flooring that would lose the
    // end; rounding gives 3, within the tolerance, so there are four points. From 0 to 1 by 0.3 it
    // is 3.33, not whole, so the floor 3 gives 0, 0.3, 0.6 and 0.9, and high is left out.
    double whole = std::round(steps);
    high_included = std::fabs(steps - whole) <= 1e-9 * std::max(1.0, whole);
    double last = high_included ? whole : std::floor(steps);
    // Compared as a double, before the cast: converting a double too large for std::size_t is
    // undefined, and a tiny step can even make the quotient infinite.
    if (last + 1 > static_cast<double>(kMostKdePoints)) {
      throw suite::Error("a step of " + shortest(step) + " gives more than " +
                         std::to_string(kMostKdePoints) + " points");
    }
    points = static_cast<std::size_t>(last) + 1;
  } else {
    // The n points have n - 1 gaps. With 0 or 1 points this step means nothing, but the count
    // check below throws before it is used.
    step = (grid.high - grid.low) / static_cast<double>(points - 1);
  }
  // Also catches a step longer than the range, which leaves the single point at low.
  if (points < 2 || points > kMostKdePoints) {
    throw suite::Error("a KDE needs 2 to " + std::to_string(kMostKdePoints) +
                       " points, not " + std::to_string(points));
  }
  engine::Grid out;
  out.x.resize(points);
  for (std::size_t i = 0; i < points; ++i) {
    // Each point is computed from low rather than from the one before it, so rounding does not
    // build up along the grid.
    out.x[i] = static_cast<float>(grid.low + static_cast<double>(i) * step);
  }
  // low + i * step may miss high by a rounding. Setting it exactly matters to kde_rows, which
  // counts a grain at high as inside the range.
  if (high_included) out.x.back() = static_cast<float>(grid.high);
  out.dx = static_cast<float>(step);
  return out;
}

namespace {

// k counts from 0 while the message counts grains from 1.
[[noreturn]] void bad_value(const std::string& sample, std::size_t k, float v,
                            const std::string& why) {
  throw suite::Error(sample + ": grain " + std::to_string(k + 1) +
                     " has the value " + shortest(v) + ": " + why);
}

}  // namespace

std::vector<float> kde_centres(const SamplePairs& pairs, bool log,
                               const std::string& sample) {
  if (pairs.value.empty()) throw suite::Error(sample + " has no grains");
  std::vector<float> centres(pairs.value.size());
  for (std::size_t k = 0; k < centres.size(); ++k) {
    float v = pairs.value[k];
    // Must come before anything uses the values: a NaN would break the ordering that
    // std::minmax_element relies on in botev_mesh.
    if (!std::isfinite(v)) {
      bad_value(
          sample, k, v,
          "a KDE needs finite values (pdstats check " + sample + " says more)");
    }
    if (log && !(v > 0)) bad_value(sample, k, v, "--log needs values above 0");
    // The log is taken in double and rounded to float once. From here on centres and widths are in
    // units of ln x when log is set, while the grid stays in x.
    centres[k] = log ? static_cast<float>(std::log(double{v})) : v;
  }
  return centres;
}

// Centres from 100 to 200 have a range of 100 and get a mesh from 90 to 210. The arithmetic is in
// double, so widening cannot overflow even for the largest floats.
std::optional<BotevMesh> botev_mesh(const std::vector<float>& centres) {
  if (centres.empty()) return std::nullopt;
  auto [least, most] = std::minmax_element(centres.begin(), centres.end());
  double range = double{*most} - double{*least};
  if (!(range > 0)) return std::nullopt;
  return BotevMesh{*least - range / 10, *most + range / 10};
}

AbramsonWidths abramson_widths(const std::vector<float>& centres, float pilot) {
  AbramsonWidths out;
  std::optional<BotevMesh> mesh = botev_mesh(centres);
  if (!mesh) {
    // Every grain sits where the pilot is: every factor is 1.
    out.width.assign(centres.size(), pilot);
    // geometric_mean stays NaN on this path, and kde_record_text then leaves pilot_geometric_mean
    // out.
    return out;
  }
  std::vector<float> x(kBotevPoints);
  for (std::size_t k = 0; k < kBotevPoints; ++k) {
    x[k] = static_cast<float>(mesh->at(k));
  }
  // One kernel a centre, each as wide as the pilot, at every x.
  std::vector<float> widths(centres.size(), pilot);
  // These are plain sums over the kernels; dividing by n where they are read below turns them into
  // the pilot density.
  std::vector<float> sums =
      engine::kernel_sums(x, centres.data(), widths.data(), centres.size());
  const double n = static_cast<double>(centres.size());
  const double spacing = (mesh->high - mesh->low) / (kBotevPoints - 1);
  std::vector<double> f(centres.size());
  double log_sum = 0;
  for (std::size_t j = 0; j < centres.size(); ++j) {
    double c = centres[j];
    // The spacing gives a first guess at the interval holding c, capped so that k + 1 is still a
    // mesh point. The mesh points in x were rounded to float, so the guess can be a neighbour of
    // the right interval, and the two loops shift it.
    auto k = static_cast<std::size_t>(
        std::clamp((c - mesh->low) / spacing, 0.0, kBotevPoints - 2.0));
    while (k > 0 && c < x[k]) --k;
    while (k + 2 < kBotevPoints && c > x[k + 1]) ++k;
    double left = sums[k] / n, right = sums[k + 1] / n;
    double span = double{x[k + 1]} - double{x[k]};
    // Linear interpolation: with c a quarter of the way from x[k] to x[k + 1] and densities 0.04
    // and 0.08 there, the pilot is 0.05. Centres very close together can make neighbouring mesh
    // points the same float; the span is then 0 and the left value is taken instead of dividing by
    // it.
    double at = span > 0 ? (c - x[k]) / span : 0.0;
    f[j] = left + at * (right - left);
    // A zero density would have a log of minus infinity, pull the geometric mean to 0 and need a
    // division by 0 below. Written negated, the test catches NaN as well.
    if (!(f[j] > 0)) {
      throw suite::Error(
          "the pilot density is 0 at grain " + std::to_string(j + 1) +
          ": its bandwidth " + shortest(pilot) +
          " is too narrow for Abramson's widths; give --bandwidth");
    }
    // Logs are summed because the product of many small densities would underflow to 0.
    log_sum += std::log(f[j]);
  }
  out.geometric_mean = std::exp(log_sum / n);
  out.width.resize(centres.size());
  // A second pass, since the mean is known once all densities are. A grain where the pilot is a
  // quarter of the mean gets twice the pilot's width; one where it is four times the mean gets
  // half.
  for (std::size_t j = 0; j < centres.size(); ++j) {
    out.width[j] =
        static_cast<float>(pilot * std::sqrt(out.geometric_mean / f[j]));
  }
  return out;
}

KdeRows kde_rows(const SamplePairs& pairs, const KdeSettings& settings) {
  KdeRows rows;
  std::vector<float> centres =
      kde_centres(pairs, settings.log, settings.sample);
  rows.grid = kde_grid(settings.grid);
  const std::vector<float>& x = rows.grid.x;
  // The grid ascends, so its first point is the one to test; the density is divided by x, which
  // must not be 0 or below.
  if (settings.log && !(x.front() > 0)) {
    throw suite::Error("--log needs a range above 0, not from " +
                       shortest(x.front()));
  }
  if (settings.method == KdeMethod::Adaptive) {
    // The pilot is in the units of the centres, so with log the resulting widths are in units of
    // ln x too.
    AbramsonWidths widths = abramson_widths(centres, settings.bandwidth);
    rows.width = std::move(widths.width);
    rows.geometric_mean = widths.geometric_mean;
  } else {
    rows.width.assign(centres.size(), settings.bandwidth);
  }
  // Compares the values themselves and not the centres, because the grid is in x even with log.
  // Grains outside are counted but not dropped: their kernels still go to the engine and they stay
  // part of n.
  for (float v : pairs.value) {
    if (v < x.front() || v > x.back()) ++rows.outside;
  }
  // One kernel a centre, each as wide as its width: pdprofile's rows of
  // them, on ln x the density per unit of x the density per unit of ln x
  // over x.
  std::vector<engine::ProfileRow> made = engine::compute_profile(
      rows.grid, centres.data(), rows.width.data(), centres.size(),
      settings.log ? engine::ProfileScale::Log : engine::ProfileScale::Linear);
  rows.density.resize(made.size());
  rows.cumulative.resize(made.size());
  for (std::size_t i = 0; i < made.size(); ++i) {
    rows.density[i] = made[i].density;
    rows.cumulative[i] = made[i].cumulative_percent;
  }
  return rows;
}

// Puts the columns back into the engine's rows. The line ending comes from rio::file_form() and is
// part of the bytes kde_record_text hashes by default, so a file written with another ending would
// not match the checksum.
std::string kde_text(const KdeRows& rows) {
  std::vector<engine::ProfileRow> made(rows.density.size());
  for (std::size_t i = 0; i < made.size(); ++i) {
    made[i] = {rows.grid.x[i], rows.density[i], rows.cumulative[i]};
  }
  return profile_text(made, rio::file_form().record_end);
}

std::string kde_record_text(const KdeSettings& s, const KdeRows& rows,
                            const std::string* kde_file_text) {
  std::string out =
      "# How pdstats kde made this KDE from its sample: read back to make\n"
      "# the same rows again. Widths are in x units, or in units of ln x\n"
      "# with scale=log.\n";
  // A value is written as it stands, without quoting, and the reader ends it at the first line
  // break.
  auto line = [&out](const char* key, const std::string& value) {
    out += key;
    out += '=';
    out += value;
    out += '\n';
  };
  line("sample", s.sample);
  if (!s.sample_file.empty()) line("sample_file", s.sample_file);
  line("grains", std::to_string(s.grains));
  line("method", method_word(s.method));
  line("scale", s.log ? "log" : "linear");
  // The key differs by method, so a pilot's width cannot be read as the width of the grains.
  line(s.method == KdeMethod::Adaptive ? "pilot_bandwidth" : "bandwidth",
       shortest(s.bandwidth));
  if (s.method != KdeMethod::Fixed) line("root", s.root ? "yes" : "no");
  line("same_bandwidth", s.same_bandwidth ? "yes" : "no");
  if (s.same_bandwidth && s.method != KdeMethod::Fixed) {
    // NaN means the sample had no bandwidth of its own. It is written as a word, which the parser
    // skips, leaving the field at its NaN default.
    line("own_bandwidth",
         std::isnan(s.own_bandwidth) ? "none" : shortest(s.own_bandwidth));
  }
  if (s.method == KdeMethod::Adaptive) {
    if (!std::isnan(rows.geometric_mean)) {
      line("pilot_geometric_mean", shortest(rows.geometric_mean));
    }
    // Needs at least one width, since both iterators are dereferenced; kde_rows ensures it, as
    // kde_centres throws for a sample without grains.
    auto [least, most] =
        std::minmax_element(rows.width.begin(), rows.width.end());
    line("least_width", shortest(*least));
    line("greatest_width", shortest(*most));
  }
  line("grid", grid_word(s.grid.kind));
  if (s.grid.kind == KdeGrid::Kind::Walk) {
    // Written as the float the walk used: a low of 0.1 becomes 0.1 and reads back to the same
    // float, where the full double would carry digits the grid never had.
    line("low", shortest(static_cast<float>(s.grid.low)));
    line("high", shortest(static_cast<float>(s.grid.high)));
  } else {
    line("low", shortest(s.grid.low));
    line("high", shortest(s.grid.high));
  }
  if (s.grid.kind == KdeGrid::Kind::Points) {
    line("points", std::to_string(s.grid.points));
  }
  if (s.grid.kind == KdeGrid::Kind::Step) line("step", shortest(s.grid.step));
  line("rows", std::to_string(rows.density.size()));
  line("kde_sha256",
       samples::sha256_hex(kde_file_text ? *kde_file_text : kde_text(rows)));
  return out;
}

namespace {

// Holds a record's fields as text by key and converts them when asked, so that errors can name the
// record and the key. Order does not matter, a repeated key keeps its last value, and unknown keys
// do no harm. The strings are copied, so the parsed text need not outlive the constructor.
class RecordFields {
 public:
  RecordFields(std::string_view text, const std::string& path) : path_(path) {
    std::size_t line_no = 0;
    while (!text.empty()) {
      ++line_no;
      // Either character ends a line, so a CR LF pair leaves an empty line between the two, which
      // is skipped like a comment.
      std::size_t end = text.find_first_of("\r\n");
      std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      if (line.empty() || line.front() == '#') continue;
      // The first equals sign splits the line, so a value may hold more of them: sample=a=b gives
      // the name a=b. A line starting with the sign has no key and is refused.
      std::size_t eq = line.find('=');
      if (eq == std::string_view::npos || eq == 0) {
        throw suite::Error(path_ + ":" + std::to_string(line_no) +
                           ": expected key=value");
      }
      fields_[std::string(line.substr(0, eq))] =
          std::string(line.substr(eq + 1));
    }
  }

  bool has(const std::string& key) const { return fields_.count(key) > 0; }

  const std::string& text(const std::string& key) const {
    auto at = fields_.find(key);
    if (at == fields_.end()) throw suite::Error(path_ + " has no " + key + "=");
    return at->second;
  }

  template <class Number>
  Number number(const std::string& key) const {
    const std::string& t = text(key);
    Number value{};
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The number must fill the whole value: 12x, an empty value and a leading space are refused,
    // as is -1 for a count. For floating types std::from_chars does accept inf and nan, so ranges
    // are left to the caller.
    if (ec != std::errc{} || end != t.data() + t.size()) {
      throw suite::Error(path_ + ": " + key + "=" + t + " is not a number");
    }
    return value;
  }

  bool yes(const std::string& key) const {
    const std::string& t = text(key);
    if (t != "yes" && t != "no") {
      throw suite::Error(path_ + ": " + key + " must be yes or no, not " + t);
    }
    return t == "yes";
  }

  template <class Choice, std::size_t N>
  Choice choice(const std::string& key,
                const std::pair<const char*, Choice> (&words)[N]) const {
    const std::string& t = text(key);
    for (const auto& [word, value] : words) {
      if (t == word) return value;
    }
    throw suite::Error(path_ + ": unknown " + key + "=" + t);
  }

 private:
  std::string path_;
  std::map<std::string, std::string> fields_;
};

}  // namespace

// What the rows are made from, along with the grain and row counts, is read without asking and
// throws when missing. The keys tested with has() may be absent and then leave the defaults of
// KdeSettings.
KdeSettings parse_kde_settings(std::string_view text,
                               const std::string& record_path) {
  RecordFields f(text, record_path);
  KdeSettings s;
  const std::pair<const char*, KdeMethod> methods[] = {
      {"fixed", KdeMethod::Fixed},
      {"botev", KdeMethod::Botev},
      {"adaptive", KdeMethod::Adaptive}};
  s.method = f.choice("method", methods);
  const std::pair<const char*, bool> scales[] = {{"linear", false},
                                                 {"log", true}};
  s.log = f.choice("scale", scales);
  s.bandwidth = f.number<float>(
      s.method == KdeMethod::Adaptive ? "pilot_bandwidth" : "bandwidth");
  const std::pair<const char*, KdeGrid::Kind> grids[] = {
      {"points", KdeGrid::Kind::Points},
      {"step", KdeGrid::Kind::Step},
      {"walk", KdeGrid::Kind::Walk}};
  s.grid.kind = f.choice("grid", grids);
  if (s.grid.kind == KdeGrid::Kind::Walk) {
    // Read as float and held in a double, which changes nothing; kde_grid's cast back then gives
    // the very bound the walk started from.
    s.grid.low = f.number<float>("low");
    s.grid.high = f.number<float>("high");
  } else {
    s.grid.low = f.number<double>("low");
    s.grid.high = f.number<double>("high");
  }
  if (s.grid.kind == KdeGrid::Kind::Points) {
    s.grid.points = f.number<std::size_t>("points");
  }
  if (s.grid.kind == KdeGrid::Kind::Step)
    s.grid.step = f.number<double>("step");
  s.grains = f.number<std::size_t>("grains");
  s.rows = f.number<std::size_t>("rows");
  if (f.has("sample")) s.sample = f.text("sample");
  if (f.has("kde_sha256")) s.kde_sha256 = f.text("kde_sha256");
  if (f.has("sample_file")) s.sample_file = f.text("sample_file");
  if (f.has("same_bandwidth")) s.same_bandwidth = f.yes("same_bandwidth");
  if (f.has("root")) s.root = f.yes("root");
  if (f.has("own_bandwidth") && f.text("own_bandwidth") != "none") {
    s.own_bandwidth = f.number<float>("own_bandwidth");
  }
  // Text such as nan, inf or -1 is a number to the parser, so the range is enforced here; the
  // negated comparison refuses NaN.
  if (!(s.bandwidth > 0) || !std::isfinite(s.bandwidth)) {
    throw suite::Error(record_path + ": the bandwidth must be above 0");
  }
  return s;
}

namespace {

// A record is a few lines of settings; anything larger is no record.
constexpr std::size_t kLargestRecord = std::size_t{1} << 20;

// Asks for one byte more than the limit, to tell a file that just fits from one that is larger:
// 1048576 bytes pass, 1048577 do not. A shorter file sets the stream's fail and eof bits but not
// bad, so a short read is normal and the text is cut to what arrived.
std::string record_file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw suite::Error("cannot read " + path);
  std::string text(kLargestRecord + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad() || in.gcount() > static_cast<std::streamsize>(kLargestRecord)) {
    throw suite::Error("cannot read " + path);
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace

KdeSettings read_kde_settings(const std::string& kde_path) {
  std::string record = profiles::kde_record_path(kde_path);
  std::string text;
  try {
    text = record_file_text(record);
  } catch (const suite::Error&) {
    throw suite::Error(kde_path + " has no record of how it was made (" +
                       record + " cannot be read)");
  }
  // Outside the try block above, so a record that can be read but is malformed keeps its own
  // message with the key at fault.
  KdeSettings settings = parse_kde_settings(text, record);
  if (settings.sample.empty()) settings.sample = kde_path;
  // A record without a checksum is accepted as it is, with nothing to tie it to the KDE file.
  if (!settings.kde_sha256.empty()) {
    // Binary, because the checksum is over the exact bytes. Streaming an empty file inserts
    // nothing and sets the fail bit, so an empty KDE ends in the read error rather than a checksum
    // mismatch.
    std::ifstream in(kde_path, std::ios::binary);
    std::ostringstream kde;
    if (!in || !(kde << in.rdbuf()))
      throw suite::Error("cannot read " + kde_path);
    if (samples::sha256_hex(kde.str()) != settings.kde_sha256) {
      throw suite::Error(
          record + " is not the record of " + kde_path +
          ": its checksum is of another KDE (the two were left by "
          "different runs)");
    }
  }
  return settings;
}

namespace {

// Works on the text of the path apart from the current folder, so the file need not exist and
// symbolic links are not resolved. Should the current folder be unavailable, the path is used as
// given.
std::filesystem::path absolute_path(const std::string& path) {
  std::error_code failed;
  std::filesystem::path whole = std::filesystem::absolute(path, failed);
  return (failed ? std::filesystem::path(path) : whole).lexically_normal();
}

// stat follows symbolic links, so a link to a regular file counts as one; folders, pipes and
// missing files do not.
bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string sample_place(const std::string& sample_path,
                         const std::string& kde_path) {
  if (!is_regular_file(sample_path)) return {};
  std::filesystem::path folder = absolute_path(kde_path).parent_path();
  // For a sample /data/POR-1 and a KDE /data/out/POR-1.kde this gives ../POR-1. The result is
  // empty when no relative path exists between the two, and the absolute path is kept instead.
  std::filesystem::path from =
      absolute_path(sample_path).lexically_relative(folder);
  return from.empty() ? absolute_path(sample_path).string() : from.string();
}

std::string SampleSearch::places_tried() const {
  std::string text;
  for (const std::string& place : looked) {
    // The still empty text marks the first place, which opens the bracket closed after the loop.
    text += (text.empty() ? " (no file " : " nor ") + place;
  }
  return text.empty() ? text : text + ")";
}

SampleSearch find_sample_of(const std::string& profile_path) {
  SampleSearch search;
  std::string beside = profiles::without_profile_ending(profile_path);
  // An unchanged length means no profile ending was taken off, so there is no name to look for and
  // the search returns with nothing tried.
  if (beside.size() == profile_path.size()) return search;
  search.looked.push_back(beside);
  search.found = profiles::sample_file_beside(profile_path);
  // A file beside the profile wins over the record, and other kinds of profile have no KDE record
  // to turn to.
  if (!search.found.empty() ||
      profiles::profile_kind(profile_path) != profiles::ProfileKind::Kde) {
    return search;
  }
  // A record that cannot be read names no sample; reading the KDE says why.
  std::string record;
  try {
    record = record_file_text(profiles::kde_record_path(profile_path));
  } catch (const suite::Error&) {
    return search;
  }
  KdeSettings settings;
  try {
    // Parsed without the checksum test of read_kde_settings, so a record left by another run can
    // still name a place; check_sample_of_kde makes that test later.
    settings =
        parse_kde_settings(record, profiles::kde_record_path(profile_path));
  } catch (const suite::Error&) {
    return search;
  }
  if (settings.sample_file.empty()) return search;
  std::filesystem::path place(settings.sample_file);
  // The reverse of sample_place: ../POR-1 in the record of out/POR-1.kde becomes out/../POR-1,
  // then POR-1. An absolute path is used as it stands.
  if (place.is_relative()) {
    place = std::filesystem::path(profile_path).parent_path() / place;
  }
  std::string where = place.lexically_normal().string();
  // The record names the file already tried, so it is not listed twice.
  if (where == beside) return search;
  search.looked.push_back(where);
  if (is_regular_file(where)) search.found = where;
  return search;
}

void check_sample_of_kde(const SamplePairs& pairs,
                         const std::string& sample_path,
                         const profiles::Profile& kde) {
  KdeSettings settings;
  try {
    settings = read_kde_settings(kde.name);
  } catch (const suite::Error& e) {
    throw suite::Error(
        std::string(e.what()) +
        ": make it again with pdstats kde, or give no sample for it");
  }
  // Replaces the recorded name so that errors from kde_rows about a grain name the file the user
  // gave.
  settings.sample = sample_path;
  auto refuse = [&](const std::string& why) {
    throw suite::Error(sample_path + " is not the sample of " + kde.name +
                       ": " + why + "; give --samples in the files' order");
  };
  // The cheap test comes first: another count of grains settles the matter without summing any
  // kernels.
  if (pairs.value.size() != settings.grains) {
    refuse("it has " + std::to_string(pairs.value.size()) +
           " grains, the KDE was made of " + std::to_string(settings.grains));
  }
  KdeRows rows = kde_rows(pairs, settings);
  // The grid comes from the settings and not from the grains, so a different number of rows is
  // blamed on the record, not on the sample.
  if (rows.density.size() != kde.density.size()) {
    throw suite::Error(profiles::kde_record_path(kde.name) + " gives " +
                       std::to_string(rows.density.size()) + " rows, " +
                       kde.name + " has " + std::to_string(kde.density.size()));
  }
  for (std::size_t i = 0; i < rows.density.size(); ++i) {
    double theirs = rows.density[i], file = kde.density[i];
    if (std::isnan(theirs) && std::isnan(file)) continue;
    // Six significant digits, or seven in exponent form.
    double slack = 1e-5 * std::max(std::fabs(theirs), std::fabs(file)) + 1e-44;
    // Six digits round by at most 5 parts in a million, half the relative slack; the tiny constant
    // covers densities near the smallest floats, where a relative margin vanishes. A NaN on one
    // side alone makes the difference NaN, and the negated test then refuses it.
    if (!(std::fabs(theirs - file) <= slack)) {
      char numbers[160];
      std::snprintf(numbers, sizeof numbers,
                    "at x = %g the KDE's density is %.6g, theirs %.6g",
                    kde.x[i], file, theirs);
      refuse(numbers);
    }
  }
}

}  // namespace samples
