// mda called in memory: the very table, notes and picture of pdstats mda on
// the same samples, the caller's names in them, and the methods read as
// --methods reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "pdstats/csv.h"
#include "samples/named_inputs.h"
#include "scratch_folder.h"
#include "shell_run.h"
#include "statistics/mda_request.h"
#include "statistics/mda_svg.h"
#include "statistics/sample_source.h"
#include "suite/error.h"

namespace statistics {
namespace {

using test_support::ScratchFolder;

// A row of the table as pdstats writes it, from the typed row.
std::string csv_of(const MdaRow& r) {
  // An optional figure that is absent becomes an empty cell, not a 0, so a missing error can't
  // pass for a measured one.
  auto cell = [](const std::optional<double>& v) {
    return v ? pdstats::csv_number(*v) : std::string();
  };
  std::vector<std::string> cells{pdstats::csv_text(r.sample),
                                 mda_method_name(r.method)};
  if (r.found) {
    // These eight cells follow the sample and the method in the order of the header the test
    // writes below, age to grains; a column moved in one place must be moved in the other.
    cells.insert(
        cells.end(),
        {pdstats::csv_number(r.age), cell(r.se), cell(r.lo), cell(r.hi),
         cell(r.mswd), std::to_string(r.lines.size()), mda_lines_text(r.lines),
         pdstats::csv_text(mda_grains_text(r.grains))});
  } else {
    // A method without an age still gets a full row: two cells are filled, and the resize adds
    // eight empty ones to make ten.
    cells.resize(10);
  }
  return pdstats::csv_row(cells);
}

// Each set of options runs twice, once through the program on the files and once through mda() on
// the same samples, and the table, picture and notes must match character for character.
TEST(MdaInMemory, IsTheCommandOnTheSameFiles) {
  ScratchFolder folder;
  // Named grains (one without a name), a values-only sample, and a sample
  // whose MLA is one population (a note).
  folder.write("named",
               "312 4 Z01\n305 5 Z02\n300 3\n298 4 Z04\n640 9 Z05\n"
               "1210 15 Z06\n1190 12 Z07\n301 6 Z08\n");
  folder.write("values", "values-only\n410\n385\n1220\n");
  folder.write("equal", "100 1\n100 1\n100 1\n100 1\n");
  const std::vector<std::string> files{"named", "values", "equal"};
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{},
        {"--methods", "YSG,YC2s3,YDZ,MLA"},
        {"--seed", "7", "--methods", "YDZ,Y3Zo,tau"}}) {
    // Table and picture go to files, which leaves standard error to be compared with the notes
    // alone.
    std::vector<std::string> args{"mda", "-o", "t.csv", "--plot", "m.svg"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), files.begin(), files.end());
    test_support::RunResult run = stats_test::pdstats(folder, args);
    ASSERT_EQ(run.status, 0) << run.err;

    MdaRequest request;
    for (const std::string& file : files) {
      // The file's name serves as both name and label here, so that the messages built from either
      // read as the program's do.
      request.samples.push_back(
          {file, file,
           read_sample_or_fail(folder.file(file),
                               samples::SampleKinds::PairsOrValues,
                               samples::GrainNames::Kept)});
    }
    // Options are taken as flag and value pairs. With the empty set, i + 1 < 0 is false at once,
    // so nothing is read and the defaults stand.
    for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
      if (options[i] == "--methods")
        request.options.methods =
            parse_mda_methods("--methods", options[i + 1]);
      // The 7 is fixed here rather than parsed, so a set with another seed needs this line changed
      // too.
      if (options[i] == "--seed") request.options.seed = 7;
    }
    request.options.picture = true;
    MdaReport report = mda(request);
    std::string table = "sample,method,age,se,lo,hi,mswd,n,lines,grains\n";
    for (const MdaRow& row : report.rows) table += csv_of(row);
    EXPECT_EQ(table, folder.read("t.csv"));
    EXPECT_EQ(report.svg, folder.read("m.svg"));
    EXPECT_EQ(report.height, mda_picture_height(files.size()));
    std::string told;
    // A note's text carries no line end, so one is added to each to match standard error.
    for (const suite::Note& note : report.notes) told += note.text + "\n";
    EXPECT_EQ(told, run.err);
  }
}

