/*
 * Checks the mutable and finished character classes, case folding and the group tables against
 * values worked out by hand. Range contents are compared through one printed string, so a single
 * expectation pins the order, the merging and the exact ends of the ranges. A builder keeps what
 * earlier calls in its test added, so the order of calls inside a test matters.
 */
#include <string>

#include "gtest/gtest.h"
#include "regex/char_class.h"
#include "regex/regexp.h"
#include "regex/unicode_groups.h"

namespace zud::quorl {
namespace {

// Bounds are decimal code points and a space follows each range, so 'a'..'f' prints as "97-102 ".
std::string Ranges(const CharClassBuilder& ccb) {
  std::string s;
  for (const RuneRange& r : ccb) s += std::to_string(r.lo) + "-" + std::to_string(r.hi) + " ";
  return s;
}

TEST(CharClassTest, AddRangeMergesNeighbours) {
  CharClassBuilder ccb;
  EXPECT_TRUE(ccb.AddRange('a', 'c'));
  EXPECT_TRUE(ccb.AddRange('d', 'f'));
  EXPECT_EQ(Ranges(ccb), "97-102 ");
  EXPECT_EQ(ccb.size(), 6);
  EXPECT_FALSE(ccb.AddRange('b', 'c'));
  EXPECT_FALSE(ccb.AddRange('c', 'b'));
  EXPECT_TRUE(ccb.AddRange('x', 'z'));
  EXPECT_TRUE(ccb.AddRange('e', 'y'));  // swallows and bridges
  EXPECT_EQ(Ranges(ccb), "97-122 ");
  EXPECT_EQ(ccb.size(), 26);
  EXPECT_FALSE(ccb.FoldsASCII());
  ccb.AddRange('A', 'Z');
  EXPECT_TRUE(ccb.FoldsASCII());
  EXPECT_TRUE(ccb.AddRange(kRuneMax, kRuneMax));
  EXPECT_TRUE(ccb.contains(kRuneMax));
}

TEST(CharClassTest, FlagsCutNewlineAndFold) {
  CharClassBuilder ccb;
  ccb.AddRangeFlags(0, 0x7F, Regexp::NoParseFlags);
  EXPECT_EQ(Ranges(ccb), "0-9 11-127 ");
  CharClassBuilder k;
  k.AddRangeFlags('k', 'k', Regexp::FoldCase | Regexp::ClassNL);
  // 'k' (107) folds to U+212A (8490), which folds on to 'K' (75), so one added rune yields its
  // whole orbit.
  EXPECT_EQ(Ranges(k), "75-75 107-107 8490-8490 ");
  CharClassBuilder s;
  s.AddFoldedRange('s', 's', 0);
  EXPECT_EQ(Ranges(s), "83-83 115-115 383-383 ");
  CharClassBuilder deep;
  // Depth 11 is past the limit of 10, so not even 'k' itself goes in.
  deep.AddFoldedRange('k', 'k', 11);
  EXPECT_TRUE(deep.empty());
}

TEST(CharClassTest, NegateAndRemoveAbove) {
  CharClassBuilder ccb;
  ccb.Negate();
  EXPECT_TRUE(ccb.full());
  EXPECT_EQ(ccb.size(), 0x110000);
  ccb.RemoveAbove(0xFF);
  EXPECT_EQ(ccb.size(), 256);
  ccb.RemoveAbove('b');
  EXPECT_EQ(Ranges(ccb), "0-98 ");
  // A-Z is still complete, but a and b are the last lower-case letters left, so the two cases
  // differ.
  EXPECT_FALSE(ccb.FoldsASCII());
  ccb.Negate();
  EXPECT_EQ(Ranges(ccb), "99-1114111 ");
  CharClass* cc = ccb.GetCharClass();
  EXPECT_EQ(cc->size(), 0x110000 - 99);
  EXPECT_TRUE(cc->Contains('c'));
  EXPECT_FALSE(cc->Contains('b'));
  cc->Delete();
}

TEST(CharClassTest, FoldOrbitsCycle) {
  struct Case {
    Rune r;
    Rune next;
  };
  const Case kCases[] = {{'A', 'a'}, {'a', 'A'}, {'1', '1'}, {'k', 0x212A}, {0x212A, 'K'},
                         {'s', 0x17F}, {0x118A0, 0x118C0}, {0x118DF, 0x118BF}, {0x10FFFF, 0x10FFFF}};
  for (const Case& c : kCases) EXPECT_EQ(CycleFoldRune(c.r), c.next) << c.r;
  EXPECT_EQ(kNumUnicodeCaseFold, 314);
}

TEST(CharClassTest, GroupTables) {
  const UGroup* greek = LookupGroup("Greek", kUnicodeGroups, kNumUnicodeGroups);
  ASSERT_NE(greek, nullptr);
  EXPECT_EQ(greek->nr16, 33);
  EXPECT_EQ(greek->nr32, 3);
  EXPECT_EQ(kNumUnicodeGroups, 167);
  EXPECT_EQ(LookupGroup("Any", kUnicodeGroups, kNumUnicodeGroups), nullptr);
  EXPECT_NE(LookupGroup("SignWriting", kUnicodeGroups, kNumUnicodeGroups), nullptr);
  EXPECT_EQ(LookupGroup("Adlam", kUnicodeGroups, kNumUnicodeGroups), nullptr);  // Unicode 9
  EXPECT_EQ(kNumPosixGroups, 28);
  const UGroup* nw = LookupGroup("\\W", kPerlGroups, kNumPerlGroups);
  ASSERT_NE(nw, nullptr);
  EXPECT_EQ(nw->sign, -1);
}

}  // namespace
}  // namespace zud::quorl
