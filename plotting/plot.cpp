/*
 * Turns a plot request into an SVG document. plot checks the options, settles the picture's size,
 * checks the log axis, moves each profile into a Series with its sample's values and peaks, and
 * hands the series to render_svg. The order matters: the height depends on the fitted settings,
 * and peaks are found on x as given before to_log_axis converts everything to log10 units. A
 * setting that cannot be drawn is refused by throwing an Error whose text names the command line
 * option.
 */
#include "plotting/plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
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
  // Without a precision, to_chars writes the shortest form that reads back exactly, which 32
  // characters always hold for a double. It adds no terminating zero, so the string is built from
  // the two pointers.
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
  // Without pairs the optional stays empty, and the finder judges the peaks from the profile
  // alone.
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
  // The count is capped while still a size_t, so that a huge one cannot wrap when it is narrowed
  // to int.
  std::size_t panels = std::min<std::size_t>(
      profiles, static_cast<std::size_t>(kLargestPicture));
  int wanted = kStackedMargins + kStackedPanel * static_cast<int>(panels);
  // The given height is a floor, not just a default: with a height of 400, three panels want 100 +
  // 3 * 130 = 490 and get it, while one wants 230 and stays at 400. clamp needs height to be no
  // greater than kLargestPicture.
  return std::clamp(wanted, height, kLargestPicture);
}

Error bin_width_refusal(const std::string& text) {
  return Error("--histogram needs a bin width above 0 in x units, not \"" +
               text + "\"");
}

Error band_refusal(const std::string& text) {
  return Error(
      "--band needs a confidence in percent above 0 and below 100, "
      "not \"" +
      text + "\"");
}

void check_plot_options(const PlotOptions& options) {
  const PlotSettings& s = options.picture;
  check_size("--width", s.width);
  check_size("--height", s.height);
  // Written as a negated comparison so that NaN is refused too; infinity passes that comparison
  // and needs its own test. A width of 0 is let through and means no histogram.
  if (!(s.histogram_width >= 0) || std::isinf(s.histogram_width)) {
    throw bin_width_refusal(number_text(s.histogram_width));
  }
  // 0 means no band. NaN differs from 0 and fails both comparisons, so it is refused here.
  if (s.band != 0 && !(s.band > 0 && s.band < 100))
    throw band_refusal(number_text(s.band));
  if (s.band > 0 && !s.edf) {
    throw Error("--band is for the samples' steps: give --cumulative too");
  }
  if (s.mark_ks && !s.edf) {
    throw Error("--mark ks is for the samples' steps: give --cumulative too");
  }
  if (s.mark_ks && s.stack) {
    throw Error(
        "--mark ks marks two samples' steps in one panel: leave out "
        "--stack");
  }
  if (s.same_scale && !s.stack) {
    throw Error("--same-scale is for stacked panels: give --stack too");
  }
  // Equal ends are refused as well, since they would leave an axis of no width.
  if (s.xrange &&
      !(std::isfinite(s.xrange->low) && std::isfinite(s.xrange->high) &&
        s.xrange->low < s.xrange->high)) {
    throw suite::range_refusal("--xrange", number_text(s.xrange->low) + ":" +
                                               number_text(s.xrange->high));
  }
}

namespace {

// log10 of x, NaN for x of 0 or below: a log axis has no place for them.
double log_of(double x) {
  return x > 0 ? std::log10(x) : std::numeric_limits<double>::quiet_NaN();
}

// Step 1 of a log axis: what it can draw, and why not.
void check_log_axis(const PlotRequest& request, PlotSettings& s) {
  const PlotOptions& o = request.options;
  // One estimate of ln x is enough to put the whole picture on a log axis; the first one is named
  // in the messages.
  if (!request.log_estimates.empty()) {
    const std::string& first = request.log_estimates.front();
    if (o.linear_x) {
      throw Error("--linear-x: " + first +
                  " is an estimate of ln x (kde --log), whose density is "
                  "read on a log x axis; leave out --linear-x");
    }
    s.log_x = true;
  }
  if (!s.log_x) return;
  if (o.linear_x) throw Error("--linear-x and --log-x: give one of them");
  const std::string why = request.log_estimates.empty()
                              ? std::string("--log-x")
                              : request.log_estimates.front() +
                                    " (an estimate of ln x) on a log x axis";
  if (s.histogram_width > 0) {
    throw Error("--histogram: bins of one width in x are not drawn for " + why +
                "; leave out --histogram");
  }
  // Must hold before the logarithms below are taken, and before to_log_axis converts the range.
  if (s.xrange && !(s.xrange->low > 0)) {
    throw Error("--xrange: " + why + " shows x above 0 only; give LOW above 0");
  }
  // Two different ends can share one logarithm: 1000 and the next double above it both round to 3,
  // which would leave an empty range.
  if (s.xrange && !(std::log10(s.xrange->low) < std::log10(s.xrange->high))) {
    throw suite::range_refusal("--xrange", number_text(s.xrange->low) + ":" +
                                               number_text(s.xrange->high));
  }
}

// Step 2: every x in log10 units.
void to_log_axis(std::vector<Series>& series, PlotSettings& s) {
  // Only x changes, so 0.01 becomes -2 and 1000 becomes 3, while densities keep their values.
  // Points at x of 0 or below stay in place as NaN, which keeps x and density matched by index; a
  // curve breaks there.
  for (Series& one : series) {
    for (double& x : one.profile.x) x = log_of(x);
    if (one.values) {
      for (double& v : *one.values) v = log_of(v);
    }
    for (PeakMark& peak : one.peaks) peak.x = log_of(peak.x);
  }
  if (s.xrange)
    s.xrange = XRange{std::log10(s.xrange->low), std::log10(s.xrange->high)};
}

}  // namespace

