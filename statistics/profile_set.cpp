/*
 * Turns profile files, or profiles and samples already in memory, into checked sets that the
 * metrics and the peak table can use. Both routes refuse rows they cannot measure and x columns
 * that differ within a set, then work out row widths and window masses from the set's first x
 * column. Samples come last: samples_of reads the rows through pointers into the finished sets,
 * because building those sets moved the rows out of the inputs. Labels, kinds and x texts stay in
 * the inputs, so the later steps can still read them. Refusals are thrown as suite::Error before a
 * result is returned.
 */
#include "statistics/profile_set.h"

#include <cmath>
#include <numeric>
#include <optional>

#include "profiles/peaks.h"
#include "profiles/x_column.h"
#include "samples/profile_grid.h"
#include "samples/sample_diagnosis.h"
#include "samples/sample_fit.h"
#include "statistics/parallel.h"
#include "suite/error.h"

namespace statistics {

namespace {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out.append(text);
  out += '"';
  return out;
}

// Where one column is shorter than the other, the differing row exists in just one of them; the
// refusal then says so in place of a quoted x.
std::string row_text(std::string_view text, std::size_t row) {
  std::optional<std::string_view> x = profiles::x_text_at(text, row);
  return x ? quoted(*x) : "no such row";
}

void refuse_bad_densities(const profiles::Profile& p,
                          const std::string& label) {
  if (p.x.size() < 2) {
    throw suite::Error(label + " has fewer than two rows: not a profile grid");
  }
  // Stops at the first bad density and counts rows from 1: a NaN at index 41 is reported as row
  // 42.
  for (std::size_t i = 0; i < p.density.size(); ++i) {
    if (!std::isfinite(p.density[i])) {
      throw suite::Error(
          label + ":" + std::to_string(i + 1) +
          ": the density is NaN or infinite (its sample has an error of 0, "
          "NaN or infinite values, or no pairs); check the sample with "
          "pdstats check");
    }
  }
}

// A profile and a KDE widen the grains by different widths: their metrics
// would measure the method as much as the samples.
void refuse_mixed_kinds(const std::vector<std::string>& labels,
                        const std::vector<profiles::ProfileKind>& kinds) {
  // These point at the first label of each kind, so the refusal names one profile and one KDE
  // however many there are. `kinds` must be as long as `labels`.
  const std::string* prob = nullptr;
  const std::string* kde = nullptr;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (kinds[i] == profiles::ProfileKind::Prob && !prob) prob = &labels[i];
    if (kinds[i] == profiles::ProfileKind::Kde && !kde) kde = &labels[i];
  }
  if (prob && kde) {
    throw suite::Error("will not compare the profile " + *prob +
                       " with the kernel density estimate " + *kde +
                       ": compare profiles with profiles and KDEs with KDEs");
  }
}

// Grids are told apart by their x columns as written.
void refuse_other_grid(const std::string& first, std::string_view first_x,
                       const std::string& label, std::string_view x) {
  // A result of 0 means the columns agree, so row numbers in the refusal start at 1.
  if (std::size_t row = profiles::first_differing_x_row(first_x, x)) {
    throw suite::Error(
        first + " and " + label + " lie on different grids: row " +
        std::to_string(row) + " has x " + row_text(first_x, row) + " and " +
        row_text(x, row) +
        "; profile both samples over the same range (the same xmin and "
        "xmax)");
  }
}

// The widths and masses of a set whose profiles are all in.
void measure(ProfileSet& set, std::string_view first_x) {
  // An empty set has no front profile to measure; its widths and masses stay empty.
  if (set.profiles.empty()) return;
  // One set of widths serves all the profiles, which holds only once their x columns have been
  // found alike: call this after the grid checks, with the front profile's own x text.
  set.row_width = row_widths_of(first_x, set.profiles.front());
  for (const profiles::Profile& p : set.profiles) {
    // With widths of 2 and densities 0.2 and 0.3, the masses are 0.4 and 0.6 and the window's mass
    // is 1.0.
    std::vector<double> mass = profiles::row_masses(p, set.row_width);
    set.window_mass.push_back(std::accumulate(mass.begin(), mass.end(), 0.0));
  }
}

// Kinds the caller gave win over the labels' endings, but their count must match the profiles',
// since later code indexes both by the same number.
std::vector<profiles::ProfileKind> kinds_of(const ProfileInputs& inputs) {
  if (!inputs.kinds.empty()) {
    if (inputs.kinds.size() != inputs.profiles.size())
      throw suite::Error("one kind for each profile, not " +
                         std::to_string(inputs.kinds.size()) + " for " +
                         std::to_string(inputs.profiles.size()));
    return inputs.kinds;
  }
  std::vector<profiles::ProfileKind> kinds;
  for (const samples::NamedProfile& p : inputs.profiles)
    kinds.push_back(profiles::profile_kind(p.label));
  return kinds;
}

