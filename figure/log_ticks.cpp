#include "figure/log_ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "figure/svg_writer.h"

namespace figure {

namespace {

// Beyond these powers a label is written in exponent form.
constexpr int kPlainDecades = 6;
// Ticks between two decades are marked where the axis spans no more.
constexpr double kMarkedDecades = 6;

// m times 10^k as a reader writes it: 200, 0.05, 3e-9.
std::string value_label(int m, int k) {
  char buf[32];
  if (k >= 0 && k <= kPlainDecades) {
    std::snprintf(buf, sizeof buf, "%.0f", m * std::pow(10.0, k));
  } else if (k < 0 && k >= -kPlainDecades) {
    std::snprintf(buf, sizeof buf, "%.*f", -k, m / std::pow(10.0, -k));
  } else {
    std::snprintf(buf, sizeof buf, "%de%d", m, k);
  }
  return buf;
}

struct Tick {
  int m, k;  // m times 10^k
  double at() const { return k + std::log10(static_cast<double>(m)); }
};

// Step 2: whether tick t is labelled at `level`: 0 every tick, 1 the 1, 2
// and 5 of each decade, 2 the decades, 3 and up every (level - 1)th
// decade.
bool labelled(const Tick& t, int level) {
  if (level == 0) return true;
  if (level == 1) return t.m == 1 || t.m == 2 || t.m == 5;
  if (t.m != 1) return false;
  int every = std::max(1, level - 1);
  return ((t.k % every) + every) % every == 0;
}

}  // namespace

Ticks log_ticks(double low, double high, double length, bool within) {
  // Step 1: the ticks from the one at or below low to the one at or above
  // high, every m of each decade where the span allows, else decades.
  const double hair = 1e-9;
  const bool marked = high - low <= kMarkedDecades;
  int first_k = static_cast<int>(std::floor(low + hair));
  int last_k = static_cast<int>(std::ceil(high - hair));
  std::vector<Tick> all;
  for (int k = first_k; k <= last_k; ++k) {
    for (int m = 1; m <= (marked ? 9 : 1); ++m) all.push_back({m, k});
  }
  auto below = std::find_if(all.rbegin(), all.rend(), [&](const Tick& t) {
    return t.at() <= low + hair;
  });
  auto above = std::find_if(all.begin(), all.end(), [&](const Tick& t) {
    return t.at() >= high - hair;
  });
  std::size_t from = below == all.rend()
                         ? 0
                         : static_cast<std::size_t>(all.rend() - below) - 1;
  std::size_t to = above == all.end()
                       ? all.size() - 1
                       : static_cast<std::size_t>(above - all.begin());
  std::vector<Tick> ticks;
  for (std::size_t i = from; i <= to && i < all.size(); ++i) {
    if (within && (all[i].at() < low - hair || all[i].at() > high + hair))
      continue;
    ticks.push_back(all[i]);
  }
  if (ticks.empty()) ticks.push_back({1, first_k});
  double axis_low = within ? low : ticks.front().at();
  double axis_high = within ? high : ticks.back().at();
  double span = std::max(axis_high - axis_low, hair);

  // Step 2: the most labels that leave room between each other, at least
  // one where any tick is.
  for (int level = marked ? (high - low < 1 ? 0 : 1) : 2;; ++level) {
    Ticks out;
    double last_right = -1e300;
    bool crowded = false;
    std::size_t shown = 0;
    for (const Tick& t : ticks) {
      std::string label = labelled(t, level) ? value_label(t.m, t.k) : "";
      double at = (t.at() - axis_low) / span * length;
      if (!label.empty()) {
        double half = text_width(label, kTickFont) / 2 + 6;
        if (at - half < last_right) crowded = true;
        last_right = at + half;
        ++shown;
      }
      out.values.push_back(t.at());
      out.labels.push_back(std::move(label));
    }
    if ((!crowded && shown > 0) || level > last_k - first_k + 2) return out;
  }
}

}  // namespace figure
