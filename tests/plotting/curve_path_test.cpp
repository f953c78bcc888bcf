#include "plotting/curve_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace plotting {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Pt {
  double x, y;
};

// The path read back: one list of points per "M" piece.
std::vector<std::vector<Pt>> pieces(const std::string& d) {
  std::vector<std::vector<Pt>> out;
  const char* p = d.c_str();
  std::vector<double> numbers;
  auto flush = [&] {
    if (numbers.empty()) return;
    std::vector<Pt> piece;
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
      piece.push_back({numbers[i], numbers[i + 1]});
    }
    out.push_back(piece);
    numbers.clear();
  };
  while (*p) {
    if (*p == 'M') {
      flush();
      ++p;
    } else if (*p == 'h') {  // the dot of a lone point: "h0"
      p += 2;
    } else if (*p == ' ') {
      ++p;
    } else {
      char* end;
      numbers.push_back(std::strtod(p, &end));
      if (end == p) ADD_FAILURE() << "bad path text at " << p;
      p = end;
    }
  }
  flush();
  return out;
}

// x and y both map 1:1 onto pixels: 0..1000 onto a 1000 px box, y upwards.
const Frame kUnitFrame{0, 1000, 0, 1000, 0, 0, 1000, 1000};

TEST(CurvePath, NonFiniteValuesBreakTheLine) {
  struct Case {
    std::vector<double> xs, ys;
    std::size_t pieces;
    const char* why;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 1, "all finite"},
      {{1, 2, 3, 4, 5}, {1, 2, kNaN, 4, 5}, 2, "NaN density"},
      {{1, 2, 3, 4, 5}, {1, -kInf, 3, kInf, 5}, 3, "infinities"},
      {{1, kNaN, 3, 4, 5}, {1, 2, 3, 4, 5}, 2, "NaN x"},
      {{1, 2, 3, 4, 5}, {kNaN, kNaN, 3, kNaN, kNaN}, 1, "a lone point"},
      {{1, 2, 3}, {kNaN, -kNaN, kInf}, 0, "nothing finite"},
  };
  for (const auto& c : cases) {
    std::string d = curve_path(c.xs, c.ys, kUnitFrame);
    EXPECT_EQ(pieces(d).size(), c.pieces) << c.why << ": " << d;
  }
  EXPECT_EQ(curve_path(std::vector<double>{1, 2, 3},
                       std::vector<double>{kNaN, 2, kNaN}, kUnitFrame),
            "M2 998h0");
}

TEST(CurvePath, CoordinatesAreRoundedToATenthOfAPixel) {
  std::vector<double> xs{0.04, 10.26, 20.5, 33.333};
  std::vector<double> ys{0.04, 300.57, 1000, -2.26};
  std::string d = curve_path(xs, ys, kUnitFrame);
  EXPECT_EQ(d, "M0 1000 10.3 699.4 20.5 0 33.3 1002.3");
}

// A profile of 16384 rows over a 600 px wide box, as the largest files
// give: a smooth hump with a spike and a dip one row wide.
struct Sample {
  std::vector<double> xs, ys;
};
Sample spiky_profile() {
  Sample s;
  for (int i = 0; i < 16384; ++i) {
    double x = i * 0.0625;
    double y = 0.3 * std::exp(-(x - 400) * (x - 400) / 5000.0);
    if (i == 5000) y = 0.9;
    if (i == 6500) y = 0.0;
    s.xs.push_back(x);
    s.ys.push_back(y);
  }
  return s;
}
const Frame kWideFrame{0, 1024, 0, 1, 50, 20, 600, 400};

