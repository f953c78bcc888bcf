// The files of a plot read into memory, as pdplot and the Python package
// read them when given paths: profile files named for their samples,
// legend texts given by name, and the sample of each profile the plot
// needs, read and checked to have made it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotting/plot.h"
#include "samples/named_inputs.h"
#include "suite/note.h"

namespace plotting {

// The profile files, each labelled by its path as given and named by its
// sample, two of one sample name told apart by the ends of their paths;
// without the x column's text, which the plot needs not. Throws
// suite::Error as profiles::read_profile does.
std::vector<samples::NamedProfile> read_profile_files(
    const std::vector<std::string>& files);

// Each (NAME, TEXT) names profile NAME's legend TEXT: NAME is a profile's
// label or, where that is none's, the sample name of one profile's label
// only. Throws suite::Error naming --label where NAME is neither.
void apply_labels(
    std::vector<samples::NamedProfile>& profiles,
    const std::vector<std::pair<std::string, std::string>>& labels);

// Throws suite::Error when the sample's pairs did not make the profile
// (see samples::check_sample_of_profile): the wrong file, or one changed
// since.
void check_sample_made(const samples::NamedSample& sample,
                       const samples::NamedProfile& profile);

// The sample file `path` given for `profile`, read and checked to have made
// it; named by its sample name and labelled by its path; its pairs without
// their lines and grain names, which the plot does not draw.
samples::NamedSample given_sample(const std::string& path,
                                  const samples::NamedProfile& profile);

// The sample the plot needs of a profile file (profile.label its path): the
// file beside it when the rug or histogram draws it (refused where there is
// none), or where there is one for the peaks' pairs rule (else said in
// `notes`: its peaks are marked without the rule); none where the plot
// needs none.
std::optional<samples::NamedSample> sample_beside(
    const samples::NamedProfile& profile, const PlotOptions& options,
    suite::Notes& notes);

// The labels of the KDE files among the profiles (each labelled by its
// path) whose record says they estimate ln x (pdstats kde --log). A KDE
// without a record beside it is not one; a record that cannot be read is
// refused as samples::read_kde_settings refuses it.
std::vector<std::string> log_estimates(
    const std::vector<samples::NamedProfile>& profiles);

}  // namespace plotting
