// The text of a record in memory is the record write_free_form writes,
// byte for byte, under the options of the run. Options are read once a
// run, so each set of them runs in a fresh process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>

#include "record_io.h"

namespace {

// Each statement written to a file and given in memory; true when every
// record's text and its line end are the file's bytes. Each statement's
// items are a brace list of their own, alive for its two calls.
bool texts_are_the_records(char line_end) {
  const float inf = std::numeric_limits<float>::infinity();
  char path[] = "/tmp/pdprofile-record-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return false;
  ::close(fd);
  std::string expected;
  rio::open_unit(32, path);
  auto both = [&](std::initializer_list<rio::OutItem> items) {
    rio::write_free_form(32, items);
    expected += rio::record_text(items) + line_end;
  };
  both({rio::real(0.0f), rio::real(2.230504e-05f), rio::real(99.9989f)});
  both({rio::real(-50.0f), rio::real(-0.0f), rio::real(0.966797f)});
  both({rio::real(std::nanf("")), rio::real(inf), rio::real(-inf)});
  both({rio::real(1e-40f), rio::real(3.4e38f), rio::real(4499.73f)});
  both({rio::text("N = "), rio::integer(1), rio::integer(-7)});
  both({rio::text("a\rb\nc"), rio::real(0.5f), rio::text("end")});
  both({});
  rio::close_unit(32);
  std::stringstream file;
  file << std::ifstream(path, std::ios::binary).rdbuf();
  std::remove(path);
  return file.str() == expected;
}

TEST(RecordText, IsTheRecordWriteFreeFormWrites) {
  EXPECT_TRUE(texts_are_the_records('\n'));
}

TEST(RecordTextDeath, FollowsTheOptionsOfTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("KORVEN_RT_FLAGS", "-noleadzero", 1);
        bool same = texts_are_the_records('\n') &&
                    rio::record_text({rio::real(0.5f)}) == "   .500000";
        std::_Exit(same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        ::setenv("KORVEN_RT_FLAGS", "-maceol", 1);
        std::_Exit(texts_are_the_records('\r') ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