// Per pixel column, the thinned line spans the heights of the data, to the
// 0.2 px thinning tolerance and the rounding: no peak or dip is lost,
// however narrow.
TEST(CurvePath, ThinningKeepsEveryColumnsHighestAndLowestPoint) {
  Sample s = spiky_profile();
  std::string d = curve_path(s.xs, s.ys, kWideFrame);
  auto got = pieces(d);
  ASSERT_EQ(got.size(), 1u);

  std::map<int, std::pair<double, double>> want, have;  // column -> y range
  auto widen = [](auto& m, double x, double y) {
    int c = static_cast<int>(std::floor(x));
    auto it = m.find(c);
    if (it == m.end()) {
      m[c] = {y, y};
    } else {
      it->second.first = std::min(it->second.first, y);
      it->second.second = std::max(it->second.second, y);
    }
  };
  for (std::size_t i = 0; i < s.xs.size(); ++i) {
    widen(want, kWideFrame.px(s.xs[i]), kWideFrame.py(s.ys[i]));
  }
  // Segments crossing a column count for it at their crossing heights.
  const auto& pts = got[0];
  for (std::size_t i = 0; i < pts.size(); ++i) {
    widen(have, pts[i].x, pts[i].y);
    if (i > 0) {
      Pt a = pts[i - 1], b = pts[i];
      for (double c = std::ceil(std::min(a.x, b.x)); c < std::max(a.x, b.x);
           ++c) {
        double t = (c - a.x) / (b.x - a.x);
        widen(have, c, a.y + t * (b.y - a.y));
        widen(have, c - 1e-9, a.y + t * (b.y - a.y));
      }
    }
  }
  for (const auto& [column, range] : want) {
    ASSERT_TRUE(have.count(column)) << "column " << column;
    EXPECT_LE(have[column].first, range.first + 0.251) << "column " << column;
    EXPECT_GE(have[column].second, range.second - 0.251) << "column " << column;
  }
  // The spike's top (y = 0.9) and the dip's bottom (y = 0, inside the hump)
  // are kept exactly.
  auto at = [&](double x, double y) {
    return std::any_of(pts.begin(), pts.end(), [&](Pt p) {
      return std::fabs(p.x - x) < 0.051 && std::fabs(p.y - y) < 0.051;
    });
  };
  EXPECT_TRUE(at(kWideFrame.px(5000 * 0.0625), kWideFrame.py(0.9)));
  EXPECT_TRUE(at(kWideFrame.px(6500 * 0.0625), kWideFrame.py(0.0)));
}

// Thinning keeps the drawn shape: every data point lies within a pixel of
// the thinned line, which holds a few points per column at most.
TEST(CurvePath, ThinnedLineFollowsTheDataAndStaysSmall) {
  Sample s = spiky_profile();
  std::string d = curve_path(s.xs, s.ys, kWideFrame);
  auto got = pieces(d);
  ASSERT_EQ(got.size(), 1u);
  const auto& pts = got[0];
  EXPECT_LE(pts.size(), 4u * 600);
  EXPECT_LT(d.size(), 12000u) << "16384 rows in 600 px";

  auto distance = [](Pt p, Pt a, Pt b) {
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t =
        len2 > 0
            ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0)
            : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
  };
  std::size_t seg = 0;
  for (std::size_t i = 0; i < s.xs.size(); ++i) {
    Pt p{kWideFrame.px(s.xs[i]), kWideFrame.py(s.ys[i])};
    // The data run left to right, so the nearby segments are found by x.
    while (seg + 1 < pts.size() - 1 && pts[seg + 1].x < p.x - 1) ++seg;
    double best = 1e9;
    for (std::size_t k = seg; k + 1 < pts.size() && pts[k].x <= p.x + 1; ++k) {
      best = std::min(best, distance(p, pts[k], pts[k + 1]));
    }
    ASSERT_LE(best, 1.0) << "row " << i << " at " << p.x << "," << p.y;
  }
}

TEST(CurvePath, FarOffPointsStayNumbers) {
  std::vector<double> xs{0, 1, 2};
  std::vector<double> ys{0, 1e300, -1e300};
  std::string d = curve_path(xs, ys, kUnitFrame);
  EXPECT_TRUE(std::regex_match(d, std::regex("M[-0-9. ]+"))) << d;
  EXPECT_EQ(pieces(d).at(0).size(), 3u);
}

}  // namespace
}  // namespace plotting
