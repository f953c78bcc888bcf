// Names a case-insensitive or normalising file system takes for one fold to
// one form; names it keeps apart do not.
#include "writing/name_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using writing::folded_name;

// Each row folds two names and compares the results with each other, not with a fixed string, so
// the folded form itself is left open.
TEST(NameFold, NamesAFileSystemMayTakeForOneFoldAlike) {
  // `one` is true when a and b must fold alike. The e of the full folding row is a separate
  // literal because the hex escape \x9f would take it as one more digit.
  struct Case {
    const char* what;
    std::string a, b;
    bool one;
  } cases[] = {
      {"case", "S1", "s1", true},
      {"case in an ending", "run.PROB", "run.prob", true},
      {"full folding",
       "Stra\xc3\x9f"
       "e",
       "STRASSE", true},
      {"composed and decomposed", "caf\xc3\xa9", "cafe\xcc\x81", true},
      {"composed capital, decomposed small", "\xc3\x89t\xc3\xa9",
       "e\xcc\x81T\xc3\x89", true},
      {"the angstrom sign", "\xe2\x84\xab", "a\xcc\x8a", true},
      {"the kelvin sign", "\xe2\x84\xaa", "k", true},
      {"final and plain sigma", "\xcf\x82", "\xce\xa3", true},
      {"a ligature", "\xef\xac\x81le", "FILE", true},
      {"a Hangul syllable and its jamo", "\xea\xb0\x80",
       "\xe1\x84\x80\xe1\x85\xa1", true},
      {"marks in either order", "a\xcc\x81\xcc\xa3", "a\xcc\xa3\xcc\x81", true},
      {"other letters", "S1", "S2", false},
      {"acute and grave", "caf\xc3\xa9", "caf\xc3\xa8", false},
      {"a mark and none", "cafe\xcc\x81", "cafe", false},
      {"a byte that is not UTF-8 and a letter", "a\xe9", "a\xc3\xa9", false},
      {"two bytes that are not UTF-8", "\xff", "\xfe", false},
  };
  for (const Case& c : cases) {
    // Bytes that are not UTF-8 must stay distinct: \xff and \xfe may not fold to one shared
    // replacement. A failing row prints its label and the rest still run.
    EXPECT_EQ(folded_name(c.a) == folded_name(c.b), c.one) << c.what;
  }
}

}  // namespace
