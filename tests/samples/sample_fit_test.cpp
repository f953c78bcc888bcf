// A sample passes beside a profile only if it made it: the profile made
// again over the range found from its x column gives pdprofile's very
// text, row for row; a profile no range's walk writes is held to a stated
// tolerance instead. The profiles are pdprofile's own output.
#include "samples/sample_fit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "engine/profile_engine.h"
#include "profiles/x_column.h"
#include "record_io.h"
#include "samples/profile_grid.h"
#include "scratch_folder.h"
#include "suite/error.h"

namespace {

using test_support::ScratchFolder;

// n grains over [lo, hi], each error `share` of its value and `floor` more,
// written with one decimal as a lab's table has them.
std::string grains(int n, double lo, double hi, double share, double floor,
                   unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> value(lo, hi);
  std::string text;
  for (int i = 0; i < n; ++i) {
    double v = value(rng);
    char line[64];
    std::snprintf(line, sizeof line, "%.1f %.1f\n", v,
                  share * std::abs(v) + floor);
    text += line;
  }
  return text;
}

// The sample written as `name` and pdprofile's profile of it over the
// range as typed; returns the profile's text.
std::string pdprofile(const ScratchFolder& folder, const std::string& name,
                      const std::string& sample, const std::string& xmin,
                      const std::string& xmax) {
  folder.write(name, sample);
  test_support::ChildSetup setup;
  setup.argv = {PDPROFILE_EXE};
  setup.folder = folder.path();
  setup.input = name + "\n" + xmin + "\n" + xmax + "\nstop\n";
  EXPECT_EQ(test_support::run_program(setup).status, 0);
  return folder.read(name + ".prob");
}

std::vector<std::string_view> x_column(const std::string& text) {
  std::vector<std::string_view> x;
  for (const profiles::RowTexts& row : profiles::row_texts(text))
    x.push_back(row.x);
  return x;
}

// The refusal of the pairs of `sample` beside the profile, or "" when they
// pass.
std::string refusal(const ScratchFolder& folder, const std::string& sample,
                    const std::string& profile_name, const std::string& text,
                    std::span<const float> errors = {}) {
  samples::SamplePairs pairs = samples::read_sample_file(folder.file(sample));
  try {
    samples::check_sample_of_profile(
        pairs, sample, profiles::parse_profile(text, profile_name), text,
        errors);
  } catch (const suite::Error& e) {
    return e.what();
  }
  return "";
}

struct Made {
  const char* why;
  std::string sample;
  const char* xmin;
  const char* xmax;
  bool typed_range_first;  // the range found first is the one typed
};

TEST(SampleFit, TheSampleThatMadeAProfilePasses) {
  const Made cases[] = {
      {"0 to 20", grains(12, 5, 15, 0.05, 0.3), "0", "20", true},
      {"0 to 400: 2048 steps", grains(30, 100, 300, 0.03, 2), "0", "400", true},
      {"0 to 401: 16384 steps", grains(30, 100, 300, 0.03, 2), "0", "401",
       true},
      {"0 to 500", grains(30, 100, 400, 0.03, 2), "0", "500", true},
      {"300 grains over 0 to 4500", grains(300, 300, 4000, 0.02, 5), "0",
       "4500", true},
      {"a negative xmin", grains(20, -60, 200, 0, 5), "-100", "300", true},
      {"a fractional range", "1.2 0.1\n2.05 0.2\n2.5 0.15\n", "0.5", "3.25",
       true},
      // 4000.01 writes the same x column; only the cumulative tells them
      // apart.
      {"an xmax of more digits than it needs", grains(40, 500, 3500, 0.02, 5),
       "100", "4000.001", false},
      {"an xmin of more digits than the x texts",
       grains(30, 1300, 1900, 0.02, 3), "1234.5678", "2000", true},
      {"an error of 0: rows of NaN", "10 0\n12 1\n", "0", "20", true},
  };
  ScratchFolder folder;
  for (const Made& c : cases) {
    SCOPED_TRACE(c.why);
    std::string text = pdprofile(folder, "s", c.sample, c.xmin, c.xmax);
    EXPECT_EQ(refusal(folder, "s", "s.prob", text), "");
    std::vector<samples::ProfileRange> found =
        samples::ranges_writing(x_column(text));
    ASSERT_EQ(found.size(), 1u);
    if (c.typed_range_first) {
      EXPECT_EQ(found[0].xmin, std::strtof(c.xmin, nullptr));
      EXPECT_EQ(found[0].xmax, std::strtof(c.xmax, nullptr));
    }
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string fields_joined(const std::string& line) {
  std::istringstream in(line);
  std::string out, field;
  while (in >> field) out += (out.empty() ? "" : " ") + field;
  return out;
}

std::string without_last_line(const std::string& text) {
  std::vector<std::string> lines = lines_of(text);
  lines.pop_back();
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// The sample with line `at` (from 0) replaced.
std::string with_line(const std::string& text, std::size_t at,
                      const std::string& line) {
  std::vector<std::string> lines = lines_of(text);
  lines.at(at) = line;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

struct Other {
  const char* why;
  std::string made_of;  // the profile's sample
  std::string given;    // the sample set beside it
  const char* xmin;
  const char* xmax;
};

// Each refusal names the first row where pdprofile's profile of the given
// sample differs from the file, with both texts.
TEST(SampleFit, AnotherSampleIsRefusedAtTheFirstRowItChanges) {
  const std::string study = grains(300, 300, 4000, 0.02, 5);
  const std::string broad = "1000 150\n1400 200\n2000 250\n2600 300\n";
  std::vector<std::string> study_lines = lines_of(study);
  std::string error_digit = study_lines[42];
  error_digit.back() = error_digit.back() == '9' ? '8' : error_digit.back() + 1;
  const Other cases[] = {
      {"its last grain deleted", study, without_last_line(study), "0", "4500"},
      {"one grain moved", study, with_line(study, 150, "1234.5 25.0"), "0",
       "4500"},
      {"a grain's error changed in its last digit", study,
       with_line(study, 42, error_digit), "0", "4500"},
      {"four broad grains moved by 600", broad,
       "1600 150\n2000 200\n2600 250\n3200 300\n", "0", "4500"},
      {"the samples swapped", grains(20, 5, 15, 0.05, 0.3, 1),
       grains(20, 5, 15, 0.05, 0.3, 2), "0", "20"},
  };
  ScratchFolder folder;
  for (const Other& c : cases) {
    SCOPED_TRACE(c.why);
    std::string made = pdprofile(folder, "s", c.made_of, c.xmin, c.xmax);
    std::string theirs = pdprofile(folder, "v", c.given, c.xmin, c.xmax);
    std::vector<std::string> a = lines_of(made), b = lines_of(theirs);
    ASSERT_EQ(a.size(), b.size());
    std::size_t row = 0;
    while (row < a.size() && a[row] == b[row]) ++row;
    ASSERT_LT(row, a.size());
    EXPECT_EQ(refusal(folder, "v", "s.prob", made),
              "v is not the sample of s.prob: its " +
                  std::to_string(lines_of(c.given).size()) +
                  " pairs do not make it (s.prob:" + std::to_string(row + 1) +
                  " reads \"" + fields_joined(a[row]) + "\", theirs \"" +
                  fields_joined(b[row]) +
                  "\"); give --samples in the profiles' order");
  }
}

// A profile whose x were rounded by hand: no walk writes them, and each
// row's density is held to 1 % of the highest of what the pairs give
// within the rounding of its x.
TEST(SampleFit, AColumnNoWalkWritesIsHeldToTheTolerance) {
  ScratchFolder folder;
  const std::string sample = "10 2\n12.5 1.5\n7 1\n";
  std::string text = pdprofile(folder, "s", sample, "0", "20");
  std::string rounded;
  for (const std::string& line : lines_of(text)) {
    std::istringstream in(line);
    double x = 0;
    std::string density, cumulative;
    in >> x >> density >> cumulative;
    char row[96];
    std::snprintf(row, sizeof row, "%.3f %s %s\n", x, density.c_str(),
                  cumulative.c_str());
    rounded += row;
  }
  EXPECT_TRUE(samples::ranges_writing(x_column(rounded)).empty());
  folder.write("right", sample);
  EXPECT_EQ(refusal(folder, "right", "hand.prob", rounded), "");
  // Beyond the x rounding and the tolerance: the first grain a third of
  // its error away.
  folder.write("moved", "10.7 2\n12.5 1.5\n7 1\n");
  std::string refused = refusal(folder, "moved", "hand.prob", rounded);
  EXPECT_EQ(refused.rfind("moved is not the sample of hand.prob: its 3 pairs "
                          "do not make it (row ",
                          0),
            0u)
      << refused;
  EXPECT_NE(refused.find(": the profile's density is "), std::string::npos);
  // Within the tolerance, as the old check at a few rows passed it.
  folder.write("nudged", "10.01 2\n12.5 1.5\n7 1\n");
  EXPECT_EQ(refusal(folder, "nudged", "hand.prob", rounded), "");
}

// A profile of other curve widths than the pairs' errors (one bandwidth
// for every pair, as a kernel density estimate has it) is checked with
// those widths.
TEST(SampleFit, OtherWidthsThanThePairsErrorsAreGiven) {
  ScratchFolder folder;
  folder.write("s", "10 2\n12.5 1.5\n7 1\n");
  samples::SamplePairs pairs = samples::read_sample_file(folder.file("s"));
  std::vector<float> bandwidth(pairs.value.size(), 1.25f);
  engine::Grid grid = engine::walk_grid(0, 20);
  engine::ProfileSums sums(grid.x);
  sums.add_pairs(pairs.value.data(), bandwidth.data(), bandwidth.size());
  std::string text;
  for (const engine::ProfileRow& row :
       engine::profile_rows(grid, sums.finish(), 3)) {
    text += rio::record_text({rio::real(row.x), rio::real(row.density),
                              rio::real(row.cumulative_percent)}) +
            "\n";
  }
  EXPECT_EQ(refusal(folder, "s", "w.prob", text, bandwidth), "");
  EXPECT_NE(refusal(folder, "s", "w.prob", text), "");
}

}  // namespace
