/*
 * Checks how three-column profile text becomes rows, and how paths become the names shown for
 * samples. The same text goes in whole through parse_profile, in pieces through ProfileRows, or
 * from disk through read_profile, and a refusal comes back as a suite::Error whose full message is
 * compared. The tables of good and bad texts serve twice: once against their expected results, and
 * once to show that cutting the text into pieces changes nothing. The name tests at the end work
 * on paths alone, apart from the search for a sample file beside a profile.
 */
#include "profiles/profile_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "suite/error.h"

namespace profiles {
namespace {

// Rows as written: "nan", "-nan", "inf", "-inf" stand for the specials.
std::string rows_text(const Profile& p) {
  // Comparing text rather than doubles lets a NaN match its expected value, since a NaN is unequal
  // even to itself. Fifteen digits give back a shorter decimal as it was written: 3.716799E-07
  // shows as 3.716799e-07, without the tail of its binary value.
  auto show = [](double v) -> std::string {
    // The sign bit is read directly because v < 0 is false for a NaN of either sign.
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
  };
  std::string s;
  // The length of x governs the loop, so the other two columns must be at least as long.
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    s += show(p.x[i]) + " " + show(p.density[i]) + " " + show(p.cumulative[i]) +
         ";";
  }
  return s;
}

struct GoodCase {
  const char* why;
  std::string text;
  const char* rows;
};

// The expected rows each end in a semicolon, so an empty file gives an empty string. Numbers
// outside the range of a double do not spoil their row: 1e400 reads as inf and 1e-400 as 0.
const GoodCase kGood[] = {
    {"fixed and exponent forms", "   0.000000  3.716799E-07  3.629686E-07\n",
     "0 3.716799e-07 3.629686e-07;"},
    {"trailing point, positive exponent", "   123456.  1.000000E+06  12.5000\n",
     "123456 1000000 12.5;"},
    {"minus signs take a blank's place", "  -1.50000 -9.765625E-03 -0.398942\n",
     "-1.5 -0.009765625 -0.398942;"},
    {"specials", "   1.00000  NaN  -NaN\n   2.00000  INF  -INF\n",
     "1 nan -nan;2 inf -inf;"},
    {"CR line ends", "  1.0  2.0  3.0\r  4.0  5.0  6.0\r", "1 2 3;4 5 6;"},
    {"CR LF line ends", "  1.0  2.0  3.0\r\n  4.0  5.0  6.0\r\n",
     "1 2 3;4 5 6;"},
    {"mixed line ends", "1 2 3\n4 5 6\r7 8 9\r\n1 1 1",
     "1 2 3;4 5 6;7 8 9;1 1 1;"},
    {"last line without a line end", "  1.0  2.0  3.0", "1 2 3;"},
    {"tabs and trailing blanks", "\t1.0\t2.0 \t3.0  \n", "1 2 3;"},
    {"beyond the double range", " 1e400 -1e400 1e-400\n", "inf -inf 0;"},
    {"empty file", "", ""},
};

TEST(ProfileParser, ReadsEveryRowForm) {
  for (const auto& c : kGood) {
    Profile p = parse_profile(c.text, "t.prob");
    EXPECT_EQ(rows_text(p), c.rows) << c.why;
  }
}

struct BadCase {
  const char* why;
  std::string text;
  std::string message;  // the whole message
};

// The number after the file name is the line, counted from 1, with CR LF counted once. In the
// control byte row the octal escape stops after three digits, so \0013 is the byte 1 followed by
// the character 3, seven bytes in all. The long line has 4 + 80 + 1 = 85 characters, of which the
// message quotes the first 4 + 56 = 60 and then three dots.
const BadCase kBad[] = {
    {"two numbers", "1 2 3\n1 2\n",
     "t.prob:2: expected three numbers, found \"1 2\""},
    {"four numbers", "1 2 3 4\n",
     "t.prob:1: expected three numbers, found \"1 2 3 4\""},
    {"a header", "x density cumulative\n1 2 3\n",
     "t.prob:1: expected three numbers, found \"x density cumulative\""},
    {"an empty line between rows", "1 2 3\n\n4 5 6\n",
     "t.prob:2: expected three numbers, found an empty line"},
    {"blanks only", "1 2 3\n   \n",
     "t.prob:2: expected three numbers, found an empty line"},
    {"CR LF counts as one line end", "1 2 3\r\n4 5 6\r\n7 8\r\n",
     "t.prob:3: expected three numbers, found \"7 8\""},
    {"CR alone ends a line", "1 2 3\r4 5 6\r7 8 x\r",
     "t.prob:3: expected three numbers, found \"7 8 x\""},
    {"comma separated", "1.0,2.0,3.0\n",
     "t.prob:1: expected three numbers, found \"1.0,2.0,3.0\""},
    {"exponent without digits", "1 2 3E\n",
     "t.prob:1: expected three numbers, found \"1 2 3E\""},
    {"hexadecimal", "1 2 0x1\n",
     "t.prob:1: expected three numbers, found \"1 2 0x1\""},
    {"control bytes shown as ?", std::string("1 2 \0013\n", 7),
     "t.prob:1: expected three numbers, found \"1 2 ?3\""},
    {"long lines cut", "1 2 " + std::string(80, '7') + "x\n",
     "t.prob:1: expected three numbers, found \"1 2 " + std::string(56, '7') +
         "...\""},
};

TEST(ProfileParser, NamesFileAndLineOfABadRow) {
  for (const auto& c : kBad) {
    try {
      parse_profile(c.text, "t.prob");
      // This records a failure without leaving the loop, so the remaining rows are still tried.
      ADD_FAILURE() << c.why << ": accepted";
    } catch (const suite::Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.why;
    }
  }
}

// A file is parsed as it is read, in pieces: wherever they are cut (a CR
// LF split between two included), the rows and the refusals are those of
// the whole text.
TEST(ProfileParser, PiecesCutAnywhereReadAsTheWhole) {
  // Rows and refusals both come back as a string, so one comparison covers texts that parse and
  // texts that do not. An error may come from a feed or from finish, so both stand inside the try.
  auto outcome = [](const std::string& text, std::size_t cut, bool bytes) {
    try {
      ProfileRows rows("t.prob");
      std::string_view rest(text);
      if (bytes) {
        // The view points at the loop's own copy of the byte, which lasts for one turn only, so
        // feed must be done with it when it returns.
        for (char c : rest) rows.feed(std::string_view(&c, 1));
      } else {
        rows.feed(rest.substr(0, cut));
        // An empty piece must neither end a line nor make the parser forget a CR it has just seen.
        rows.feed({});
        rows.feed(rest.substr(cut));
      }
      return rows_text(rows.finish());
    } catch (const suite::Error& e) {
      return std::string(e.what());
    }
  };
  std::vector<std::string> texts;
  for (const auto& c : kGood) texts.push_back(c.text);
  for (const auto& c : kBad) texts.push_back(c.text);
  for (const std::string& text : texts) {
    // Cutting at the full length puts the whole text in the first piece and leaves the rest empty.
    std::string whole = outcome(text, text.size(), false);
    EXPECT_EQ(outcome(text, 0, true), whole) << "byte by byte: " << text;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      ASSERT_EQ(outcome(text, cut, false), whole)
          << "cut at " << cut << ": " << text;
    }
  }
}

