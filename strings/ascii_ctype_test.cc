/*
 * Checks the ASCII helpers at the edges of their ranges: every byte value for the space class, and
 * the neighbours of the letters for case mapping and comparison.
 */
#include "strings/ascii_ctype.h"

#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(AsciiCtypeTest, SpaceClassIsExactlyTabToCarriageReturnAndSpace) {
  for (int c = 0; c < 256; ++c) {
    bool expected = c == ' ' || (c >= 0x09 && c <= 0x0D);
    EXPECT_EQ(ascii_isspace(static_cast<unsigned char>(c)), expected) << c;
  }
}

TEST(AsciiCtypeTest, CaseConversionTouchesOnlyAsciiLetters) {
  std::string s = "Az@[`{\xc3\x84z";
  LowerCaseAsciiInPlace(&s);
  EXPECT_EQ(s, "az@[`{\xc3\x84z");
  UpperCaseAsciiInPlace(&s);
  EXPECT_EQ(s, "AZ@[`{\xc3\x84Z");
}

TEST(AsciiCtypeTest, MemcasecmpDifferenceOfMappedBytes) {
  EXPECT_LT(memcasecmp("ABC", "abd", 3), 0);
  EXPECT_EQ(memcasecmp("ABC", "abd", 2), 0);
  EXPECT_EQ(memcasecmp("ABC", "abd", 0), 0);
  EXPECT_EQ(memcasecmp("\xc4", "\xe4", 1), 0xc4 - 0xe4);  // bytes above 0x7F unchanged
  // '[' is 91 and 'a' is 97, so -6 shows mapping to lower case; upper case would give 91 - 65 =
  // 26.
  EXPECT_EQ(memcasecmp("[", "a", 1), '[' - 'a');
}

}  // namespace
}  // namespace zud
