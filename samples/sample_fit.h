// Whether a sample's pairs made a profile file: what pdplot and pdstats ask
// before they draw or test a sample beside its profile.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "profiles/profile_file.h"
#include "samples/sample_file.h"

namespace samples {

// Throws suite::Error when the pairs did not make the profile: a sample
// of another count or other values (the wrong file, --samples out of the
// profiles' order, a sample changed since) makes other rows. `text` is the
// profile file's text, `profile` its rows as parsed.
//
// Where a range's walk writes the file's x column (ranges_writing), the
// profile is made again over that grid, as pdprofile makes it, and every
// row's text must be the file's; the refusal names the first row that is
// not. Where none does (a profile made by hand or by another program), each
// row's density must lie within 1 % of the profile's highest density of
// the pairs' density at its x, within the rounding of the written x; a
// profile holding NaN or an infinite density is then not checked.
//
// `errors` are the widths of the pairs' curves, as many as the pairs; empty
// for the pairs' own errors (a profile of other widths, such as one
// bandwidth for every pair, gives its own). A KDE (".kde") is made again
// from the pairs and its record instead (check_sample_of_kde).
void check_sample_of_profile(const SamplePairs& pairs,
                             const std::string& sample_path,
                             const profiles::Profile& profile,
                             std::string_view text,
                             std::span<const float> errors = {});

}  // namespace samples
