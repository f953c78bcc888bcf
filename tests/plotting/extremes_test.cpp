// Every value a profile, a sample or an option can hold, drawn: the
// picture holds plain numbers only (no NaN, no infinity, no coordinate
// far beyond the picture), or the option is refused with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "plotting/svg_plot.h"

namespace plotting {
namespace {

// Differences and halves of these leave the range of a double: kMax - (-kMax) overflows to
// infinity, and half of kTiny, the smallest positive double, rounds to 0.
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kMostFloat = std::numeric_limits<float>::max();

// The three columns of one profile, row by row, so they must be equally long.
struct Data {
  const char* why;
  std::vector<double> x, density, cumulative;
};

// Each value is computed from its row number rather than by repeated adding, so rounding does not
// build up along the column: ramp(9, 0, 12.5) ends at exactly 100.
std::vector<double> ramp(int rows, double from, double step) {
  std::vector<double> v;
  for (int i = 0; i < rows; ++i) v.push_back(from + i * step);
  return v;
}

// Each entry strains a different step of scaling: spans that overflow, spans of 0 (one row, or
// every row the same), and rows with a value that is not finite. Near 1e300 neighbouring doubles
// are about 1.5e284 apart, so rows 1e288 apart are still distinct.
const Data kData[] = {
    {"a density of 1.7e308",
     ramp(9, 0, 1),
     {0.1, 0.2, 0.3, 1.7e308, 0.3, 0.2, 0.1, 0, 0},
     ramp(9, 0, 12.5)},
    {"densities at the largest double, of either sign",
     ramp(4, 0, 1),
     {kMax, -kMax, kMax, 0},
     {0, 50, 100, 100}},
    {"x at both ends of the double range",
     {-kMax, 0, kMax},
     {0.1, 0.2, 0.1},
     {0, 50, 100}},
    {"subnormal x and densities",
     ramp(4, 0, kTiny),
     {kTiny, 2 * kTiny, kTiny, 0},
     {0, kTiny, 1, 100}},
    {"x near 1e300 a trillionth apart", ramp(5, 1e300, 1e288),
     ramp(5, 0.1, 0.1), ramp(5, 0, 25)},
    {"one row", {5}, {0.2}, {50}},
    {"every row the same",
     {3, 3, 3, 3},
     {0.2, 0.2, 0.2, 0.2},
     {50, 50, 50, 50}},
    {"NaN and infinities among the rows",
     {0, 1, kNaN, 3, kInf, 5, -kInf},
     {kInf, -kInf, 0.1, kNaN, 0.2, 0.1, 0.3},
     {kNaN, 10, -kInf, 50, 100, kInf, 0}},
    {"cumulative beyond 0 to 100",
     ramp(3, 0, 1),
     {0.1, 0.2, 0.1},
     {-kMax, 1e300, kMax}},
};

// One way to draw any of the profiles above. An empty list of values leaves the series as
// series_of made it.
struct Drawing {
  const char* why;
  PlotSettings settings;
  std::vector<double> values;  // the sample's, when any
  std::vector<PeakMark> peaks;
};

// Starts from the default settings, so an entry of the table names only what it changes. The
// lambdas must capture nothing, or they would not convert to a function pointer.
PlotSettings with(void (*set)(PlotSettings&)) {
  PlotSettings s;
  set(s);
  return s;
}

// Has to stay above kDrawings, which copies it: objects in one source file are initialised in the
// order of their definitions, and the copies would otherwise be taken before the values exist.
const std::vector<double> kFarValues = {-kMostFloat, -1,         0,    kTiny,
                                        1.5,         kMostFloat, kNaN, kInf};

const Drawing kDrawings[] = {
    {"as it comes", {}, {}, {}},
    {"--xrange over the whole double range",
     with([](PlotSettings& s) {
       // The width of this range, 2 * kMax, is itself infinite as a double.
       s.xrange = XRange{-kMax, kMax};
     }),
     {},
     {}},
    {"--xrange of one subnormal step",
     with([](PlotSettings& s) {
       s.xrange = XRange{0, kTiny};
     }),
     {},
     {}},
    {"--xrange of one ulp at 1e300",
     with([](PlotSettings& s) {
       // No double lies between these two ends, so any tick or midpoint computed between them
       // rounds to one of them.
       s.xrange = XRange{1e300, std::nextafter(1e300, kInf)};
     }),
     {},
     {}},
    {"--histogram 1e308 of far values",
     with([](PlotSettings& s) { s.histogram_width = 1e308; }),
     kFarValues,
     {}},
    {"--histogram of the largest double",
     with([](PlotSettings& s) { s.histogram_width = kMax; }),
     kFarValues,
     {}},
    {"--histogram 1e-300 of values near 0",
     with([](PlotSettings& s) { s.histogram_width = 1e-300; }),
     {0, 0, 1e-290, -1e-295},
     {}},
    {"--stack --rug of far values",
     with([](PlotSettings& s) {
       s.stack = true;
       s.rug = true;
     }),
     kFarValues,
     {}},
    {"the smallest picture, densities only, peaks anywhere",
     with([](PlotSettings& s) {
       // The peaks in this entry are not taken from any curve: their heights run from -kMax to
       // kMax, and their x may lie far outside the profile.
       s.width = 200;
       s.height = 200;
       s.cumulative = false;
     }),
     {},
     {{kMax, kMax}, {-kMax, kTiny}, {0, 1e300}, {3, 0.2}, {kTiny, -kMax}}},
    {"the largest picture, stacked, peaks anywhere",
     with([](PlotSettings& s) {
       s.width = kLargestPicture;
       s.height = kLargestPicture;
       s.stack = true;
     }),
     {},
     {{kMax, kMax}, {1e300, 0.1}, {5, kTiny}}},
};

// Each attribute's value and each text between tags (scanned by hand:
// std::regex recurses once a character, and path data is long).
std::vector<std::string> drawn_values(const std::string& svg) {
  // For <a x="1">t</a> this collects 1 and then t. An attribute's value is skipped whole, so a >
  // inside the quotes does not start a text.
  std::vector<std::string> out;
  for (std::size_t at = 0; at < svg.size(); ++at) {
    char close = 0;
    if (svg.compare(at, 2, "=\"") == 0) {
      close = '"';
      at += 2;
    } else if (svg[at] == '>') {
      close = '<';
      ++at;
    } else {
      continue;
    }
    std::size_t end = svg.find(close, at);
    // The > of the last closing tag has no < after it, which ends the scan.
    if (end == std::string::npos) break;
    out.push_back(svg.substr(at, end - at));
    // The loop's own increment then lands on the closing character. For an empty value this still
    // moves forward, since at already stands past the opening.
    at = end - 1;
  }
  return out;
}

// What is wrong with one value: NaN or infinity in any case, or a number
// too far out to be a place in a picture (labels in exponent form may name
// any value).
std::string fault(std::string value) {
  // The cast to unsigned char matters: std::tolower is undefined for a negative char, as bytes of
  // UTF-8 text can be.
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // Plain substring searches, so a label that merely contains these letters would count as a
  // fault; the names used in this test avoid them.
  if (value.find("nan") != std::string::npos) return "NaN";
  if (value.find("inf") != std::string::npos) return "infinity";
  // Signs are not part of a number here, so -20000000 is judged by its size like 20000000.
  const std::string digits = "0123456789.";
  for (std::size_t at = value.find_first_of(digits); at != std::string::npos;
       at = value.find_first_of(digits, at)) {
    std::size_t end = value.find_first_not_of(digits, at);
    if (end == std::string::npos) end = value.size();
    // In 1e300 the run "1" is followed by e and passes; the scan goes on at the e and then reads
    // 300 as a number of its own, which passes too.
    bool exponent_form = end < value.size() && value[end] == 'e';
    std::string number = value.substr(at, end - at);
    // A lone full stop, as in a name or a sentence, is a run of these characters too, and
    // std::stod would throw on it. A colour of six decimal digits is at most 999999 and stays
    // below the limit.
    if (!exponent_form && number != "." && std::stod(number) > 1e7)
      return "far out: " + number;
    at = end;
  }
  return {};
}

TEST(Extremes, EveryValueDrawsAPictureOfPlainNumbers) {
  for (const Data& data : kData) {
    for (const Drawing& drawing : kDrawings) {
      // Every profile is drawn in every way, next to an ordinary one that has to share the picture
      // with the extreme values.
      Series one =
          series_of({"data.prob", data.x, data.density, data.cumulative});
      if (!drawing.values.empty()) one.values = drawing.values;
      one.peaks = drawing.peaks;
      Series plain =
          series_of({"plain.prob", {0, 1, 2}, {0.1, 0.3, 0.1}, {0, 50, 100}});
      std::string svg;
      try {
        svg = render_svg({one, plain}, drawing.settings);
      } catch (const Error& e) {
        ADD_FAILURE() << data.why << ", " << drawing.why << ": " << e.what();
        // Without a picture the check below would fail in another way: on an empty string, size()
        // - 7 wraps round and substr throws.
        continue;
      }
      EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
      // The first fault of each picture.
      for (const std::string& value : drawn_values(svg)) {
        std::string wrong = fault(value);
        if (wrong.empty()) continue;
        ADD_FAILURE() << data.why << ", " << drawing.why << ": " << wrong
                      << " in \"" << value.substr(0, 200) << "\"";
        break;
      }
    }
  }
}

}  // namespace
}  // namespace plotting

