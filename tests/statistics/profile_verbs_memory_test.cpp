// compare, peaks and map on profiles and samples in memory: the numbers,
// names and pictures of the same profiles read from the files pdprofile
// writes of them, every refusal naming what the caller named, and the
// notes of profiles without a sample as values.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/profile_engine.h"
#include "samples/named_inputs.h"
#include "samples/profile_text.h"
#include "scratch_folder.h"
#include "statistics/compare.h"
#include "statistics/map.h"
#include "statistics/peak_table.h"
#include "statistics/profile_set.h"
#include "statistics/sample_source.h"
#include "suite/error.h"

namespace statistics {
namespace {

using test_support::ScratchFolder;

// value[i] goes with error[i], and both must have the same length: rows_of hands over bare
// pointers with the count taken from value.
struct Pairs {
  std::vector<float> value, error;
};

// Three samples of a few populations each, and a fourth far apart.
const std::vector<Pairs>& fixture_pairs() {
  // The first three make the profiles compared; the fourth, around 90, serves as the sample that
  // did not make its profile. The index is not checked, so in_memory and as_files take a count of
  // at most 4.
  static const std::vector<Pairs> pairs{
      {{20, 22, 21, 60, 61, 59, 58}, {1, 1.5f, 2, 2, 1, 1.2f, 3}},
      {{21, 23, 62, 63, 64}, {2, 1, 1, 2, 1.5f}},
      {{40, 41, 42, 80, 81, 79}, {1, 2, 1.5f, 1, 2, 1}},
      {{90, 91, 92}, {1, 1, 1}}};
  return pairs;
}

std::vector<engine::ProfileRow> rows_of(const Pairs& p, float xmax = 100) {
  return engine::compute_profile(engine::walk_grid(0, xmax), p.value.data(),
                                 p.error.data(), p.value.size());
}

samples::NamedSample sample_of(const Pairs& p, const std::string& label) {
  samples::NamedSample s{label, label, {}};
  s.pairs.value = p.value;
  s.pairs.error = p.error;
  return s;
}

// The profiles in memory under names unlike any file's, each with its
// sample, checked against it.
ProfileInputs in_memory(std::size_t count) {
  ProfileInputs in;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "Basin " + std::string(1, static_cast<char>('A' + i));
    // The second argument is the name that results carry, the third the words that messages use
    // for the profile. The two differ so that a test can tell which one it was given. Profile i
    // and sample i belong together by position.
    in.profiles.push_back(samples::profile_as_written(
        rows_of(fixture_pairs()[i]), name, "the profile " + name));
    in.samples.emplace_back(
        sample_of(fixture_pairs()[i], "the sample of " + name));
  }
  return in;
}

// The same profiles as the files pdprofile writes, each sample beside its
// profile (every float written to read back as itself).
std::vector<std::string> as_files(const ScratchFolder& folder,
                                  std::size_t count) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < count; ++i) {
    // Sample a lies beside a.prob, under the same name without the ending. The loading finds it
    // there: with b removed, the last test gets a note for b.prob.
    std::string name(1, static_cast<char>('a' + i));
    folder.write(name + ".prob",
                 samples::profile_text(rows_of(fixture_pairs()[i]), '\n'));
    std::string sample;
    const Pairs& p = fixture_pairs()[i];
    for (std::size_t k = 0; k < p.value.size(); ++k) {
      // A float in nine digits with sign, point and exponent takes at most 15 characters, so two
      // of them with the blank, the newline and the closing null fill no more than 33 of the 64.
      char line[64];
      std::snprintf(line, sizeof line, "%.9g %.9g\n",
                    static_cast<double>(p.value[k]),
                    static_cast<double>(p.error[k]));
      sample += line;
    }
    folder.write(name, sample);
    paths.push_back(folder.file(name + ".prob"));
  }
  return paths;
}

