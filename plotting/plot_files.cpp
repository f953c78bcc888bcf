/*
 * Prepares profile files and their samples for a plot. read_profile_files comes first and keeps
 * each path as the profile's label; the other functions use that label to rename profiles, find
 * the sample file that belongs to one, and tell which are estimates of ln x. A sample is checked
 * against its profile before it is returned.
 */
#include "plotting/plot_files.h"

#include <filesystem>
#include <system_error>

#include "profiles/profile_file.h"
#include "samples/kde_file.h"
#include "samples/sample_file.h"
#include "samples/sample_fit.h"
#include "writing/tool_run.h"

namespace plotting {

std::vector<samples::NamedProfile> read_profile_files(
    const std::vector<std::string>& files) {
  std::vector<samples::NamedProfile> read;
  read.reserve(files.size());
  // Names are made from the whole list at once, since telling them apart takes all the paths.
  std::vector<std::string> names = profiles::distinct_names(files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The x column's text is left out: the plot needs none.
    samples::NamedProfile& one = read.emplace_back();
    one.profile = profiles::read_profile(files[i], nullptr, &one.row_texts);
    one.name = std::move(names[i]);
    one.label = files[i];
  }
  return read;
}

namespace {

void apply_label(std::vector<samples::NamedProfile>& profiles,
                 const std::string& name, const std::string& text) {
  // An exact path wins over a derived name, and the first profile with that path takes the text.
  // Matching goes by label, which is never changed here, so an earlier renaming cannot hide a
  // profile from a later one.
  for (samples::NamedProfile& one : profiles) {
    if (one.label == name) {
      one.name = text;
      return;
    }
  }
  std::vector<samples::NamedProfile*> named;
  for (samples::NamedProfile& one : profiles) {
    if (profiles::sample_name(one.label) == name) named.push_back(&one);
  }
  if (named.empty()) {
    throw Error("--label " + name + ": no profile of that name is plotted");
  }
  if (named.size() > 1) {
    throw Error("--label " + name + ": " + std::to_string(named.size()) +
                " profiles have that name; give the path of the one meant");
  }
  named.front()->name = text;
}

}  // namespace

void apply_labels(
    std::vector<samples::NamedProfile>& profiles,
    const std::vector<std::pair<std::string, std::string>>& labels) {
  // Applied in order, so a later text for the same profile replaces an earlier one.
  for (const auto& [name, text] : labels) apply_label(profiles, name, text);
}

void check_sample_made(const samples::NamedSample& sample,
                       const samples::NamedProfile& profile) {
  samples::check_sample_of_profile(sample.pairs, sample.label, profile.profile,
                                   profile.row_texts);
}

samples::NamedSample given_sample(const std::string& path,
                                  const samples::NamedProfile& profile) {
  samples::NamedSample sample{profiles::sample_name(path), path,
                              samples::read_sample_file(path)};
  // Runs while the pairs are still whole, before their lines and labels are emptied below.
  check_sample_made(sample, profile);
  // Only the pairs are drawn: their lines and grain names are let go.
  sample.pairs.line = {};
  sample.pairs.label = {};
  return sample;
}

std::optional<samples::NamedSample> sample_beside(
    const samples::NamedProfile& profile, const PlotOptions& options,
    suite::Notes& notes) {
  const PlotSettings& s = options.picture;
  // With min_pairs at 0 the peaks need no sample, so none is looked for on their account.
  bool pairs_rule = options.peaks && options.peak_options.min_pairs > 0;
  bool marks = s.rug || s.histogram_width > 0 || s.edf;
  if (!pairs_rule && !marks) return std::nullopt;
  const std::string& file = profile.label;
  samples::SampleSearch search = samples::find_sample_of(file);
  if (!search.found.empty()) return given_sample(search.found, profile);
  // Marks cannot be drawn without a sample, so its absence is an error; peaks alone can do
  // without, and get a note instead. When several marks are asked for, the message names the first
  // of rug, histogram and cumulative.
  if (marks) {
    const char* option = s.rug                   ? "--rug"
                         : s.histogram_width > 0 ? "--histogram"
                                                 : "--cumulative";
    throw Error(std::string(option) + " needs the sample file of " + file +
                ": give --samples, or keep the sample " +
                profiles::sample_name(file) + " beside its profile");
  }
  notes.push_back(
      {profile.label,
       writing::one_line("pdplot: no sample found for " + file +
                         search.places_tried() +
                         ": its peaks are marked without the --min-pairs "
                         "rule; give its sample with --samples FILE..., or "
                         "--min-pairs 0")});
  return std::nullopt;
}

std::vector<std::string> log_estimates(
    const std::vector<samples::NamedProfile>& profiles) {
  std::vector<std::string> found;
  for (const samples::NamedProfile& p : profiles) {
    const std::string& path = p.label;
    // The length test keeps the subtraction from wrapping on paths shorter than the ending.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".kde") != 0)
      continue;
    std::error_code ec;
    // With ec passed, a failed lookup does not throw; it counts as no record, and the profile is
    // taken as an ordinary one.
    if (!std::filesystem::exists(profiles::kde_record_path(path), ec)) continue;
    samples::KdeSettings settings;
    try {
      settings = samples::read_kde_settings(path);
    } catch (const suite::Error& e) {
      throw suite::Error(std::string(e.what()) +
                         ": make it again with pdstats kde");
    }
    if (settings.log) found.push_back(path);
  }
  return found;
}

}  // namespace plotting
