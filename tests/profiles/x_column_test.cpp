#include "x_column.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace profiles {
namespace {

TEST(XColumn, FirstFieldOfEveryLineAsWritten) {
  std::string text =
      "   0.000000  1  2\n\t9.765625E-03 3 4\r\n19.9902 5 6\r7 8 9";
  std::vector<std::string_view> expected{"0.000000", "9.765625E-03", "19.9902",
                                         "7"};
  EXPECT_EQ(x_texts(text), expected);
}

TEST(XColumn, FirstDifferingRow) {
  std::vector<std::string_view> a{"0.0", "1.0", "2.0"};
  struct Case {
    std::vector<std::string_view> b;
    std::size_t row;
  };
  const Case cases[] = {{{"0.0", "1.0", "2.0"}, 0},
                        {{"0.0", "1.00", "2.0"}, 2},  // same number, other text
                        {{"0.0", "1.0"}, 3},
                        {{"0.0", "1.0", "2.0", "3.0"}, 4},
                        {{}, 1}};
  for (const Case& c : cases) EXPECT_EQ(first_differing_row(a, c.b), c.row);
}

}  // namespace
}  // namespace profiles