// No file costs more than its rows: a line is refused once it is longer
// than kLongestLine, a profile beyond kMostRows rows at the row after.
TEST(ProfileParser, LinesAndRowsAreBounded) {
  auto message = [](const std::string& text) -> std::string {
    try {
      Profile p = parse_profile(text, "t.prob");
      return std::to_string(p.x.size()) + " rows";
    } catch (const suite::Error& e) {
      return e.what();
    }
  };
  // "1 2 3" is five characters, so the blanks bring the line to exactly kLongestLine, and its line
  // end does not count towards that.
  const std::string longest =
      "1 2 3" + std::string(suite::kLongestLine - 5, ' ');
  EXPECT_EQ(message("0 0 0\n" + longest + "\n"), "2 rows");
  // One more blank is refused, although blanks after the third number are otherwise accepted: the
  // bound is on the line's length, not on its content.
  EXPECT_EQ(message("0 0 0\n" + longest + " \n"),
            "t.prob:2: line longer than 1 MB");
  EXPECT_EQ(message("0 0 0\n" + longest + " "),
            "t.prob:2: line longer than 1 MB")
      << "a last line without a line end";
  std::string rows;
  for (std::size_t i = 0; i < suite::kMostRows; ++i) rows += "0 0 0\n";
  EXPECT_EQ(message(rows), std::to_string(suite::kMostRows) + " rows");
  // Each row takes one line, so the first row over the bound is also line kMostRows + 1.
  EXPECT_EQ(message(rows + "0 0 0\n"),
            "t.prob:" + std::to_string(suite::kMostRows + 1) + ": more than " +
                std::to_string(suite::kMostRows) +
                " rows: not a profile (pdprofile writes 2048 or 16384)");
  // A file that never ends a line, read until the bound.
  try {
    // The device yields zero bytes without end and never a line end, so this call returns only if
    // the length is checked while the line is still being read.
    read_profile("/dev/zero");
    ADD_FAILURE() << "/dev/zero was read";
  } catch (const suite::Error& e) {
    EXPECT_EQ(std::string(e.what()), "/dev/zero:1: line longer than 1 MB");
  }
}

