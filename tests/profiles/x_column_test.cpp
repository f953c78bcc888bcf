/*
 * Checks how x columns are taken from profile text and compared: one call gives the first field of
 * a row, counted from 1, as it is written, and the other gives the first row where two texts
 * differ, or 0 when none does.
 */
#include "profiles/x_column.h"

#include <gtest/gtest.h>

#include <string>

namespace profiles {
namespace {

TEST(XColumn, XTextOfARowAsWritten) {
  std::string text =
      "   0.000000  1  2\n\t9.765625E-03 3 4\r\n19.9902 5 6\r7 8 9";
  EXPECT_EQ(x_text_at(text, 1), "0.000000");
  EXPECT_EQ(x_text_at(text, 2), "9.765625E-03");
  EXPECT_EQ(x_text_at(text, 3), "19.9902");
  EXPECT_EQ(x_text_at(text, 4), "7");
  EXPECT_EQ(x_text_at(text, 5), std::nullopt);
}

TEST(XColumn, FirstDifferingRow) {
  const std::string a = " 0.0 1 1\n 1.0 1 1\n 2.0 1 1\n";
  struct Case {
    const char* why;
    std::string b;
    std::size_t row;
  };
  // Text decides, not value: "1.00" against "1.0" differs at row 2, and an empty text differs at
  // row 1.
  const Case cases[] = {
      {"same x, other densities", " 0.0 5 5\n 1.0 5 5\n 2.0 5 5\n", 0},
      {"same x, other line ends and blanks", "0.0 1 1\r\n\t1.0 1 1\r2.0 1 1",
       0},
      {"same number, other text", " 0.0 1 1\n 1.00 1 1\n 2.0 1 1\n", 2},
      {"one row short", " 0.0 1 1\n 1.0 1 1\n", 3},
      {"one row more", " 0.0 1 1\n 1.0 1 1\n 2.0 1 1\n 3.0 1 1\n", 4},
      {"empty", "", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_differing_x_row(a, c.b), c.row) << c.why;
    EXPECT_EQ(first_differing_x_row(c.b, a), c.row) << c.why;
  }
}

}  // namespace
}  // namespace profiles
