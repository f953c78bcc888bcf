/*
 * Checks the text of CSV cells and rows: numbers must survive a round trip through strtod, and
 * text is quoted only where needed.
 */
#include "pdstats/csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace statistics {
namespace {

TEST(CsvNumber, ReadsBackExactly) {
  for (double v : {0.1, 1.0 / 3, 0.9999978842068938, 1e-300, 12.5, -0.0}) {
    EXPECT_EQ(std::strtod(pdstats::csv_number(v).c_str(), nullptr), v)
        << pdstats::csv_number(v);
  }
  EXPECT_EQ(pdstats::csv_number(12.5), "12.5");
  // NaN equals nothing, itself included, so its spelling is compared instead of a value read back.
  EXPECT_EQ(pdstats::csv_number(std::numeric_limits<double>::quiet_NaN()),
            "NaN");
  EXPECT_EQ(pdstats::csv_number(-std::numeric_limits<double>::infinity()),
            "-Inf");
}

TEST(CsvText, QuotesOnlyWhatNeedsIt) {
  struct Case {
    const char* text;
    const char* cell;
  };
  // A comma, quote, leading blank or line break forces quotes; inner quotes are doubled.
  const Case cases[] = {{"run1", "run1"},
                        {"a,b", "\"a,b\""},
                        {"say \"x\"", "\"say \"\"x\"\"\""},
                        {" pad", "\" pad\""},
                        {"two\nlines", "\"two\nlines\""}};
  for (const Case& c : cases) EXPECT_EQ(pdstats::csv_text(c.text), c.cell);
  // An empty cell stays bare, without quotes.
  EXPECT_EQ(pdstats::csv_row({"a", "", "1"}), "a,,1\n");
}

}  // namespace
}  // namespace statistics
