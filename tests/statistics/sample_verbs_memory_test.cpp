// check, import and pool called on data in memory: a sample's bytes are
// checked as its file is, a table's text imports as its file does, and
// pooled samples carry the names their caller gave them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/sample_file.h"
#include "samples/table_import.h"
#include "scratch_folder.h"
#include "statistics/import.h"
#include "statistics/pool.h"
#include "statistics/sample_check.h"
#include "suite/error.h"

namespace {

using test_support::ScratchFolder;

// The findings as one text each, to compare a check of bytes with one of
// the file.
std::vector<std::string> finding_texts(const statistics::SampleCheck& c) {
  std::vector<std::string> out;
  for (const statistics::CheckFinding& f : c.findings) {
    out.push_back(std::to_string(f.line) + ": " + f.text + " +" +
                  std::to_string(f.more) + "@" + std::to_string(f.last_line));
  }
  return out;
}

// Runs two checks on each text, one that opens the file and one that is handed the bytes, and
// compares the results field by field.
TEST(CheckInMemory, BytesAreCheckedAsTheirFileIs) {
  struct Case {
    const char* why;
    std::string text;
    int32_t pairs;
    bool clean;
  };
  // The pair count and the clean flag are separate: a blank cell still leaves 2 pairs but is not
  // clean. In "10\n2\n7\n" the 10 and 2 make one pair across two lines and the 7 has no error to
  // go with it, so 1 is expected; "3 4x" adds nothing to the pair before it.
  const std::vector<Case> cases = {
      {"plain pairs", "10 2\n12.5 1.5\n", 2, true},
      {"named grains", "412.3 6.1 Z01\n300 5 Z02\n", 2, true},
      {"a decimal comma", "1,5 0,2\n", 1, false},
      {"a blank cell", "300,,5\n1 2\n", 2, false},
      {"a pair over two lines and a lone value", "10\n2\n7\n", 1, false},
      {"a zero error, twice", "1 0\n2 0\n3 1\n", 3, false},
      {"an export's header", "Sample,Age,Err\nS1,10,2\nS1,12,3\n", 0, false},
      {"a number refused after a pair", "1 2\n3 4x\n", 1, false},
      {"no pairs", "\n", 0, false},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    folder.write("s", c.text);
    // Empty braces in place of the text make the check read the file by its name.
    statistics::CheckResult from_file =
        statistics::check_samples({{{folder.file("s"), {}}}});
    // The name is the same path as above, so a name in a finding cannot make the two results
    // differ.
    statistics::CheckResult from_bytes =
        statistics::check_samples({{{folder.file("s"), c.text}}});
    ASSERT_EQ(from_bytes.samples.size(), 1u);
    const statistics::SampleCheck& f = from_file.samples[0];
    const statistics::SampleCheck& b = from_bytes.samples[0];
    // The case's own numbers are held against the bytes, and the comparisons with f carry them
    // over to the file, so two checks that go wrong in the same way still fail.
    EXPECT_EQ(b.pairs, c.pairs);
    EXPECT_EQ(b.clean(), c.clean);
    EXPECT_EQ(from_bytes.clean(), c.clean);
    EXPECT_EQ(b.pairs, f.pairs);
    EXPECT_EQ(b.named, f.named);
    EXPECT_EQ(b.stopped, f.stopped);
    EXPECT_EQ(b.value_min, f.value_min);
    EXPECT_EQ(b.error_max, f.error_max);
    EXPECT_EQ(finding_texts(b), finding_texts(f));
    // Only whether an import is described is compared here; the next test looks at what it says.
    EXPECT_EQ(b.import.has_value(), f.import.has_value());
  }
}

TEST(CheckInMemory, FindingsNameTheCallersLabelAndTellWhatImportMakes) {
  // The first entry has a label that is no path, and its bytes; the second has only a name, which
  // must not exist in the folder the test runs in.
  statistics::CheckResult r = statistics::check_samples(
      {{{"my export", std::string("Sample,Age,Err\nS1,10,2\nS2,12,3\n")},
        {"absent-file-of-this-test", {}}}});
  ASSERT_EQ(r.samples.size(), 2u);
  EXPECT_FALSE(r.clean());
  const statistics::SampleCheck& table = r.samples[0];
  EXPECT_EQ(table.label, "my export");
  ASSERT_TRUE(table.import);
  EXPECT_EQ(table.import->layout, "long");
  // S1 and S2 have one row each, hence 2 samples and 2 pairs.
  EXPECT_EQ(table.import->samples, 2u);
  EXPECT_EQ(table.import->pairs, 2u);
  // A file that is not there is told, not thrown.
  ASSERT_TRUE(r.samples[1].unreadable);
  EXPECT_EQ(*r.samples[1].unreadable, "No such file or directory");
}

// Four rows make three samples: S01 and s01 differ only in case, S/2 holds a slash, and the first
// of its two rows has no age. The tests below count on this order.
const char* const kStudy =
    "Sample_ID,Grain,BestAge,BestAge_err\n"
    "S01,Z01,412.3,6.1\n"
    "s01,Z01,500,7\n"
    "S/2,Z02,,7.0\n"
    "S/2,Z03,1044.7,13\n";

TEST(ImportInMemory, ATablesTextImportsAsItsFileDoes) {
  ScratchFolder folder;
  folder.write("study.csv", kStudy);
  statistics::ImportResult from_file =
      statistics::import_tables({{{folder.file("study.csv"), {}}}, {}});
  statistics::ImportResult r = statistics::import_tables(
      {{{folder.file("study.csv"), std::string(kStudy)}}, {}});
  // Both sizes must hold before the loop indexes the two lists together.
  ASSERT_EQ(r.samples.size(), 3u);
  ASSERT_EQ(from_file.samples.size(), 3u);
  for (std::size_t i = 0; i < r.samples.size(); ++i) {
    EXPECT_EQ(r.samples[i].file_text, from_file.samples[i].file_text);
    EXPECT_EQ(r.samples[i].file_name, from_file.samples[i].file_name);
  }
  // Names a file system may take for one are told apart; a name no file
  // may carry is made one.
  EXPECT_EQ(r.samples[0].file_name, "S01");
  EXPECT_EQ(r.samples[1].file_name, "s01_2");
  EXPECT_EQ(r.samples[2].file_name, "S_2");
  // The name given back is the table's own, S/2, not the file name S_2, and the label is the table
  // it came from.
  samples::NamedSample s2 = r.samples[2].named();
  EXPECT_EQ(s2.name, "S/2");
  EXPECT_EQ(s2.label, folder.file("study.csv"));
  EXPECT_EQ(s2.pairs.value, std::vector<float>{1044.7f});
  EXPECT_EQ(s2.pairs.label, std::vector<std::string>{"Z03"});
  // The one left out is the Z02 row with its blank age, which is why Z03 is the only grain.
  EXPECT_EQ(r.samples[2].sample.left_out, 1u);
  // The rows as typed fields.
  const statistics::ImportRow& row = r.rows[2];
  EXPECT_EQ(row.sample, "S/2");
  EXPECT_EQ(row.file, "S_2");
  EXPECT_EQ(row.pairs, 1u);
  EXPECT_EQ(row.left_out, 1u);
  // Values are held as float, so the literal needs its f: the double 1044.7 would not compare
  // equal.
  EXPECT_EQ(row.value_min, 1044.7f);
  EXPECT_EQ(row.error_max, 13.0f);
  EXPECT_FALSE(row.best);
  // Each note is about what it names.
  std::vector<std::string> subjects;
  for (const suite::Note& n : r.notes) subjects.push_back(n.subject);
  EXPECT_EQ(subjects,
            (std::vector<std::string>{folder.file("study.csv"),
                                      folder.file("study.csv"), "s01", "S/2"}));
  // Index 3 is the S/2 note, the last in the order of subjects checked above.
  EXPECT_EQ(r.notes[3].text, "sample \"S/2\" written as S_2");
}

TEST(ImportInMemory, RefusalsNameTheCallersTable) {
  try {
    // A header with no rows under it.
    statistics::import_tables({{{"pasted", std::string("Age,Err\n")}}, {}});
    ADD_FAILURE() << "an empty table was imported";
  } catch (const suite::Error& e) {
    EXPECT_EQ(std::string(e.what()), "no sample found in the tables");
  }
  samples::TableOptions both;
  both.error_percent = 2;
  both.error_value = 3;
  // This table imports without options in the test above, so the refusal comes from the two error
  // options set together.
  EXPECT_THROW(
      statistics::import_tables({{{"pasted", std::string(kStudy)}}, both}),
      samples::TableOptionsError);
}

TEST(TableOptions, RefusedInTheCallersWords) {
  struct Case {
    const char* why;
    samples::TableOptions options;
    std::string command, package;
  };
  // Starts from default options, so a case differs from them only in what its lambda sets.
  auto with = [](auto set) {
    samples::TableOptions o;
    set(o);
    return o;
  };
  // Each case gives the refusal in two wordings, one per set of names. The NaN case matters
  // because every ordered comparison with NaN is false, so a test for "0 or less" would let it
  // pass.
  const std::vector<Case> cases = {
      {"a percentage of 0", with([](auto& o) { o.error_percent = 0; }),
       "--error-percent needs a number above 0, not 0",
       "error_percent needs a number above 0, not 0"},
      {"a NaN cutoff", with([](auto& o) { o.best_age_cutoff = NAN; }),
       "--best-age-cutoff needs a number above 0, not nan",
       "best_age_cutoff needs a number above 0, not nan"},
      {"a negative bound",
       with([](auto& o) { o.max_reverse_discordance = -5; }),
       "--max-reverse-discordance needs a number above 0, not -5",
       "max_reverse_discordance needs a number above 0, not -5"},
      {"errors both ways", with([](auto& o) {
         o.error_percent = 2;
         o.error_value = 1;
       }),
       "--error-percent and --error cannot both be given",
       "error_percent and error cannot both be given"},
      {"errors for values alone", with([](auto& o) {
         o.values_only = true;
         o.error_value = 1;
       }),
       "--values-only writes no errors: it cannot go with --error-percent or "
       "--error",
       "values_only writes no errors: it cannot go with error_percent or "
       "error"},
  };
  // Filled by position, so the order must follow the members of TableOptionNames.
  samples::TableOptionNames keywords{
      "error_percent",   "error",           "values_only",
      "best_age_cutoff", "max_discordance", "max_reverse_discordance"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Default names give the command line's wording and the keywords give the package's.
    for (const auto& [names, words] :
         {std::pair{samples::TableOptionNames{}, c.command},
          std::pair{keywords, c.package}}) {
      try {
        samples::check_table_options(c.options, names);
        ADD_FAILURE() << "not refused";
      } catch (const samples::TableOptionsError& e) {
        EXPECT_EQ(std::string(e.what()), words);
      }
    }
  }
  // Untouched options pass, so the refusals above come from the values set there.
  EXPECT_NO_THROW(samples::check_table_options({}));
}

samples::NamedSample sample(std::string name, std::vector<float> v,
                            std::vector<float> e,
                            std::vector<std::string> labels = {}) {
  samples::NamedSample s{std::move(name), "", {}};
  // Built from s.name, since name has been moved from. The label differs from the name, so a test
  // can tell which of them a message uses.
  s.label = s.name + ".txt";
  s.pairs.value = std::move(v);
  s.pairs.error = std::move(e);
  // Lines run 1, 3, 5, so a line number cannot be mistaken for a pair's position.
  for (std::size_t i = 0; i < s.pairs.value.size(); ++i)
    s.pairs.line.push_back(static_cast<int64_t>(2 * i + 1));
  s.pairs.label = std::move(labels);
  return s;
}

TEST(PoolInMemory, GrainsNamedAfterTheCallersSamples) {
  ScratchFolder folder;
  statistics::PoolResult r = statistics::pool_samples(
      {{sample("north", {412.3f, 300}, {6.1f, 5}, {"Z01", ""}),
        sample("south", {0.1f}, {1e-2f})},
       "group"});
  EXPECT_EQ(r.pooled.name, "group");
  EXPECT_EQ(r.pooled.pairs.value, (std::vector<float>{412.3f, 300, 0.1f}));
  EXPECT_EQ(r.pooled.pairs.label,
            (std::vector<std::string>{"north:Z01", "north:3", "south:1"}));
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0].sample, "north");
  EXPECT_EQ(r.rows[0].label, "north.txt");
  EXPECT_EQ(r.rows[0].pairs, 2u);
  // Z01 counts as named, the empty label does not.
  EXPECT_EQ(r.rows[0].named, 1u);
  // The pooled file reads back as the pooled sample.
  folder.write("group", r.file_text);
  samples::SamplePairs back = samples::read_sample_file(
      folder.file("group"), samples::SampleKinds::Pairs,
      samples::GrainNames::Kept);
  // Exact equality of floats: the text must carry enough digits for 412.3f and 0.1f to come back
  // unchanged.
  EXPECT_EQ(back.value, r.pooled.pairs.value);
  EXPECT_EQ(back.error, r.pooled.pairs.error);
  EXPECT_EQ(back.label, r.pooled.pairs.label);
  // The pooled pairs carry their lines in the pooled text, not the 1, 3 and 1 of the samples they
  // came from.
  EXPECT_EQ(back.line, r.pooled.pairs.line);
}

TEST(PoolInMemory, RefusalsNameTheCallersSample) {
  samples::NamedSample values = sample("v", {1, 2}, {});
  values.pairs.values_only = true;
  try {
    statistics::pool_samples({{sample("a", {1}, {2}), values}, "g"});
    ADD_FAILURE() << "a values-only sample was pooled";
  } catch (const suite::Error& e) {
    // rfind from position 0 tests only how the message begins: with the label v.txt, not the name
    // v. The rest of the wording is left open.
    EXPECT_EQ(std::string(e.what()).rfind("v.txt is ", 0), 0u) << e.what();
  }
  // A sample with no pairs is refused too; here only the type of the error is checked.
  EXPECT_THROW(statistics::pool_samples({{sample("a", {}, {})}, "g"}),
               suite::Error);
}

}  // namespace
