#include "statistics/sample_source.h"

#include <sys/stat.h>

#include <cstdio>

#include "profiles/profile_file.h"
#include "samples/kde_file.h"
#include "samples/sample_diagnosis.h"
#include "samples/sample_fit.h"
#include "statistics/parallel.h"
#include "suite/error.h"
#include "writing/tool_run.h"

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

}  // namespace

bool ProfileSamples::any() const {
  for (const auto& p : pairs) {
    if (p) return true;
  }
  return false;
}

samples::SamplePairs read_sample_or_fail(const std::string& file,
                                         samples::SampleKinds kinds,
                                         samples::GrainNames names) {
  // Samples are read one after the other: a caller that may stop the run
  // (parallel.h) is heard between two.
  stop_point();
  try {
    return samples::read_sample_file(file, kinds, names);
  } catch (const samples::SampleReadError& failure) {
    if (failure.values_only()) {
      throw suite::Error(file + " is " + samples::values_only_why() +
                         "; this command needs its errors");
    }
    std::string where = file;
    if (failure.line() > 0) where += ":" + std::to_string(failure.line());
    throw suite::Error("sample " + where + ": " + failure.finding() +
                       " (pdstats check " + file + " says more)");
  }
}

namespace {

// What a command leaves out of a profile whose sample is not there.
const char* left_without_sample(Verb verb) {
  switch (verb) {
    case Verb::Compare:
      return "its n, KS and Kuiper columns stay empty";
    case Verb::Peaks:
      return "its peaks have no pairs count and no --min-pairs rule";
    default:
      // Map's KS distance refuses a profile without its sample by itself.
      return nullptr;
  }
}

// Said on standard error: a column is never left empty without a word.
void tell(const std::string& note) {
  std::fprintf(stderr, "%s\n", writing::one_line(note).c_str());
}

void tell_sample_missing(const CommandLine& cl, const std::string& profile,
                         const samples::SampleSearch& search) {
  if (left_without_sample(cl.verb) == nullptr) return;
  std::string note =
      "pdstats: no sample found for " + profile + search.places_tried() + ": " +
      std::string(left_without_sample(cl.verb)) +
      "; give its sample with --samples FILE..., or --no-samples for none";
  tell(note);
}

void tell_stream_unchecked(const CommandLine& cl, const std::string& profile) {
  if (left_without_sample(cl.verb) == nullptr) return;
  std::string note =
      "pdstats: no sample is taken for " + profile +
      ", a pipe or a FIFO, which cannot be read again to check one against "
      "it: " +
      std::string(left_without_sample(cl.verb)) +
      "; save the profile to a file to use its sample";
  tell(note);
}

}  // namespace

ProfileSamples load_samples(const CommandLine& cl) {
  ProfileSamples samples;
  for (std::size_t i = 0; i < cl.files.size(); ++i) {
    std::string file;
    if (!cl.samples.empty()) {
      file = cl.samples[i];
    } else if (!cl.no_samples) {
      // A stream's sample is never looked for beside it: it cannot be
      // checked against the stream.
      if (!is_regular_file(cl.files[i])) {
        tell_stream_unchecked(cl, cl.files[i]);
      } else {
        samples::SampleSearch search = samples::find_sample_of(cl.files[i]);
        file = search.found;
        if (file.empty()) tell_sample_missing(cl, cl.files[i], search);
      }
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

}  // namespace statistics