std::vector<std::string> labels_of(const ProfileInputs& inputs) {
  std::vector<std::string> labels;
  for (const samples::NamedProfile& p : inputs.profiles)
    labels.push_back(p.label);
  return labels;
}

// The set of the profiles first to last, checked; their rows moved out.
ProfileSet set_of(ProfileInputs& inputs, std::size_t first, std::size_t last) {
  ProfileSet set;
  const samples::NamedProfile& head = inputs.profiles[first];
  // Every profile on every core; the failure reported is the first in the
  // profiles' order, as one after another would meet it.
  parallel_for(last - first, [&](std::size_t k) {
    const samples::NamedProfile& p = inputs.profiles[first + k];
    refuse_bad_densities(p.profile, p.label);
    if (k > 0)
      refuse_other_grid(head.label, head.x_column, p.label, p.x_column);
  });
  // Rows move only after the loop above has passed the whole range, as its checks read them in
  // place. Just the `profile` member is moved, so `head.x_column` is still whole for measure
  // below.
  for (std::size_t k = first; k < last; ++k) {
    samples::NamedProfile& p = inputs.profiles[k];
    set.paths.push_back(p.label);
    set.names.push_back(p.name);
    set.profiles.push_back(std::move(p.profile));
  }
  measure(set, head.x_column);
  return set;
}

}  // namespace

bool ProfileSamples::any() const {
  for (const auto& p : pairs) {
    if (p) return true;
  }
  return false;
}

void refuse_fewer_than_two(const char* verb, const ProfileInputs& inputs) {
  if (inputs.profiles.size() < 2) {
    throw suite::Error(std::string(verb) +
                       " needs at least two profiles, not " +
                       (inputs.profiles.empty() ? "none" : "one"));
  }
}

std::string needs_errors(const std::string& sample) {
  return sample + " is " + samples::values_only_why() +
         "; this command needs its errors";
}

// Tries to recover the range from the x texts together with the density and cumulative columns; if
// none is found, every row gets the same width, the grid's step.
std::vector<double> row_widths_of(std::string_view text,
                                  const profiles::Profile& profile) {
  std::vector<std::string_view> x;
  for (const profiles::RowTexts& row : profiles::row_texts(text))
    x.push_back(row.x);
  std::optional<samples::ProfileRange> range =
      samples::range_of_profile(x, profile.density, profile.cumulative);
  if (range) return samples::row_widths(*range);
  return std::vector<double>(profile.x.size(), profiles::grid_step(profile));
}

ProfileSet load_profile_set(const std::vector<std::string>& paths) {
  std::vector<profiles::ProfileKind> kinds;
  kinds.reserve(paths.size());
  for (const std::string& path : paths)
    kinds.push_back(profiles::profile_kind(path));
  // Kinds are told from the paths alone, so a mixed list is refused before any file is read.
  refuse_mixed_kinds(paths, kinds);
  ProfileSet set;
  set.paths = paths;
  // Sized before the loop so that each thread writes to its own slot and the vector never grows
  // under another.
  set.profiles.resize(paths.size());
  // The first file, then every other one on every core, each set against
  // the first's x column; the failure reported is the first in the files'
  // order, as one file after another would meet it. Only the first's x
  // column is kept: the texts of 1,000 profiles would take more room than
  // their rows.
  std::string first_text;
  auto load = [&](std::size_t k) {
    const std::string& path = paths[k];
    std::string text;
    profiles::Profile profile = profiles::read_profile(path, &text);
    refuse_bad_densities(profile, path);
    if (k == 0) {
      first_text = std::move(text);
    } else {
      refuse_other_grid(paths.front(), first_text, path, text);
    }
    set.profiles[k] = std::move(profile);
  };
  // Must finish before the parallel loop: it writes `first_text`, which the other loads then read
  // at the same time without a lock.
  if (!paths.empty()) load(0);
  // The test for no paths keeps the unsigned 0 - 1 from wrapping to a huge count. With three
  // paths, k runs over 0 and 1 and loads files 1 and 2.
  parallel_for(paths.size() > 0 ? paths.size() - 1 : 0,
               [&](std::size_t k) { load(k + 1); });
  set.names = profiles::distinct_names(set.paths);
  measure(set, first_text);
  return set;
}

