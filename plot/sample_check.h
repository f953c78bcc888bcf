#pragma once

#include <string>

#include "profile_file.h"
#include "sample_values.h"

namespace plot {

// Throws plot::Error when the pairs cannot be the sample the profile was
// made of: a sample of another count or other values (the wrong file, or
// --samples out of the profiles' order) gives other densities. The pairs'
// density is set against the profile's at a few rows, to 1 % of its highest
// density and within the rounding of the printed x. A profile holding NaN or
// an infinite density is not checked.
void check_sample_of_profile(const Measurements& pairs,
                             const std::string& sample_path,
                             const profiles::Profile& profile);

}  // namespace plot
