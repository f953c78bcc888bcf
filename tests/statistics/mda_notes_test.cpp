// pdstats mda goes on when a method can give no age for a sample: its row
// stays empty, standard error names the sample, the method and why, and
// every other row is there; MLA's one-population boundary is told too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_folder.h"

namespace stats_test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end;
       (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

std::string row_of(const std::vector<std::string>& rows,
                   const std::string& start) {
  for (const std::string& r : rows) {
    if (r.rfind(start, 0) == 0) return r;
  }
  return "";
}

TEST(MdaNotes, AMethodWithoutAnAgeLeavesItsRowEmptyAndSaysWhy) {
  test_support::ScratchFolder folder;
  folder.write("equal", "100 1\n100 1\n100 1\n100 1\n");
  folder.write("tiny", "100 1e-40\n101 1\n102 1\n150 2\n");
  folder.write("plain", "100 10\n105 1\n300 5\n");
  test_support::ChildSetup setup;
  setup.argv = {PDSTATS_EXE, "mda", "equal", "tiny", "plain"};
  setup.folder = folder.path();
  test_support::RunResult r = test_support::run_program(setup);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 31u) << r.out;

  struct Case {
    const char* row_start;  // the row, or its start
    bool whole;
  };
  const Case kRows[] = {
      // One population: the weighted mean of the log ages, its error.
      {"equal,MLA,100", false},
      {"tiny,MLA,,,,,,,,", true},
      // The other methods of that sample still give their ages.
      {"tiny,YSG,100,", false},
      {"plain,MLA,104.9571", false},
  };
  for (const Case& c : kRows) {
    std::string row = row_of(rows, c.row_start);
    EXPECT_FALSE(row.empty()) << c.row_start << "\n" << r.out;
    if (c.whole) {
      EXPECT_EQ(row, c.row_start);
    }
  }
  const std::vector<std::string> notes = lines_of(r.err);
  ASSERT_EQ(notes.size(), 2u) << r.err;
  EXPECT_EQ(
      notes[0].rfind("sample equal, MLA: the grains are one population", 0), 0u)
      << notes[0];
  EXPECT_EQ(notes[1].rfind("sample tiny, MLA: the grain of line 1 has an "
                           "error below 1e-12 of its age",
                           0),
            0u)
      << notes[1];
}

}  // namespace
}  // namespace stats_test
