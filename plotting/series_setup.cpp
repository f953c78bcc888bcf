#include "plotting/series_setup.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "profiles/peaks.h"
#include "profiles/profile_file.h"
#include "samples/kde_file.h"
#include "samples/sample_file.h"
#include "samples/sample_fit.h"
#include "writing/tool_run.h"

namespace plotting {

namespace {

// Two profiles of one sample name from different folders are told apart
// in the legend by the ends of their paths.
void tell_same_names_apart(std::vector<Series>& series) {
  std::vector<std::string> paths;
  paths.reserve(series.size());
  for (const Series& one : series) paths.push_back(one.profile.name);
  std::vector<std::string> names = profiles::distinct_names(paths);
  for (std::size_t i = 0; i < series.size(); ++i) series[i].label = names[i];
}

// NAME is a profile's path as given or, where that names none, its sample
// name, which must then be one profile's only.
void apply_label(std::vector<Series>& series, const std::string& name,
                 const std::string& text) {
  for (Series& one : series) {
    if (one.profile.name == name) {
      one.label = text;
      return;
    }
  }
  std::vector<Series*> named;
  for (Series& one : series) {
    if (profiles::sample_name(one.profile.name) == name) named.push_back(&one);
  }
  if (named.empty()) {
    throw Error("--label " + name + ": no profile of that name is plotted");
  }
  if (named.size() > 1) {
    throw Error("--label " + name + ": " + std::to_string(named.size()) +
                " profiles have that name; give the path of the one meant");
  }
  named.front()->label = text;
}

// The sample file of the i-th profile: the one given, else the one beside
// it when the rug or histogram needs it, or where there is one for the
// pairs rule of the peaks; empty when there is none to read.
std::string sample_file_of(const CommandLine& cl, std::size_t i) {
  if (!cl.samples.empty()) return cl.samples[i];
  bool pairs_rule = cl.peaks && cl.peak_options.min_pairs > 0;
  bool marks = cl.settings.rug || cl.settings.histogram_width > 0;
  if (!pairs_rule && !marks) return "";
  samples::SampleSearch search = samples::find_sample_of(cl.files[i]);
  if (!search.found.empty()) return search.found;
  if (marks) {
    const char* option = cl.settings.rug ? "--rug" : "--histogram";
    throw Error(std::string(option) + " needs the sample file of " +
                cl.files[i] + ": give --samples, or keep the sample " +
                profiles::sample_name(cl.files[i]) + " beside its profile");
  }
  // Said on standard error: the peaks are found, without the pairs rule.
  std::string note = "pdplot: no sample found for " + cl.files[i] +
                     search.places_tried() +
                     ": its peaks are marked without the --min-pairs rule; "
                     "give its sample with --samples FILE..., or "
                     "--min-pairs 0";
  std::fprintf(stderr, "%s\n", writing::one_line(note).c_str());
  return "";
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

std::vector<Series> load_series(const CommandLine& cl,
                                std::vector<std::string>& inputs) {
  std::vector<Series> series;
  series.reserve(cl.files.size());
  // The texts stay for the check of the samples.
  std::vector<std::string> texts;
  for (const auto& file : cl.files) {
    texts.emplace_back();
    series.push_back(
        series_of(profiles::read_profile(file, nullptr, &texts.back())));
  }
  tell_same_names_apart(series);
  for (const auto& [name, text] : cl.labels) apply_label(series, name, text);
  for (std::size_t i = 0; i < series.size(); ++i) {
    std::string sample = sample_file_of(cl, i);
    std::optional<samples::SamplePairs> pairs;
    if (!sample.empty()) {
      pairs = samples::read_sample_file(sample);
      samples::check_sample_of_profile(*pairs, sample, series[i].profile,
                                       texts[i]);
      series[i].values.emplace(pairs->value.begin(), pairs->value.end());
      inputs.push_back(sample);
    }
    if (cl.peaks) {
      series[i].peaks = peaks_of(series[i].profile, cl.peak_options,
                                 pairs ? &*pairs : nullptr);
    }
  }
  return series;
}

}  // namespace plotting