TEST(ProfileParser, ReadsAProfileThatThePdprofileToolWrote) {
  Profile p = read_profile(PLOT_FIXTURES "/sample_a.prob");
  ASSERT_EQ(p.x.size(), 2048u);
  EXPECT_EQ(p.name, PLOT_FIXTURES "/sample_a.prob");
  // The first two x values are compared exactly because 9.765625E-03 is 10/1024, which a double
  // holds without rounding. The last is 2047 × 0.009765625 = 19.990234375, and its tolerance
  // leaves room for a rounded figure: 19.9902 would be about 0.00003 off.
  EXPECT_EQ(p.x[0], 0.0);
  EXPECT_EQ(p.x[1], 9.765625E-03);
  EXPECT_NEAR(p.x[2047], 19.990234375, 1e-4);
  EXPECT_NEAR(p.cumulative[2047], 100.0, 0.01);
}

TEST(ProfileParser, UnreadableFilesAreNamed) {
  try {
    read_profile("/nonexistent-folder/run1.prob");
    FAIL() << "accepted";
  } catch (const suite::Error& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "cannot read /nonexistent-folder/run1.prob: No such file or directory");
  }
  // On Linux a folder can be opened for reading and fails only at the read, so a successful open
  // does not settle that a path is readable.
  try {
    read_profile("/tmp");
    FAIL() << "accepted";
  } catch (const suite::Error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot read /tmp: Is a directory");
  }
}

TEST(SampleNames, FileNameWithoutFolderOrProfileEnding) {
  // Only an ending at the very end is removed, so run1.prob.svg stays whole, and a name that
  // consists of nothing but the ending is kept rather than left empty.
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"run1.prob", "run1"},
      {"data/run1.prob", "run1"},
      {"/a/b/zircon 7.prob", "zircon 7"},
      {"run1", "run1"},
      {"run1.prob.svg", "run1.prob.svg"},
      {".prob", ".prob"},
      {"data/run1.kde", "run1"},
      {".kde", ".kde"},
      {"run1.kde.settings", "run1.kde.settings"},
  };
  for (const auto& c : cases) EXPECT_EQ(sample_name(c.path), c.name) << c.path;
}

// An empty string means that no sample file was found; a folder or a missing path gives the same
// answer and not an error.
TEST(SampleNames, SampleFileBesideAProfileOnlyWhenItExists) {
  EXPECT_EQ(sample_file_beside(PLOT_FIXTURES "/sample_a.prob"), "");
  EXPECT_EQ(sample_file_beside(PLOT_FIXTURES), "");
  EXPECT_EQ(sample_file_beside("/nonexistent-folder/run1.prob"), "");
}

}  // namespace
}  // namespace profiles

namespace {

TEST(DistinctNames, ProfilesOfOneNameAreToldApartByTheShortestEnd) {
  struct Case {
    std::vector<std::string> paths, names;
  };
  // Names come back in the order of the paths, and only those that clash grow. For /x/a/k/s.prob
  // and /x/b/k/s.prob, s and k/s are still equal, so a/k/s is the shortest end that differs. The
  // profile ending stays only where it alone tells two apart, as with d1/s.prob and d1/s.kde,
  // while d2/s does without it. Identical paths have nothing left to differ in, so the second gets
  // a number.
  const Case cases[] = {
      {{"a.prob", "b.prob"}, {"a", "b"}},
      {{"d1/s.prob", "d2/s.prob", "t.prob"}, {"d1/s", "d2/s", "t"}},
      {{"/x/a/k/s.prob", "/x/b/k/s.prob"}, {"a/k/s", "b/k/s"}},
      {{"s.prob", "d1/s.prob"}, {"s", "d1/s"}},
      {{"s.prob", "s.prob"}, {"s", "s (2)"}},
      {{"s.prob", "s.kde", "t.kde"}, {"s.prob", "s.kde", "t"}},
      {{"d1/s.prob", "d1/s.kde", "d2/s.kde"},
       {"d1/s.prob", "d1/s.kde", "d2/s"}},
      {{"s.kde", "s.kde"}, {"s", "s (2)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(profiles::distinct_names(c.paths), c.names) << c.paths[0];
  }
}

}  // namespace
