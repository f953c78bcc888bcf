// The raw samples behind profile files: which files they are, read and
// checked the way pdplot reads and checks them.
#pragma once

#include <string>
#include <vector>

#include "profiles/profile_file.h"
#include "samples/sample_file.h"
#include "statistics/profile_set.h"
#include "suite/note.h"

namespace statistics {

// What a command leaves out of a profile whose sample is not found, as its
// note tells it.
inline constexpr const char* kCompareWithoutSample =
    "its n, KS and Kuiper columns stay empty";
inline constexpr const char* kPeaksWithoutSample =
    "its peaks have no pairs count and no --min-pairs rule";

// Which samples a run takes for its profile files: the files `samples`
// names (one a profile, "" for none), else the file beside each profile
// named as it without .prob, where there is one; none with `none`.
struct SampleChoice {
  std::vector<std::string> profiles;
  std::vector<std::string> samples;
  bool none = false;
  // Told in the note of a profile whose sample is not found (one of the
  // texts above); no note where null (the command refuses such a profile
  // by itself).
  const char* left_out = nullptr;
};

// The sample file beside a profile file (for a KDE, the one its record
// names), or "" where there is none or the profile is a pipe or a FIFO
// (which cannot be read again to check a sample against it); with
// `left_out`, the note of a profile without one is added to `notes`.
std::string sample_file_of(const std::string& profile, const char* left_out,
                           suite::Notes& notes);

// The samples `choice` names, read one after another; the notes of the
// profiles without one are added to `notes` as they are met, so that a
// failure leaves those of the profiles before it. Throws suite::Error
// naming the file and line where pdprofile would stop reading a sample, or
// a sample file that cannot be opened.
ProfileSamples load_samples(const SampleChoice& choice, suite::Notes& notes);

// The samples as load_samples reads them, each checked against its profile
// file (read again for its rows' texts): throws suite::Error where a
// sample cannot have made its profile (the wrong file, --samples out of
// the profiles' order, a sample changed since it was profiled), as pdplot
// refuses it.
ProfileSamples load_fitting_samples(
    const SampleChoice& choice,
    const std::vector<const profiles::Profile*>& profiles, suite::Notes& notes);
ProfileSamples load_fitting_samples(const SampleChoice& choice,
                                    const ProfileSet& set, suite::Notes& notes);

// The pairs of one sample file, or suite::Error saying where and why
// reading stops; a values-only sample, unless `kinds` takes it, is refused
// by name.
samples::SamplePairs read_sample_or_fail(
    const std::string& file,
    samples::SampleKinds kinds = samples::SampleKinds::Pairs,
    samples::GrainNames names = samples::GrainNames::Skipped);

}  // namespace statistics