PlotResult plot(PlotRequest request) {
  if (request.profiles.empty()) throw Error("no profile to plot");
  if (!request.samples.empty() &&
      request.samples.size() != request.profiles.size()) {
    throw std::invalid_argument("plot: one sample a profile, or none");
  }
  const PlotOptions& options = request.options;
  check_plot_options(options);
  PlotSettings settings = options.picture;
  bool height_given = options.height_given;
  // A width above 0 is what marks a size as given; its height may still be 0, and then the height
  // from the settings stands.
  if (options.size.width > 0 && !options.size.physical &&
      options.font_points == 0) {
    // A size in pixels alone is --width and --height.
    settings.width = static_cast<int>(std::round(options.size.width));
    if (options.size.height > 0) {
      settings.height = static_cast<int>(std::round(options.size.height));
      height_given = true;
    }
    // The first check saw only the picture's own width and height, so the limits are applied again
    // to the rounded pixels.
    PlotOptions sized = options;
    sized.picture = settings;
    check_plot_options(sized);
  } else if (options.size.width > 0 || options.font_points > 0) {
    const bool sized = options.size.width > 0;
    settings.shown_width = sized ? options.size.width : settings.width;
    // 0 stands for a height still open; it is worked out from the final height further down.
    settings.shown_height = sized          ? options.size.height
                            : height_given ? settings.height
                                           : 0;
    double points = options.font_points > 0
                        ? options.font_points
                        : default_font_points(settings.shown_width);
    fit_for_print(
        settings, points,
        sized ? options.size_text : std::to_string(settings.width) + "px");
    height_given = settings.shown_height > 0;
  }
  // Has to follow the fitting above, which may change the settings this height is computed from.
  settings.height =
      picture_height(settings, height_given, request.profiles.size());
  if (settings.shown_width > 0) {
    // Keeps the drawing's proportions: a drawing 800 wide and 600 high shown 400 wide is shown 300
    // high.
    settings.shown_height =
        settings.height * settings.shown_width / settings.width;
  }
  // May switch settings.log_x on, which decides the conversion below, and refuses a bad request
  // before any profile is moved.
  check_log_axis(request, settings);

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
      // Points into the request's sample, so that sample may be reset only after peaks_of has used
      // it.
      pairs = &request.samples[i]->pairs;
      one.values.emplace(pairs->value.begin(), pairs->value.end());
    }
    if (options.peaks)
      one.peaks = peaks_of(one.profile, options.peak_options, pairs);
    if (pairs) request.samples[i].reset();
  }
  // Tested only now because it needs to know which series really received values.
  if (settings.mark_ks &&
      (series.size() != 2 || !series[0].values || !series[1].values)) {
    throw Error(
        "--mark ks compares two samples: give two profiles, each "
        "with its sample, not " +
        std::to_string(series.size()));
  }
  if (settings.log_x) to_log_axis(series, settings);
  PlotResult result;
  result.svg = render_svg(series, settings);
  result.width = settings.width;
  result.height = settings.height;
  // The reported size is the shown one, rounded to whole pixels, not the size of the drawing's own
  // coordinates.
  if (settings.shown_width > 0) {
    result.width = static_cast<int>(std::round(settings.shown_width));
    result.height = static_cast<int>(std::round(settings.shown_height));
  }
  return result;
}

}  // namespace plotting
