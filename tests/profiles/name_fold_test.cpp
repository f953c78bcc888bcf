// Names a case-insensitive or normalising file system takes for one fold to
// one form; names it keeps apart do not.
#include "profiles/name_fold.h"

#include <gtest/gtest.h>

#include <string>

#include "profiles/sha256.h"

namespace {

using profiles::folded_name;

// Each row folds both strings and compares whether the results are equal with the row's flag, so
// the false rows catch a fold that merges too much just as the true rows catch one that merges too
// little. The strings are UTF-8 bytes written as hex escapes. A hex escape takes in as many hex
// digits as follow it, which is why the first sharp s row splits its literal: joined up, the "e"
// after \x9f would become part of the escape.
TEST(NameFold, NamesAFileSystemMayTakeForOneFoldAlike) {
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
  // A failed comparison of two bools prints little more than true and false, so the row's
  // description has to say which pair it was.
  for (const Case& c : cases) {
    EXPECT_EQ(folded_name(c.a) == folded_name(c.b), c.one) << c.what;
  }
}

// SHA-256 padding adds one marker byte and an eight-byte length, then fills up to a multiple of 64
// bytes.
TEST(Sha256, ChecksumsAreSha256sums) {
  // Lengths about the 55/56/64-byte bounds of the padding.
  EXPECT_EQ(profiles::sha256_hex(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(profiles::sha256_hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // This text is 56 bytes long, so its padding already runs into a second block, here with bytes
  // that differ from each other.
  EXPECT_EQ(profiles::sha256_hex(
                "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // 55 + 1 + 8 = 64: the longest message whose padding still fits in its own block.
  EXPECT_EQ(profiles::sha256_hex(std::string(55, 'a')),
            "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
  // 56 + 1 + 8 = 65, one byte too many, so the length moves to a second block.
  EXPECT_EQ(profiles::sha256_hex(std::string(56, 'a')),
            "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
  // The message fills its block exactly, and the second block holds nothing but padding.
  EXPECT_EQ(profiles::sha256_hex(std::string(64, 'a')),
            "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

}  // namespace
