// Whether a sample's pairs can be the sample a profile was made of: what
// pdplot and pdstats ask before they draw or test a sample beside its
// profile.
#pragma once

#include <string>

#include "profiles/profile_file.h"
#include "samples/sample_file.h"

namespace samples {

// Throws profiles::Error when the pairs cannot be the sample the profile was
// made of: a sample of another count or other values (the wrong file, or
// --samples out of the profiles' order) gives other densities. The pairs'
// density is set against the profile's at a few rows, to 1 % of its highest
// density and within the rounding of the printed x. A profile holding NaN or
// an infinite density is not checked. A KDE (".kde") is made again from the
// pairs and its record (check_sample_of_kde).
void check_sample_of_profile(const SamplePairs& pairs,
                             const std::string& sample_path,
                             const profiles::Profile& profile);

}  // namespace samples