namespace plotting {
namespace {

// Stacked panels that do not fit: the advice is a height pdplot accepts
// and that fits them, or, beyond the tallest picture, a group size that
// fits it while one more does not.
TEST(Extremes, AdviceForStackedPanelsIsFollowed) {
  // Returns the message of the refusal, or an empty string when the panels fit. All panels are
  // copies of one series, so only their number and the height decide.
  auto stacked = [](std::size_t panels, int height) {
    std::vector<Series> series(
        panels,
        series_of({"s.prob", {0, 1, 2}, {0.1, 0.3, 0.1}, {0, 50, 100}}));
    PlotSettings s;
    s.stack = true;
    s.height = height;
    s.title = "A title";
    try {
      render_svg(series, s);
      return std::string();
    } catch (const Error& e) {
      return std::string(e.what());
    }
  };
  // Both patterns are anchored at the end, so the advice must close the message.
  const std::regex height_advice("give --height ([0-9]+) or more$");
  const std::regex group_advice("groups of ([0-9]+) or fewer$");
  const struct {
    std::size_t panels;
    int height;
  } cases[] = {{5, 250},     {300, 500},   {396, 19000},
               {398, 19990}, {420, 20000}, {2000, 200}};
  // Each case is meant not to fit. One that did would give an empty message, match neither pattern
  // and be reported in the last branch.
  for (const auto& c : cases) {
    std::string message = stacked(c.panels, c.height);
    std::smatch m;
    if (std::regex_search(message, m, height_advice)) {
      // The height advised must be the smallest that works: h draws and h - 1 is refused.
      int h = std::stoi(m[1]);
      EXPECT_LE(h, kLargestPicture) << message;
      EXPECT_EQ(stacked(c.panels, h), "") << message;
      EXPECT_NE(stacked(c.panels, h - 1), "") << message;
    } else if (std::regex_search(message, m, group_advice)) {
      auto n = static_cast<std::size_t>(std::stoul(m[1]));
      // Advice on groups is right only if even the tallest picture cannot hold all the panels; n
      // must then be the largest group that fits.
      EXPECT_NE(stacked(c.panels, kLargestPicture), "") << message;
      EXPECT_EQ(stacked(n, kLargestPicture), "") << message;
      EXPECT_NE(stacked(n + 1, kLargestPicture), "") << message;
    } else {
      ADD_FAILURE() << c.panels << " panels at " << c.height
                    << " px: no advice in \"" << message << "\"";
    }
  }
}

}  // namespace
}  // namespace plotting
