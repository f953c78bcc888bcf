#include "plotting/plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "suite/options.h"

namespace plotting {

namespace {

// A stacked picture is as tall as its panels need unless a height is given.
constexpr int kStackedPanel = 130;
constexpr int kStackedMargins = 100;

// The shortest text that reads back as `v`, as an option's value.
std::string number_text(double v) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

void check_size(const char* option, int pixels) {
  if (pixels < kSmallestPicture || pixels > kLargestPicture) {
    throw Error(std::string(option) + " needs a whole number of pixels from " +
                std::to_string(kSmallestPicture) + " to " +
                std::to_string(kLargestPicture) + ", not \"" +
                std::to_string(pixels) + "\"");
  }
}

// The peaks pdstats peaks finds, by the one finder and its defaults.
std::vector<PeakMark> peaks_of(const Profile& profile,
                               const profiles::PeakOptions& options,
                               const samples::SamplePairs* pairs) {
  std::optional<profiles::PeakSample> sample;
  if (pairs) sample = profiles::PeakSample{pairs->value, pairs->error};
  std::vector<PeakMark> marks;
  for (const profiles::Peak& p : profiles::find_peaks(profile, options, sample))
    marks.push_back({p.x, p.density});
  return marks;
}

}  // namespace

int picture_height(const PlotSettings& picture, bool height_given,
                   std::size_t profiles) {
  const int height = picture.height;
  if (!picture.stack || height_given) return height;
  std::size_t panels = std::min<std::size_t>(
      profiles, static_cast<std::size_t>(kLargestPicture));
  int wanted = kStackedMargins + kStackedPanel * static_cast<int>(panels);
  return std::clamp(wanted, height, kLargestPicture);
}

Error bin_width_refusal(const std::string& text) {
  return Error("--histogram needs a bin width above 0 in x units, not \"" +
               text + "\"");
}

void check_plot_options(const PlotOptions& options) {
  const PlotSettings& s = options.picture;
  check_size("--width", s.width);
  check_size("--height", s.height);
  if (!(s.histogram_width >= 0) || std::isinf(s.histogram_width)) {
    throw bin_width_refusal(number_text(s.histogram_width));
  }
  if (s.same_scale && !s.stack) {
    throw Error("--same-scale is for stacked panels: give --stack too");
  }
  if (s.xrange &&
      !(std::isfinite(s.xrange->low) && std::isfinite(s.xrange->high) &&
        s.xrange->low < s.xrange->high)) {
    throw suite::range_refusal("--xrange", number_text(s.xrange->low) + ":" +
                                               number_text(s.xrange->high));
  }
}

PlotResult plot(PlotRequest request) {
  if (request.profiles.empty()) throw Error("no profile to plot");
  if (!request.samples.empty() &&
      request.samples.size() != request.profiles.size()) {
    throw std::invalid_argument("plot: one sample a profile, or none");
  }
  const PlotOptions& options = request.options;
  check_plot_options(options);
  PlotSettings settings = options.picture;
  settings.height = picture_height(options.picture, options.height_given,
                                   request.profiles.size());

  // What the drawing does not use is let go as each series is made: the
  // profiles' texts and each sample once its values are copied.
  std::vector<Series> series(request.profiles.size());
  for (std::size_t i = 0; i < series.size(); ++i) {
    Series& one = series[i];
    samples::NamedProfile& profile = request.profiles[i];
    one.profile = std::move(profile.profile);
    one.label = std::move(profile.name);
    profile = {};
    const samples::SamplePairs* pairs = nullptr;
    if (!request.samples.empty() && request.samples[i]) {
      pairs = &request.samples[i]->pairs;
      one.values.emplace(pairs->value.begin(), pairs->value.end());
    }
    if (options.peaks)
      one.peaks = peaks_of(one.profile, options.peak_options, pairs);
    if (pairs) request.samples[i].reset();
  }
  PlotResult result;
  result.svg = render_svg(series, settings);
  result.width = settings.width;
  result.height = settings.height;
  return result;
}

}  // namespace plotting
