#include "statistics/sample_source.h"

#include "profiles/error.h"
#include "profiles/profile_file.h"
#include "samples/sample_fit.h"
#include "statistics/parallel.h"

namespace stats {

namespace {

void check_samples_fit(const ProfileSamples& samples,
                       const std::vector<const profiles::Profile*>& profiles) {
  parallel_for(profiles.size(), [&](std::size_t i) {
    const auto& pairs = samples.pairs[i];
    if (pairs) {
      // Read again: the sets keep only the parsed rows, and the texts of
      // 1,000 profiles would take more room than those.
      std::string text;
      profiles::read_profile(profiles[i]->name, nullptr, &text);
      samples::check_sample_of_profile(*pairs, samples.files[i], *profiles[i],
                                       text);
    }
  });
}

}  // namespace

bool ProfileSamples::any() const {
  for (const auto& p : pairs) {
    if (p) return true;
  }
  return false;
}

samples::SamplePairs read_sample_or_fail(const std::string& file) {
  // Samples are read one after the other: a caller that may stop the run
  // (parallel.h) is heard between two.
  stop_point();
  try {
    return samples::read_sample_file(file);
  } catch (const samples::SampleReadError& failure) {
    std::string where = file;
    if (failure.line() > 0) where += ":" + std::to_string(failure.line());
    throw profiles::Error("sample " + where + ": " + failure.finding() +
                          " (pdstats check " + file + " says more)");
  }
}

ProfileSamples load_samples(const CommandLine& cl) {
  ProfileSamples samples;
  for (std::size_t i = 0; i < cl.files.size(); ++i) {
    std::string file;
    if (!cl.samples.empty()) {
      file = cl.samples[i];
    } else if (!cl.no_samples) {
      file = profiles::sample_file_beside(cl.files[i]);
    }
    samples.files.push_back(file);
    // One file at a time: the reader's unit is the run-time's, one for the
    // process.
    if (file.empty()) {
      samples.pairs.emplace_back();
    } else {
      samples.pairs.emplace_back(read_sample_or_fail(file));
    }
  }
  return samples;
}

ProfileSamples load_fitting_samples(
    const CommandLine& cl,
    const std::vector<const profiles::Profile*>& profiles) {
  ProfileSamples samples = load_samples(cl);
  check_samples_fit(samples, profiles);
  return samples;
}

ProfileSamples load_fitting_samples(const CommandLine& cl,
                                    const ProfileSet& set) {
  std::vector<const profiles::Profile*> profiles;
  for (const auto& p : set.profiles) profiles.push_back(&p);
  return load_fitting_samples(cl, profiles);
}

}  // namespace stats
