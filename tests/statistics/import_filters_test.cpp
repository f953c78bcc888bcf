// pdstats import of a lab's export: best ages out of the two U-Pb ages,
// the discordance filters, grain names kept (with profiles unchanged by
// them), values alone, and the refusals that say which option to give.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_folder.h"
#include "shell_run.h"

namespace {

using test_support::ChildSetup;
using test_support::RunResult;
using test_support::ScratchFolder;

// Runs a tool with its arguments and the text for its standard input. An empty input leaves the
// setup's own default in place, so this helper cannot be used to hand a child an explicitly empty
// input.
RunResult run(const ScratchFolder& folder, const char* tool,
              std::vector<std::string> args, const std::string& input = "") {
  ChildSetup setup;
  setup.argv = {tool};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  setup.folder = folder.path();
  if (!input.empty()) setup.input = input;
  return test_support::run_program(setup);
}

using stats_test::pdstats;

// A lab's export: the two U-Pb ages with 2-sigma errors, no best age.
const char* const kLab =
    "Sample,Analysis_ID,206Pb/238U age,2s,207Pb/206Pb age,2s\n"
    "A,A1,500,10,520,40\n"     // young: the 206Pb/238U age
    "A,A2,1400,20,1500,30\n"   // old, 6.7 % discordant
    "A,A3,1200,20,1800,30\n"   // old, 33.3 % discordant
    "A,A4,300,10,,\n"          // young, no 207Pb/206Pb age
    "A,A5,1100,10,1000,20\n"   // old, 10 % reverse discordant
    "A,A6,1500,10,,\n"         // old, no 207Pb/206Pb age
    "B,B1,2000,20,2100,10\n";  // old, 4.8 % discordant

// Tells whether the text has the line up to its line end, so a longer line that merely begins the
// same does not count. The start is not tied down: the tail of a longer line would match.
bool holds(const std::string& text, const std::string& line) {
  return text.find(line + "\n") != std::string::npos;
}

// Each case runs the same export with other options and checks the whole table, the whole file of
// sample A and chosen lines of standard error. Sample B is checked through its table row only.
TEST(ImportBestAge, EachGrainsAgeIsChosenAndEachLeftOutGrainTold) {
  struct Case {
    const char* why;
    std::vector<std::string> options;
    std::string table;              // standard output
    std::string file_a;             // the sample file of A
    std::vector<std::string> told;  // lines of standard error
  };
  const std::string head =
      "sample,file,pairs,left_out,value_min,value_max,error_min,error_max,"
      "best_68,best_76,discordant,reverse_discordant\n";
  // The 2-sigma errors are halved: A1's 10 is written as 5. A grain is old when its 206Pb/238U age
  // passes the cutoff, so A5 at 1100 takes its other age, 1000, though that is not above 1000.
  // Discordance is 1 less the ratio of the 206Pb/238U age to the 207Pb/206Pb age: A2 has 1 -
  // 1400/1500 = 6.7 %, A3 1 - 1200/1800 = 33.3 % and A5 1 - 1100/1000 = -10 %. With a bound of 5
  // %, B1 stays by a little, at 1 - 2000/2100 = 4.8 %.
  const Case cases[] = {
      {"the cutoff alone",
       {"--best-age-cutoff", "1000"},
       head + "A,A,5,1,300,1800,5,15,2,3,0,0\nB,B,1,0,2100,2100,5,5,0,1,0,0\n",
       "500 5 A1\n1500 15 A2\n1800 15 A3\n300 5 A4\n1000 10 A5\n",
       {"lab.csv:7: left out of A: blank 207Pb/206Pb age (grain A6)"}},
      {"the usual filters: 20 % discordant, 5 % reverse",
       {"--best-age-cutoff", "1000", "--max-discordance", "20",
        "--max-reverse-discordance", "5"},
       head + "A,A,3,3,300,1500,5,15,2,1,1,1\nB,B,1,0,2100,2100,5,5,0,1,0,0\n",
       "500 5 A1\n1500 15 A2\n300 5 A4\n",
       {"lab.csv:4: left out of A: discordance d = +33.3 % beyond 20 % "
        "(grain A3)",
        "lab.csv:6: left out of A: reverse discordance d = -10.0 % beyond "
        "-5 % (grain A5)",
        "lab.csv:7: left out of A: no discordance (no 207Pb/206Pb age) "
        "(grain A6)"}},
      {"every grain judged, the reverse bound that of --max-discordance",
       {"--best-age-cutoff", "1000", "--max-discordance", "5",
        "--discordance-all"},
       head + "A,A,2,4,300,500,5,5,2,0,2,1\nB,B,1,0,2100,2100,5,5,0,1,0,0\n",
       "500 5 A1\n300 5 A4\n",
       {"lab.csv: reverse discordance bounded at -5 % too (give "
        "--max-reverse-discordance P to set it apart)",
        "lab.csv:3: left out of A: discordance d = +6.7 % beyond 5 % (grain "
        "A2)",
        "lab.csv:5: kept in A: no discordance (no 207Pb/206Pb age), its "
        "best age the 206Pb/238U one (grain A4)"}},
      {"values alone from the best ages",
       {"--best-age-cutoff", "1000", "--values-only"},
       head + "A,A,5,1,300,1800,,,2,3,0,0\nB,B,1,0,2100,2100,,,0,1,0,0\n",
       "values-only\n500 A1\n1500 A2\n1800 A3\n300 A4\n1000 A5\n",
       {}},
  };
  for (const Case& c : cases) {
    // A new folder each time, so that a sample file left by one case cannot stand in for one the
    // next case failed to write.
    ScratchFolder folder;
    folder.write("lab.csv", kLab);
    std::vector<std::string> args{"import", "lab.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = pdstats(folder, args);
    // A failure here ends the whole test, so the later cases are not run.
    ASSERT_EQ(r.status, 0) << c.why << ": " << r.err;
    EXPECT_EQ(r.out, c.table) << c.why;
    EXPECT_EQ(folder.read("A"), c.file_a) << c.why;
    // Only the lines listed are looked for; others may be there too. In the third case A3, A5 and
    // A6 are also left out, which the table's count of 4 shows.
    for (const std::string& line : c.told) {
      EXPECT_TRUE(holds(r.err, line)) << c.why << ": no line\n"
                                      << line << "\nin\n"
                                      << r.err;
    }
  }
}

TEST(ImportBestAge, RefusalsNameTheOptionToGive) {
  struct Case {
    std::vector<std::string> options;
    std::string table, message;
  };
  // The third table has a 207Pb/235U age, which must not be taken for the missing 207Pb/206Pb one.
  // In the fourth the column after t76 is a note, so no error can be found for it. The last
  // refuses options that contradict each other, whatever the table holds.
  const Case cases[] = {
      {{},
       kLab,
       "pdstats: lab.csv: several columns could be the value (\"206Pb/238U "
       "age\", \"207Pb/206Pb age\"): choose one with --value-column NAME, or "
       "give --best-age-cutoff AGE to take the 206Pb/238U age below AGE and "
       "the 207Pb/206Pb age above (commonly 900 to 1500 Ma)\n"},
      {{"--max-discordance", "10"},
       kLab,
       "pdstats: --max-discordance and --max-reverse-discordance leave out "
       "grains whose best age is the 207Pb/206Pb one: give --best-age-cutoff "
       "AGE to choose it, or --discordance-all to judge every grain\n"},
      {{"--best-age-cutoff", "1000"},
       "Sample,206Pb/238U age,2s,207Pb/235U age,2s\nA,1,1,1,1\n",
       "pdstats: lab.csv: no column of the header row is the 207Pb/206Pb "
       "age: name it with --age76 NAME\n"},
      {{"--best-age-cutoff", "1000", "--age76", "t76"},
       "Sample,206Pb/238U age,2s,t76,note\nA,1,1,1,1\n",
       "pdstats: lab.csv: no column of the header row is an error of "
       "\"t76\": name it with --age76-error NAME\n"},
      {{"--values-only", "--error", "3"},
       kLab,
       "pdstats: --values-only writes no errors: it cannot go with "
       "--error-percent or --error\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.write("lab.csv", c.table);
    std::vector<std::string> args{"import", "lab.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = pdstats(folder, args);
    EXPECT_EQ(r.status, 1) << c.message;
    // The refusal must be all that is told. Every table here has a sample A, so a file of that
    // name would mean that import wrote before it refused.
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(folder.exists("A"));
  }
}

// The columns a lab names as it likes: --age68 and the rest find them.
TEST(ImportBestAge, NamedColumnsAndIolitesHeadersAreFound) {
  ScratchFolder folder;
  folder.write("iolite.csv",
               "Sample,Spot,FinalAge206_238,FinalAge206_238_Int2SE,"
               "FinalAge207_206,FinalAge207_206_Int2SE\nI,s1,100,4,120,40\n");
  folder.write("own.csv",
               "Sample,Grain,t68,s68,t76,s76\nO,g1,2000,4,2100,10\n");
  RunResult r =
      pdstats(folder, {"import", "iolite.csv", "--best-age-cutoff", "1000"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The grain is below the cutoff, so it keeps its 206Pb/238U age of 100, and the Int2SE error of
  // 4 is halved to 2.
  EXPECT_EQ(folder.read("I"), "100 2 s1\n");
  // None of these headers says what its column is, so all four are named. At 2000 the grain is
  // above the cutoff and takes t76, and --one-sigma keeps its error at 10 instead of halving it.
  r = pdstats(folder, {"import", "own.csv", "--best-age-cutoff", "1000",
                       "--age68", "t68", "--age68-error", "s68", "--age76",
                       "t76", "--age76-error", "s76", "--one-sigma"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder.read("O"), "2100 10 g1\n");
  // Without a cutoff the table's own best age stays, every grain judged.
  folder.write("best.csv",
               "Sample,Grain,206Pb/238U age,1s,207Pb/206Pb age,1s,Best age,"
               "Best age 1s\nB,b1,500,5,700,9,500,5\nB,b2,900,5,950,9,900,5\n");
  // Both best ages equal the 206Pb/238U ones, so --discordance-all is needed for them to be
  // judged. Grain b1 goes at 1 - 500/700 = 28.6 %, and b2 stays at 1 - 900/950 = 5.3 %.
  r = pdstats(folder, {"import", "best.csv", "--max-discordance", "10",
                       "--discordance-all"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder.read("B"), "900 5 b2\n");
  EXPECT_TRUE(holds(r.err,
                    "best.csv:2: left out of B: discordance d = "
                    "+28.6 % beyond 10 % (grain b1)"))
      << r.err;
}

// Grain names after the pair change no profile: pdprofile's dialogue and
// --range give the same console and the same profile with them as without.
TEST(ImportNames, ProfilesOfNamedSamplesAreTheSame) {
  ScratchFolder folder;
  // The names are awkward on purpose: one starts with a slash and has a number inside, one has a
  // comma and needs quotes in the CSV, which the sample file no longer has. The pairs are those of
  // plain.csv.
  folder.write("named.csv",
               "Sample,Grain,Age,Err\nN,Z01,412.3,6.1\nN,/odd 7 name,418.9,"
               "5.8\nN,\"a, b\",430,4\n");
  folder.write("plain.csv",
               "Sample,Age,Err\nP,412.3,6.1\nP,418.9,5.8\n"
               "P,430,4\n");
  ASSERT_EQ(pdstats(folder, {"import", "named.csv", "plain.csv"}).status, 0);
  ASSERT_EQ(folder.read("N"),
            "412.3 6.1 Z01\n418.9 5.8 /odd 7 name\n"
            "430 4 a, b\n");
  RunResult named = run(folder, PDPROFILE_EXE, {}, "N\n380\n460\nstop\n");
  RunResult plain = run(folder, PDPROFILE_EXE, {}, "P\n380\n460\nstop\n");
  ASSERT_EQ(named.status, plain.status);
  std::string console = named.out;
  // The profile's file name is the one difference allowed between the two consoles. The loop ends
  // because the replacement does not itself contain the text searched for.
  for (std::size_t at; (at = console.find("N.prob")) != std::string::npos;)
    console.replace(at, 6, "P.prob");
  EXPECT_EQ(console, plain.out);
  EXPECT_EQ(folder.read("N.prob"), folder.read("P.prob"));
  std::string dialogue_profile = folder.read("N.prob");
  // The dialogue's profile is kept as text and its file removed, so that the comparison below can
  // pass only on a file the --range run wrote itself.
  ASSERT_EQ(::remove(folder.file("N.prob").c_str()), 0);
  RunResult range = run(folder, PDPROFILE_EXE, {"--range", "380:460", "N"});
  ASSERT_EQ(range.status, 0) << range.err;
  EXPECT_EQ(folder.read("N.prob"), dialogue_profile);
}

TEST(ImportRows, NoEmptyFileIsWrittenAndAFolderIsNoTable) {
  ScratchFolder folder;
  folder.make_folder("tables");
  // Two kinds of unusable row: S2 has one with blank numbers and one that stops after the name,
  // and S1 has one with text after a closing quote, which is its 1 left out. S2 is left with
  // nothing, so it gets neither a file nor a row in the table, and the run still succeeds.
  folder.write("t.csv",
               "Sample,Grain,Age,Err\nS1,Z01,412.3,6.1\nS1,\"Z02\" x,418.9,"
               "5.8\nS2,Z03,,\nS2,Z04\nS1,Z05,420,5\n");
  RunResult r = pdstats(folder, {"import", "t.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "sample,file,pairs,left_out,value_min,value_max,error_min,"
            "error_max\nS1,S1,2,1,412.3,420,5,6.1\n");
  EXPECT_TRUE(holds(r.err,
                    "t.csv: sample \"S2\" has no grain left: no file "
                    "written"))
      << r.err;
  EXPECT_FALSE(folder.exists("S2"));
  EXPECT_EQ(folder.read("S1"), "412.3 6.1 Z01\n420 5 Z05\n");
  // A folder given in place of a table is refused with status 1, and the message says what to name
  // instead.
  r = pdstats(folder, {"import", "tables"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "pdstats: tables is a folder, not a table: name the CSV files in "
            "it\n");
}

}  // namespace

// Grain numbers as names would come back as a third number on the line,
// which check rightly flags: import's own files must pass its own check.
TEST(ImportNames, NamesThatReadAsNumbersAreWrittenAsTextCheckPasses) {
  ScratchFolder folder;
  folder.write("numbered.csv",
               "Sample,Grain,Age,Err\nN,1,412.3,6.1\nN,2.5e1,418.9,5.8\n"
               "N,Z3,430,4\n");
  RunResult imported = pdstats(folder, {"import", "numbered.csv"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // Both "1" and "2.5e1" read as numbers and get a # in front, while Z3 does not and stays as it
  // is.
  EXPECT_EQ(folder.read("N"), "412.3 6.1 #1\n418.9 5.8 #2.5e1\n430 4 Z3\n");
  // The note quotes the first such name with its line and speaks for the rest, so "2.5e1" is not
  // looked for here.
  EXPECT_NE(imported.err.find("numbered.csv:2: grain name \"1\" written as "
                              "\"#1\", as is every name that would not be "
                              "read back as it stands (a number, taken for a "
                              "third one, or number text)\n"),
            std::string::npos)
      << imported.err;
  // Written bare, the first line would be "412.3 6.1 1", three numbers, which check reports with
  // status 1. With the # all three grains count as named and the status is 0.
  RunResult checked = pdstats(folder, {"check", "--no-sample-size", "N"});
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_EQ(checked.out,
            "N: 3 pairs (3 named); values 412.3 to 430; errors "
            "4 to 6.1\n");
}
