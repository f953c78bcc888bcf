// The raw samples behind the profiles: which files they are, read and
// checked the way pdplot reads and checks them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "profiles/profile_file.h"
#include "samples/sample_file.h"
#include "statistics/command_line.h"
#include "statistics/profile_set.h"

namespace statistics {

// The raw sample of each profile, read by the tool's own reader: the files
// --samples names, else the file beside each profile named as it without
// .prob, where there is one; none with --no-samples.
struct ProfileSamples {
  std::vector<std::string> files;  // empty where a profile has no sample
  std::vector<std::optional<samples::SamplePairs>> pairs;
  bool any() const;
};

// Throws suite::Error naming the file and line where pdprofile would
// stop reading a sample, or a --samples file that cannot be opened.
ProfileSamples load_samples(const CommandLine& cl);

// The samples as load_samples reads them, each checked against its profile:
// throws suite::Error where a sample cannot have made its profile (the
// wrong file, --samples out of the profiles' order, a sample changed since
// it was profiled), as pdplot refuses it.
ProfileSamples load_fitting_samples(
    const CommandLine& cl,
    const std::vector<const profiles::Profile*>& profiles);
ProfileSamples load_fitting_samples(const CommandLine& cl,
                                    const ProfileSet& set);

// The pairs of one sample file, or suite::Error saying where and why
// reading stops; a values-only sample, unless `kinds` takes it, is refused
// by name.
samples::SamplePairs read_sample_or_fail(
    const std::string& file,
    samples::SampleKinds kinds = samples::SampleKinds::Pairs,
    samples::GrainNames names = samples::GrainNames::Skipped);

}  // namespace statistics
