// A profile's text made in one pass is, byte for byte, what the dialogue's
// unit receives from one statement a row, under every setting of the run
// and whatever floating-point mode the caller left: the forms of a real at
// their edges, numbers repeated from the row above, x from a grid's texts
// and rows off that grid. Options are read once a run, so each set of them
// runs in a fresh process.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "engine/profile_engine.h"
#include "record_io.h"
#include "samples/profile_text.h"

namespace {

using engine::ProfileRow;

float from_bits(uint32_t bits) { return std::bit_cast<float>(bits); }

// Values at the edges of each form: zero of either sign, the fixed form's
// ends (0.09999995 and 999999.5, each side), carries into a new digit,
// subnormals, the largest float, NaNs of either sign, infinities.
std::vector<float> edge_values() {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> values = {0.0f,
                               -0.0f,
                               1.0f,
                               -1.0f,
                               0.5f,
                               0.09999995f,
                               std::nextafter(0.09999995f, 0.0f),
                               0.1f,
                               999999.5f,
                               std::nextafter(999999.5f, 0.0f),
                               999999.4f,
                               9.999995f,
                               99.99995f,
                               0.9999995f,
                               100.0f,
                               4499.7256f,
                               2.230504e-05f,
                               1e-40f,
                               -1e-45f,
                               from_bits(1),
                               from_bits(0x007fffff),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               inf,
                               -inf,
                               std::nanf(""),
                               -std::nanf(""),
                               from_bits(0x7f800001),
                               123456.7f,
                               -0.000123456f,
                               1234567.0f};
  return values;
}

// Rows of every edge value in each column, some repeated from the row
// above (as a cumulative at 100 or a density of 0 is), beside the rows of a
// profile as the engine makes them.
std::vector<ProfileRow> table_rows() {
  const std::vector<float> values = edge_values();
  std::vector<ProfileRow> rows;
  const size_t n = values.size();
  for (size_t i = 0; i < n; ++i) {
    rows.push_back({values[i], values[(i + 7) % n], values[(i + 13) % n]});
    if (i % 3 == 0) rows.push_back(rows.back());
    if (i % 4 == 0) {
      rows.push_back({values[(i + 1) % n], rows.back().density,
                      rows.back().cumulative_percent});
    }
  }
  const engine::Grid grid = engine::walk_grid(0.0f, 4500.0f);
  std::vector<float> value = {250.0f, 2000.0f, 2000.5f, 4400.0f};
  std::vector<float> error = {10.0f, 40.0f, 40.0f, 1.0f};
  for (const ProfileRow& row : engine::compute_profile(
           grid, value.data(), error.data(), value.size())) {
    rows.push_back(row);
  }
  return rows;
}

// The text the run-time's own writer gives the rows: one statement a row
// to a unit connected to a file, and the file's bytes.
std::string unit_text(const std::vector<ProfileRow>& rows) {
  char path[] = "/tmp/pdprofile-rows-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return "no scratch file";
  ::close(fd);
  rio::open_unit(33, path);
  for (const ProfileRow& row : rows) samples::write_profile_row(33, row);
  rio::close_unit(33);
  std::stringstream file;
  file << std::ifstream(path, std::ios::binary).rdbuf();
  std::remove(path);
  return file.str();
}

// The number of the first row whose text differs, or -1.
long first_difference(const std::string& made, const std::string& expected,
                      char record_end) {
  if (made == expected) return -1;
  long row = 0;
  for (size_t i = 0; i < made.size() && i < expected.size(); ++i) {
    if (made[i] != expected[i]) return row;
    if (made[i] == record_end) ++row;
  }
  return row;
}

// Every way the one-pass text is made, against the unit's file: without a
// grid, with the grid of the rows' own x, with a grid the rows leave part
// way (a row off it, rows past its end) and with an empty one.
bool every_way_is_the_unit_text() {
  const std::vector<ProfileRow> rows = table_rows();
  const char end = rio::file_form().record_end;
  const std::string expected = unit_text(rows);
  std::vector<float> own_x;
  for (const ProfileRow& row : rows) own_x.push_back(row.x);
  std::vector<float> off_x(own_x.begin(), own_x.begin() + 20);
  off_x[5] = 77.0f;
  const samples::GridText own = samples::grid_text(own_x);
  const samples::GridText off = samples::grid_text(off_x);
  const samples::GridText none = samples::grid_text({});
  bool same = true;
  for (const samples::GridText* grid :
       {static_cast<const samples::GridText*>(nullptr), &own, &off, &none}) {
    const long row =
        first_difference(samples::profile_text(rows, end, grid), expected, end);
    if (row >= 0) {
      ADD_FAILURE() << "row " << row << " differs";
      same = false;
    }
  }
  // The record interface's text of each row gives the same bytes.
  std::string records;
  for (const ProfileRow& row : rows) {
    records += samples::profile_row_text(row) + end;
  }
  return same && records == expected;
}

TEST(ProfileTextFast, IsTheUnitsTextRowForRow) {
  EXPECT_TRUE(every_way_is_the_unit_text());
  EXPECT_EQ(samples::profile_text({}, '\n'), "");
}

// A caller's rounding towards +infinity, or flushing subnormals to zero,
// changes none of the digits: each text is made as a statement makes it.
TEST(ProfileTextFast, CallersFloatingPointModeChangesNoByte) {
  const std::vector<ProfileRow> rows = table_rows();
  const std::string expected = samples::profile_text(rows, '\n');
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  const std::string upward = samples::profile_text(rows, '\n');
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(upward, expected);
#if defined(__x86_64__)
  const unsigned mxcsr = _mm_getcsr();
  // Flush to zero and denormals are zero.
  _mm_setcsr(mxcsr | 0x8040);
  const std::string flushed = samples::profile_text(rows, '\n');
  const unsigned after = _mm_getcsr();
  _mm_setcsr(mxcsr);
  EXPECT_EQ(flushed, expected);
  EXPECT_EQ(after & 0xffc0u, (mxcsr | 0x8040) & 0xffc0u)
      << "the caller's mode is given back";
#endif
}

TEST(ProfileTextFastDeath, FollowsTheSettingsOfTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* setting : {"-noleadzero", "-maceol", "-doseol"}) {
    EXPECT_EXIT(
        {
          ::setenv("KORVEN_RT_FLAGS", setting, 1);
          std::_Exit(every_way_is_the_unit_text() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << setting;
  }
}

}  // namespace