// The three profiles as files, read as pdstats reads them, with the
// samples beside them.
struct FromFiles {
  // The order of the members is the order of the work: paths writes into folder, set reads paths,
  // and beside needs paths, set and notes already built. Moving beside or set up would use a
  // member before it is constructed.
  ScratchFolder folder;
  std::vector<std::string> paths = as_files(folder, 3);
  ProfileSet set = load_profile_set(paths);
  suite::Notes notes;
  ProfileSamples beside = load_fitting_samples(
      SampleChoice{paths, {}, false, kCompareWithoutSample}, set, notes);
};

// Two empty results count as the same test. The numbers are compared without a tolerance, since
// both sides start from the same floats. A failed ASSERT leaves this helper alone; the calling
// test goes on.
void expect_same_test(const std::optional<TwoSampleResult>& a,
                      const std::optional<TwoSampleResult>& b) {
  ASSERT_EQ(a.has_value(), b.has_value());
  if (!a) return;
  EXPECT_EQ(a->n_a, b->n_a);
  EXPECT_EQ(a->n_b, b->n_b);
  EXPECT_EQ(a->ks.statistic, b->ks.statistic);
  EXPECT_EQ(a->ks.p, b->ks.p);
  EXPECT_EQ(a->kuiper.statistic, b->kuiper.statistic);
  EXPECT_EQ(a->kuiper.p, b->kuiper.p);
}