ProfileSet profile_set_of(ProfileInputs& inputs) {
  refuse_mixed_kinds(labels_of(inputs), kinds_of(inputs));
  return set_of(inputs, 0, inputs.profiles.size());
}

std::vector<ProfileSet> profile_sets_of(ProfileInputs& inputs) {
  // Called for its refusal of a wrong count of kinds; the result is dropped. Profiles and KDEs may
  // be mixed here, as no set holds more than one of them.
  kinds_of(inputs);
  std::vector<ProfileSet> sets;
  for (std::size_t i = 0; i < inputs.profiles.size(); ++i)
    sets.push_back(set_of(inputs, i, i + 1));
  return sets;
}

// `made` holds one pointer for each profile, in the order of the inputs. The checks run from cheap
// to costly: counts, then errors, then KDEs, then each sample against its rows.
ProfileSamples samples_of(ProfileInputs& inputs,
                          const std::vector<const profiles::Profile*>& made) {
  const std::size_t n = made.size();
  ProfileSamples out;
  // Both lists get a slot for each profile even when no samples were given, so callers can index
  // `pairs` by profile without testing its size.
  out.files.resize(n);
  out.pairs.resize(n);
  if (inputs.samples.empty()) return out;
  if (inputs.samples.size() != n)
    throw suite::Error("one sample for each profile, not " +
                       std::to_string(inputs.samples.size()) + " for " +
                       std::to_string(n));
  if (!inputs.made_of_sample.empty() && inputs.made_of_sample.size() != n)
    throw suite::Error(
        "one word for each sample of whether it made its "
        "profile, not " +
        std::to_string(inputs.made_of_sample.size()) + " for " +
        std::to_string(n));
  std::vector<profiles::ProfileKind> kinds = kinds_of(inputs);
  // Applies to samples the caller vouches for too, and runs first so that the check against the
  // rows meets as many errors as values.
  for (std::size_t i = 0; i < n; ++i) {
    const auto& sample = inputs.samples[i];
    if (!sample) continue;
    if (sample->pairs.values_only)
      throw suite::Error(needs_errors(sample->label));
    if (sample->pairs.error.size() != sample->pairs.value.size())
      throw suite::Error(
          sample->label + " has " + std::to_string(sample->pairs.value.size()) +
          " values and " + std::to_string(sample->pairs.error.size()) +
          " errors: one error a value");
  }
  // True for a sample that is there and not vouched for. Given two samples and made_of_sample of
  // true and false, just the second is checked; with made_of_sample empty, both are.
  auto checked = [&](std::size_t i) {
    return inputs.samples[i] &&
           (inputs.made_of_sample.empty() || !inputs.made_of_sample[i]);
  };
  // A KDE is made again from its record, which only its file keeps: one
  // in memory has none.
  for (std::size_t i = 0; i < n; ++i) {
    // The second test looks at the profile's own name, not its label: where that name also tells
    // of a KDE, the sample goes on to the check below.
    if (checked(i) && kinds[i] == profiles::ProfileKind::Kde &&
        profiles::profile_kind(made[i]->name) != profiles::ProfileKind::Kde)
      throw suite::Error(
          "the sample " + inputs.samples[i]->label + " of the KDE " +
          inputs.profiles[i].label +
          " cannot be checked against it in memory: give the KDE's own "
          "sample, or its file and the record beside it");
  }
  parallel_for(n, [&](std::size_t i) {
    if (!checked(i)) return;
    samples::check_sample_of_profile(inputs.samples[i]->pairs,
                                     inputs.samples[i]->label, *made[i],
                                     inputs.profiles[i].row_texts);
  });
  // Pairs are moved out only once every check has passed, as the loop above still reads them from
  // the inputs.
  for (std::size_t i = 0; i < n; ++i) {
    auto& sample = inputs.samples[i];
    if (!sample) continue;
    out.files[i] = sample->label;
    out.pairs[i] = std::move(sample->pairs);
  }
  return out;
}

// The pointers lead into `set`, which must stay unchanged until the call returns.
ProfileSamples samples_of(ProfileInputs& inputs, const ProfileSet& set) {
  std::vector<const profiles::Profile*> made;
  for (const auto& p : set.profiles) made.push_back(&p);
  return samples_of(inputs, made);
}

void refuse_mixed_profile_kinds(const std::vector<std::string>& paths) {
  std::vector<profiles::ProfileKind> kinds;
  kinds.reserve(paths.size());
  for (const std::string& path : paths)
    kinds.push_back(profiles::profile_kind(path));
  refuse_mixed_kinds(paths, kinds);
}

}  // namespace statistics