TEST(MdaInMemory, NamesAreTheCallers) {
  MdaRequest request;
  samples::NamedSample pairs{"Río 3", "the third", {}};
  pairs.pairs.value = {100, 100, 100, 100};
  pairs.pairs.error = {1, 1, 1, 1};
  pairs.pairs.line = {1, 2, 3, 4};
  samples::NamedSample values{"V", "the values", {}};
  values.pairs.value = {410, 385};
  values.pairs.line = {2, 3};
  values.pairs.values_only = true;
  request.samples = {pairs, values};
  request.options.methods = {MdaMethod::Ysg, MdaMethod::Mla};
  request.options.picture = true;
  MdaReport report = mda(request);
  // Two samples by two methods, sample by sample: rows 0 and 1 are Río 3's YSG and MLA, rows 2 and
  // 3 V's.
  ASSERT_EQ(report.rows.size(), 4u);
  EXPECT_EQ(report.rows[0].sample, "Río 3");
  EXPECT_EQ(report.rows[3].sample, "V");
  // The younger value, 385, is the second, and its line is 3.
  EXPECT_EQ(report.rows[2].lines, (std::vector<int64_t>{3}));
  EXPECT_FALSE(report.rows[3].found);  // MLA needs errors
  EXPECT_NE(report.svg.find("Río 3"), std::string::npos);
  // The values-only sample is told by its label, a method's note by the
  // sample's name.
  ASSERT_EQ(report.notes.size(), 2u);
  EXPECT_EQ(report.notes[0].subject, "the values");
  EXPECT_EQ(report.notes[0].text,
            "the values: values only, no errors: the rows of MLA, which need "
            "errors, are empty");
  EXPECT_EQ(report.notes[1].subject, "Río 3");
  EXPECT_EQ(report.notes[1].text.rfind("sample Río 3, MLA: ", 0), 0u);

  MdaRequest holed;
  samples::NamedSample bad{"B", "the bad one", {}};
  bad.pairs.value = {100, std::numeric_limits<float>::quiet_NaN()};
  bad.pairs.error = {1, 1};
  bad.pairs.line = {1, 2};
  holed.samples = {bad};
  try {
    mda(holed);
    // Reached only if mda() returns instead of throwing.
    ADD_FAILURE();
  } catch (const suite::Error& e) {
    EXPECT_NE(std::string(e.what()).find("the bad one:2"), std::string::npos)
        << e.what();
  }
}

TEST(MdaMethods, AreReadAsTheCommandReadsThem) {
  EXPECT_EQ(parse_mda_methods("--methods", "YSG,MLA"),
            (std::vector<MdaMethod>{MdaMethod::Ysg, MdaMethod::Mla}));
  EXPECT_EQ(parse_mda_methods("--methods", "tau"),
            (std::vector<MdaMethod>{MdaMethod::Tau}));
  struct Refusal {
    const char* text;
    const char* message;
  };
  // One unknown name and one repeated name; in both the first YSG is valid, so the refusal must
  // come from the second entry.
  for (const Refusal& r :
       {Refusal{"YSG,nope",
                "--methods needs a comma list of YSG, YC1s2, YC2s3, Y3Za, "
                "Y3Zo, YSP, YPP, tau, YDZ, MLA, not \"nope\""},
        Refusal{"YSG,YSG", "--methods names YSG twice"}}) {
    try {
      parse_mda_methods("--methods", r.text);
      ADD_FAILURE() << r.text;
    } catch (const suite::Error& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
}

}  // namespace
}  // namespace statistics
