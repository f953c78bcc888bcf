// The plot of profiles and samples in memory: the very SVG pdplot draws of
// the same profiles written as files, legends the names given, refusals
// naming what the caller named, notes returned rather than printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"
#include "engine/profile_engine.h"
#include "plotting/plot.h"
#include "plotting/plot_files.h"
#include "samples/named_inputs.h"
#include "samples/profile_text.h"
#include "scratch_folder.h"

namespace plot_test {
namespace {

using plotting::PlotOptions;
using plotting::PlotRequest;
using test_support::ScratchFolder;

// The two vectors run in parallel: index i of each is one measurement with its error. They must be
// of equal length, since rows_of passes one count for both and sample_text indexes error by the
// size of value.
struct Pairs {
  std::vector<float> value, error;
};

// Both samples lie within the 0 to 40 grid that rows_of walks. They differ in values and in length
// (4 pairs and 3), so that one cannot pass for the other in check_sample_made.
const Pairs kSampleA{{9.6f, 8.0f, 11.0f, 25.5f}, {1.2f, 2.0f, 1.5f, 0.8f}};
const Pairs kSampleB{{14.0f, 30.0f, 31.5f}, {3.0f, 1.0f, 2.5f}};

// Computes the profile over the fixed grid 0 to 40, the same for each sample, so two profiles
// drawn together share their x values.
std::vector<engine::ProfileRow> rows_of(const Pairs& p) {
  return engine::compute_profile(engine::walk_grid(0, 40), p.value.data(),
                                 p.error.data(), p.value.size());
}

// The label fills both text fields of the sample, so a message that names the sample reads the
// same whichever field it takes.
samples::NamedSample sample_of(const Pairs& p, const std::string& label) {
  samples::NamedSample s{label, label, {}};
  s.pairs.value = p.value;
  s.pairs.error = p.error;
  return s;
}

// Writes one "value error" line a pair. std::to_string keeps six decimals (9.6f becomes 9.600000),
// which is enough for these one-decimal values to read back as the same floats;
// ASampleNotFoundIsANoteReturned compares them exactly. Values needing more decimals would break
// that.
std::string sample_text(const Pairs& p) {
  std::string text;
  for (std::size_t i = 0; i < p.value.size(); ++i)
    text +=
        std::to_string(p.value[i]) + " " + std::to_string(p.error[i]) + "\n";
  return text;
}

// Two profiles in memory named A and B, and the same written as pdprofile
// writes them, each beside its sample, in `folder`.
PlotRequest two_profiles(const ScratchFolder& folder) {
  PlotRequest request;
  // The first element is spelled std::pair because a list of bare braces gives the loop no type to
  // deduce; the second converts to it.
  for (const auto& [name, pairs] :
       {std::pair{"A", kSampleA}, {"B", kSampleB}}) {
    std::vector<engine::ProfileRow> rows = rows_of(pairs);
    folder.write(std::string(name) + ".prob",
                 samples::profile_text(rows, '\n'));
    // The sample goes under the bare name, "A" beside "A.prob", which is where sample_beside finds
    // it.
    folder.write(name, sample_text(pairs));
    // The label "the A" differs from the name "A" on purpose: LegendsAreTheNamesGiven looks for
    // one and the absence of the other, and the refusal of a wrong sample quotes the label.
    request.profiles.push_back(
        samples::profile_as_written(rows, name, std::string("the ") + name));
  }
  return request;
}

// Over a table of options, the SVG of the profiles in memory is pdplot's
// of their files, byte for byte, and so is its size.
TEST(PlotInMemory, IsPdplotsPictureOfTheSameProfilesAsFiles) {
  // Each case states its options twice, as arguments for pdplot and as a change to the options in
  // memory. The two must be kept in step, or the pictures differ for a reason that has nothing to
  // do with plot.
  struct Case {
    const char* why;
    std::vector<std::string> args;
    std::function<void(PlotOptions&)> set;
    bool samples;
  };
  const Case cases[] = {
      {"overlaid", {}, [](PlotOptions&) {}, false},
      {"stacked, titled",
       {"--stack", "--title", "Site <4> & 5"},
       [](PlotOptions& o) {
         o.picture.stack = true;
         o.picture.title = "Site <4> & 5";
       },
       false},
      {"rug and histogram",
       {"--rug", "--histogram", "2", "--no-cumulative"},
       [](PlotOptions& o) {
         o.picture.rug = true;
         o.picture.histogram_width = 2;
         o.picture.cumulative = false;
       },
       true},
      {"peaks with the pairs rule, stacked to a height",
       {"--peaks", "--stack", "--height", "420", "--xrange", "5:35"},
       [](PlotOptions& o) {
         o.peaks = true;
         o.picture.stack = true;
         o.picture.height = 420;
         // Setting the height alone is not the whole of --height: this flag records that it was
         // asked for.
         o.height_given = true;
         o.picture.xrange = plotting::XRange{5, 35};
       },
       true},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    PlotRequest request = two_profiles(folder);
    c.set(request.options);
    // Samples go in the order of the profiles, one for each. Without them the list stays empty,
    // which plot accepts; a list of another length is refused, as RefusalsNameWhatTheCallerNamed
    // shows.
    if (c.samples) {
      request.samples.emplace_back(sample_of(kSampleA, "sample A"));
      request.samples.emplace_back(sample_of(kSampleB, "sample B"));
    }
    plotting::PlotResult got = plotting::plot(std::move(request));

    // The file names are relative, so the program has to run in the scratch folder, where
    // two_profiles wrote the profiles and where fig.svg is then read.
    std::vector<std::string> args{PDPLOT_EXE, "-o", "fig.svg", "A.prob",
                                  "B.prob"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    test_support::RunResult run =
        test_support::run_program(args, folder.path());
    ASSERT_EQ(run.status, 0) << c.why << ": " << run.err;
    std::string want = folder.read("fig.svg");
    EXPECT_EQ(got.svg, want) << c.why;
    // The height returned is looked for as an attribute of the file's SVG, height="420" in the
    // last case, so it is checked against what was drawn and not only against the request.
    EXPECT_NE(want.find("height=\"" + std::to_string(got.height) + "\""),
              std::string::npos)
        << c.why;
    EXPECT_TRUE(got.notes.empty()) << c.why;
  }
}

// The legend names each profile by its name, never by its label.
TEST(PlotInMemory, LegendsAreTheNamesGiven) {
  ScratchFolder folder;
  PlotRequest request = two_profiles(folder);
  request.profiles[0].name = "Zircons <Site 4>";
  plotting::PlotResult got = plotting::plot(std::move(request));
  EXPECT_NE(got.svg.find(">Zircons &lt;Site 4&gt;<"), std::string::npos);
  EXPECT_NE(got.svg.find(">B<"), std::string::npos);
  EXPECT_EQ(got.svg.find("the A"), std::string::npos);
}

TEST(PlotInMemory, RefusalsNameWhatTheCallerNamed) {
  ScratchFolder folder;
  PlotRequest request = two_profiles(folder);
  try {
    // Sample B is offered for the profile made of sample A. The rfind from position 0 below tests
    // that the message begins with the given words; what follows them is left open.
    plotting::check_sample_made(sample_of(kSampleB, "sample B"),
                                request.profiles[0]);
    ADD_FAILURE() << "the sample of B taken for A's";
  } catch (const suite::Error& e) {
    EXPECT_EQ(
        std::string(e.what()).rfind("sample B is not the sample of the A", 0),
        0u)
        << e.what();
  }
  struct Bad {
    std::function<void(PlotOptions&)> set;
    const char* message;
  };
  // The options are set in memory, yet the messages name the command-line switches and quote the
  // value as text. 199 and 20001 lie just outside the range 200 to 20000, and NaN has a case of
  // its own because it compares false with any bound.
  const Bad bad[] = {
      {[](PlotOptions& o) { o.picture.width = 199; },
       "--width needs a whole number of pixels from 200 to 20000, not "
       "\"199\""},
      {[](PlotOptions& o) { o.picture.height = 20001; },
       "--height needs a whole number of pixels from 200 to 20000, not "
       "\"20001\""},
      {[](PlotOptions& o) { o.picture.histogram_width = -0.5; },
       "--histogram needs a bin width above 0 in x units, not \"-0.5\""},
      {[](PlotOptions& o) { o.picture.histogram_width = NAN; },
       "--histogram needs a bin width above 0 in x units, not \"nan\""},
      {[](PlotOptions& o) {
         o.picture.xrange = plotting::XRange{30, 2.5};
       },
       "--xrange needs LOW:HIGH, two numbers with LOW below HIGH, not "
       "\"30:2.5\""},
  };
  for (const Bad& b : bad) {
    PlotOptions options;
    b.set(options);
    // A new request for each case, because plot is given the last one by move. Writing the same
    // files again in the folder does no harm.
    PlotRequest one = two_profiles(folder);
    one.options = options;
    try {
      plotting::plot(std::move(one));
      ADD_FAILURE() << "taken: " << b.message;
    } catch (const suite::Error& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
  // A request without profiles is refused with suite::Error, like a bad option.
  EXPECT_THROW(plotting::plot(PlotRequest{}), suite::Error);
  // This request has not been moved from, so it still holds two profiles. One sample entry for two
  // profiles is a mismatch in the call itself, hence std::invalid_argument.
  request.samples.resize(1);
  EXPECT_THROW(plotting::plot(std::move(request)), std::invalid_argument);
}

// A profile file's sample beside it is read for the peaks' pairs rule;
// where there is none the note is returned, naming the file, not printed.
TEST(PlotInMemory, ASampleNotFoundIsANoteReturned) {
  ScratchFolder folder;
  // Called only for the files it writes; the request it returns is dropped.
  two_profiles(folder);
  std::vector<samples::NamedProfile> files =
      plotting::read_profile_files({folder.file("A.prob")});
  ASSERT_EQ(files[0].name, "A");
  PlotOptions options;
  options.peaks = true;
  suite::Notes notes;
  auto found = plotting::sample_beside(files[0], options, notes);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->pairs.value, kSampleA.value);
  EXPECT_TRUE(notes.empty());

  // The profile was read before the sample is removed, so the second lookup differs from the first
  // in the missing file alone.
  ASSERT_EQ(std::remove(folder.file("A").c_str()), 0);
  EXPECT_FALSE(plotting::sample_beside(files[0], options, notes));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].subject, folder.file("A.prob"));
  EXPECT_EQ(notes[0].text.rfind("pdplot: no sample found for " +
                                    folder.file("A.prob") + " (no file ",
                                0),
            0u)
      << notes[0].text;
  // With no pairs required the lookup gives nothing and adds no note: the count stays at the 1
  // left by the lookup before.
  options.peak_options.min_pairs = 0;  // then no sample is looked for
  EXPECT_FALSE(plotting::sample_beside(files[0], options, notes));
  EXPECT_EQ(notes.size(), 1u);
}

}  // namespace
}  // namespace plot_test