TEST(ProfileVerbsInMemory, CompareGivesTheFilesNumbersUnderTheCallersNames) {
  FromFiles files_read;
  const ProfileSet& set = files_read.set;
  const ProfileSamples& beside = files_read.beside;
  EXPECT_TRUE(files_read.notes.empty());

  CompareRequest request;
  // Assigns the ProfileInputs part alone, so the request's own options, matrix among them, keep
  // their defaults.
  static_cast<ProfileInputs&>(request) = in_memory(3);
  CompareResult ours = compare(request);
  CompareResult files = compare(set, beside, std::nullopt);
  EXPECT_EQ(ours.names,
            (std::vector<std::string>{"Basin A", "Basin B", "Basin C"}));
  EXPECT_EQ(files.names, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(ours.pairs.size(), 3u);
  ASSERT_EQ(files.pairs.size(), 3u);
  EXPECT_TRUE(ours.with_tests);
  for (std::size_t k = 0; k < 3; ++k) {
    const ComparePair &a = ours.pairs[k], &b = files.pairs[k];
    EXPECT_EQ(a.a, b.a);
    EXPECT_EQ(a.b, b.b);
    // Equal without a tolerance: profile_as_written has to give the very numbers that reading the
    // written text gives.
    EXPECT_EQ(a.similarity, b.similarity);
    EXPECT_EQ(a.likeness, b.likeness);
    EXPECT_EQ(a.r2, b.r2);
    EXPECT_EQ(a.mass_a, b.mass_a);
    EXPECT_EQ(a.mass_b, b.mass_b);
    expect_same_test(a.tests, b.tests);
  }

  // Every metric's matrix, the samples' ones too.
  for (Metric metric :
       {Metric::Likeness, Metric::R2, Metric::KsP, Metric::Kuiper}) {
    CompareRequest one;
    static_cast<ProfileInputs&>(one) = in_memory(3);
    one.matrix = metric;
    EXPECT_EQ(compare(one).matrix, compare(set, beside, metric).matrix)
        << metric_name(metric);
  }
}

TEST(ProfileVerbsInMemory, PeaksAndMapGiveTheFilesResults) {
  FromFiles files_read;
  const ProfileSet& set = files_read.set;
  const ProfileSamples& beside = files_read.beside;

  PeaksRequest peaks;
  static_cast<ProfileInputs&>(peaks) = in_memory(3);
  // A minimum of pairs makes the peaks depend on the samples and not on the curves alone.
  peaks.options.min_pairs = 2;
  PeaksResult ours = find_peaks_table(peaks);
  // This overload takes a list of sets, here one profile each. They stand in the order of paths,
  // as beside does, so an index means the same profile on both sides.
  std::vector<ProfileSet> sets;
  for (const std::string& path : files_read.paths)
    sets.push_back(load_profile_set({path}));
  PeaksResult files = find_peaks_table(sets, beside, peaks.options);
  ASSERT_EQ(ours.peaks.size(), files.peaks.size());
  // Two empty tables would agree, and the loop would compare nothing.
  ASSERT_FALSE(ours.peaks.empty());
  for (std::size_t k = 0; k < ours.peaks.size(); ++k) {
    EXPECT_EQ(ours.peaks[k].profile, files.peaks[k].profile);
    EXPECT_EQ(ours.peaks[k].x, files.peaks[k].x);
    EXPECT_EQ(ours.peaks[k].density, files.peaks[k].density);
    EXPECT_EQ(ours.peaks[k].share, files.peaks[k].share);
    EXPECT_EQ(ours.peaks[k].pairs, files.peaks[k].pairs);
  }
  EXPECT_EQ(ours.names[ours.peaks.front().profile], "Basin A");

  for (Metric metric : {Metric::Likeness, Metric::Ks}) {
    MapRequest map_request;
    static_cast<ProfileInputs&>(map_request) = in_memory(3);
    map_request.metric = metric;
    map_request.shepard = true;
    MapResult in_memory_map = map(map_request);
    // The files under the callers' names draw the same pictures.
    ProfileSet named = set;
    named.names = {"Basin A", "Basin B", "Basin C"};
    // map_request goes in again for its metric and shepard options, so both sides draw with the
    // same settings; the profiles come from named and the samples from beside.
    MapResult file_map = map(named, beside, map_request);
    EXPECT_EQ(in_memory_map.stress, file_map.stress);
    ASSERT_EQ(in_memory_map.points.size(), 3u);
    EXPECT_EQ(in_memory_map.points[1].name, "Basin B");
    EXPECT_EQ(in_memory_map.points[1].x, file_map.points[1].x);
    EXPECT_EQ(in_memory_map.svg, file_map.svg);
    EXPECT_EQ(in_memory_map.shepard_svg, file_map.shepard_svg);
    // The angle brackets pin the name as the whole text of an element, not a part of some longer
    // text.
    EXPECT_NE(in_memory_map.svg.find(">Basin C<"), std::string::npos);
  }
}

// change spoils a request that would pass as it is; says is a piece of the expected message, not
// the whole.
struct Refusal {
  const char* why;
  std::function<void(ProfileInputs&)> change;
  std::string says;
};

// The last two cases hold more than their titles say. Rows in a message count from 1, so
// density[3] is reported as row 4. The single profile still comes with three samples, yet the
// refusal must be about the number of profiles, which therefore has to be checked before the
// samples are matched to them.
TEST(ProfileVerbsInMemory, RefusalsNameWhatTheCallerNamed) {
  const Refusal cases[] = {
      {"another grid",
       [](ProfileInputs& in) {
         in.profiles[1] = samples::profile_as_written(
             rows_of(fixture_pairs()[1], 120), "Short", "the profile Short");
       },
       "the profile Basin A and the profile Short lie on different grids"},
      {"a sample that did not make its profile",
       [](ProfileInputs& in) {
         in.samples[1] = sample_of(fixture_pairs()[3], "the wrong sample");
       },
       "the wrong sample is not the sample of the profile Basin B"},
      {"one sample too few", [](ProfileInputs& in) { in.samples.pop_back(); },
       "one sample for each profile, not 2 for 3"},
      {"values alone",
       [](ProfileInputs& in) { in.samples[2]->pairs.values_only = true; },
       "the sample of Basin C is a values-only sample"},
      {"a KDE with a profile",
       [](ProfileInputs& in) {
         // in_memory leaves kinds empty, and such requests are not taken for KDEs, whose samples
         // would be refused. Once filled, kinds has one entry per profile.
         in.kinds = {profiles::ProfileKind::Prob, profiles::ProfileKind::Kde,
                     profiles::ProfileKind::Prob};
       },
       "will not compare the profile the profile Basin A with the kernel "
       "density estimate the profile Basin B"},
      {"a KDE's sample, which only its record can check",
       [](ProfileInputs& in) {
         // All three become KDEs, otherwise the refusal of mixed kinds would come first, as in the
         // case above.
         in.kinds.assign(3, profiles::ProfileKind::Kde);
       },
       "the sample the sample of Basin A of the KDE the profile Basin A "
       "cannot be checked against it in memory"},
      {"a NaN density",
       [](ProfileInputs& in) { in.profiles[2].profile.density[3] = NAN; },
       "the profile Basin C:4: the density is NaN or infinite"},
      {"one profile", [](ProfileInputs& in) { in.profiles.resize(1); },
       "compare needs at least two profiles, not one"},
  };
  for (const Refusal& c : cases) {
    CompareRequest request;
    static_cast<ProfileInputs&>(request) = in_memory(3);
    c.change(request);
    // ADD_FAILURE lets the remaining cases run. An exception other than suite::Error is not caught
    // here and fails the test.
    try {
      compare(request);
      ADD_FAILURE() << c.why << ": not refused";
    } catch (const suite::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
          << c.why << ": " << e.what();
    }
  }
}

TEST(ProfileVerbsInMemory, ASampleMadeOfItsProfileIsTakenAsItIs) {
  // The Python package's own profiles: no check, so no record needed for
  // a KDE, and the tests made of the pairs given.
  CompareRequest request;
  static_cast<ProfileInputs&>(request) = in_memory(2);
  request.kinds.assign(2, profiles::ProfileKind::Kde);
  // Without this flag KDEs with samples are refused, as the case of a KDE's sample above shows.
  request.made_of_sample.assign(2, true);
  CompareResult r = compare(request);
  // tests is optional, so it is asserted before it is read; n_a must then be the 7 pairs of the
  // first fixture.
  ASSERT_TRUE(r.pairs.front().tests);
  EXPECT_EQ(r.pairs.front().tests->n_a, fixture_pairs()[0].value.size());
}

// Values set in code are refused in the words of the command line's options: the message names the
// option and quotes the number as text, so NAN reads "nan". It is compared whole.
TEST(ProfileVerbsInMemory, PeakOptionsOutOfRangeAreRefusedAsTheOptions) {
  const std::pair<std::function<void(profiles::PeakOptions&)>, std::string>
      cases[] = {
          {[](profiles::PeakOptions& o) { o.min_height = 2; },
           "--min-height needs a fraction from 0 to 1, not \"2\""},
          {[](profiles::PeakOptions& o) { o.min_prominence = -0.1; },
           "--min-prominence needs a fraction from 0 to 1, not \"-0.1\""},
          {[](profiles::PeakOptions& o) { o.min_gap = NAN; },
           "--min-gap needs a distance of 0 or more, not \"nan\""},
          {[](profiles::PeakOptions& o) { o.min_pairs = -1; },
           "--min-pairs needs a whole number from 0 up, not \"-1\""},
      };
  for (const auto& [change, says] : cases) {
    PeaksRequest request;
    static_cast<ProfileInputs&>(request) = in_memory(1);
    change(request.options);
    try {
      find_peaks_table(request);
      ADD_FAILURE() << says << ": not refused";
    } catch (const suite::Error& e) {
      EXPECT_EQ(e.what(), says);
    }
  }
}

TEST(ProfileVerbsInMemory, AProfileWithoutItsSampleIsANoteNotAPrint) {
  ScratchFolder folder;
  std::vector<std::string> paths = as_files(folder, 2);
  // Takes away the sample b and leaves b.prob, so paths[1] is the profile without a sample while
  // paths[0] still has its own.
  std::remove(folder.file("b").c_str());
  for (const char* left_out : {kCompareWithoutSample, kPeaksWithoutSample}) {
    suite::Notes notes;
    // left_out is the text on what goes without the sample, which the note must contain; the null
    // further down asks for no note.
    SampleChoice choice{paths, {}, false, left_out};
    load_samples(choice, notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].subject, paths[1]);
    EXPECT_EQ(
        notes[0].text.rfind("pdstats: no sample found for " + paths[1], 0), 0u)
        << notes[0].text;
    EXPECT_NE(notes[0].text.find(left_out), std::string::npos);
  }
  // Map's KS distance refuses such a profile by itself: no note.
  suite::Notes notes;
  load_samples({paths, {}, false, nullptr}, notes);
  EXPECT_TRUE(notes.empty());
}

}  // namespace
}  // namespace statistics
