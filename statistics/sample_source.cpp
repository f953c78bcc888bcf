#include "statistics/sample_source.h"

#include <sys/stat.h>

#include "profiles/profile_file.h"
#include "samples/kde_file.h"
#include "samples/sample_fit.h"
#include "statistics/parallel.h"
#include "suite/error.h"

namespace statistics {

namespace {

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void check_samples_fit(const ProfileSamples& samples,
                       const std::vector<const profiles::Profile*>& profiles) {
  // A profile is read again for its rows' text: a pipe or a FIFO cannot be.
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    if (samples.pairs[i] && !is_regular_file(profiles[i]->name)) {
      throw suite::Error(
          profiles[i]->name +
          " is a pipe or a FIFO, which cannot be read again to check its "
          "sample " +
          samples.files[i] +
          " against it: save the profile to a file, or give --no-samples");
    }
  }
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

// A column is never left empty without a word.
void tell(suite::Notes& notes, const std::string& profile, std::string text) {
  notes.push_back({profile, std::move(text)});
}

}  // namespace

samples::SamplePairs read_sample_or_fail(const std::string& file,
                                         samples::SampleKinds kinds,
                                         samples::GrainNames names) {
  // Samples are read one after the other: a caller that may stop the run
  // (parallel.h) is heard between two.
  stop_point();
  try {
    return samples::read_sample_file(file, kinds, names);
  } catch (const samples::SampleReadError& failure) {
    if (failure.values_only()) throw suite::Error(needs_errors(file));
    std::string where = file;
    if (failure.line() > 0) where += ":" + std::to_string(failure.line());
    throw suite::Error("sample " + where + ": " + failure.finding() +
                       " (pdstats check " + file + " says more)");
  }
}

std::string sample_file_of(const std::string& profile, const char* left_out,
                           suite::Notes& notes) {
  // A stream's sample is never looked for beside it: it cannot be checked
  // against the stream.
  if (!is_regular_file(profile)) {
    if (left_out) {
      tell(notes, profile,
           "pdstats: no sample is taken for " + profile +
               ", a pipe or a FIFO, which cannot be read again to check one "
               "against it: " +
               left_out + "; save the profile to a file to use its sample");
    }
    return "";
  }
  samples::SampleSearch search = samples::find_sample_of(profile);
  if (search.found.empty() && left_out) {
    tell(notes, profile,
         "pdstats: no sample found for " + profile + search.places_tried() +
             ": " + left_out +
             "; give its sample with --samples FILE..., or --no-samples for "
             "none");
  }
  return search.found;
}

ProfileSamples load_samples(const SampleChoice& choice, suite::Notes& notes) {
  ProfileSamples samples;
  for (std::size_t i = 0; i < choice.profiles.size(); ++i) {
    std::string file;
    if (!choice.samples.empty()) {
      file = choice.samples[i];
    } else if (!choice.none) {
      file = sample_file_of(choice.profiles[i], choice.left_out, notes);
    }
    samples.files.push_back(file);
    // In order, so that the first sample that cannot be read is the one
    // told.
    if (file.empty()) {
      samples.pairs.emplace_back();
    } else {
      samples.pairs.emplace_back(read_sample_or_fail(file));
    }
  }
  return samples;
}

ProfileSamples load_fitting_samples(
    const SampleChoice& choice,
    const std::vector<const profiles::Profile*>& profiles,
    suite::Notes& notes) {
  ProfileSamples samples = load_samples(choice, notes);
  check_samples_fit(samples, profiles);
  return samples;
}

ProfileSamples load_fitting_samples(const SampleChoice& choice,
                                    const ProfileSet& set,
                                    suite::Notes& notes) {
  std::vector<const profiles::Profile*> profiles;
  for (const auto& p : set.profiles) profiles.push_back(&p);
  return load_fitting_samples(choice, profiles, notes);
}

}  // namespace statistics
