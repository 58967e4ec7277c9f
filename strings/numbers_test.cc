/*
 * Checks formatting and parsing at the places where the code changes path: digit counts, the
 * 32-bit border, type limits, blanks, signs and base prefixes. The tables pair each input with its
 * exact text or with the result and stored value. Failing parses are checked for what they store
 * too, since callers can read it.
 */
#include "strings/numbers.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

// 4294967296 is the first value to take the 64-bit split. 1000000000000000007 splits into
// 1000000000 and 7, so the low part must keep its eight leading zeros. 4294967296000000000 has a
// top part one above the 32-bit maximum, which is written as 42949672 and 96.
TEST(FastToBufferTest, WritesDigitsAndReturnsTheNul) {
  struct Case {
    uint64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {9, "9"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {101, "101"},
      {12345, "12345"},
      {999999999, "999999999"},
      {1000000000, "1000000000"},
      {4294967295u, "4294967295"},
      {4294967296u, "4294967296"},
      {1000000000000ull, "1000000000000"},
      {1000000000000000007ull, "1000000000000000007"},
      {4294967296000000000ull, "4294967296000000000"},  // top above 32 bits
      {18446744073709551615ull, "18446744073709551615"},
  };
  for (const Case& c : cases) {
    char buffer[kFastToBufferSize];
    char* end = FastUInt64ToBufferLeft(c.value, buffer);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(end, buffer + std::strlen(c.text));
    if (c.value <= std::numeric_limits<uint32_t>::max()) {
      end = FastUInt32ToBufferLeft(static_cast<uint32_t>(c.value), buffer);
      EXPECT_STREQ(buffer, c.text);
      EXPECT_EQ(*end, '\0');
    }
  }
}

// Neither minimum can be negated in its own type, so both depend on the unsigned wrap in the
// signed forms.
TEST(FastToBufferTest, SignedLimits) {
  char buffer[kFastToBufferSize];
  FastInt32ToBufferLeft(std::numeric_limits<int32_t>::min(), buffer);
  EXPECT_STREQ(buffer, "-2147483648");
  FastInt64ToBufferLeft(std::numeric_limits<int64_t>::min(), buffer);
  EXPECT_STREQ(buffer, "-9223372036854775808");
  EXPECT_EQ(SimpleItoa(int64_t{-7}), "-7");
}

TEST(SafeStrto32Test, LimitsBlanksAndGarbage) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {" -2147483648 ", true, INT32_MIN},
      {"-2147483649", false, INT32_MIN},
      {"2147483647", true, INT32_MAX},
      {"2147483648", false, INT32_MAX},
      {"\t\n+2147483647\r\f\v", true, INT32_MAX},
      {"99999999999", false, INT32_MAX},
      {"12a", false, 12},
      {"-12a", false, -12},
      {"1 2", false, 1},
      {"+", false, 0},
      {"-", false, 0},
      {"+-1", false, 0},
      {"0x10", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"007", true, 7},
      {"-0", true, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value that no row expects, so a parse that stored nothing would show.
    int32_t value = 99;
    EXPECT_EQ(safe_strto32(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  int32_t value = 99;
  // A default piece must fail with 0 stored, like empty text.
  EXPECT_FALSE(safe_strto32(StringPiece(), &value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(safe_strto32(StringPiece("123", 2), &value));  // stops at the piece's end
  EXPECT_EQ(value, 12);
}

TEST(SafeStrto64Test, LimitsOfEveryWidth) {
  int64_t s;
  EXPECT_TRUE(safe_strto64("-9223372036854775808", &s));
  EXPECT_EQ(s, INT64_MIN);
  EXPECT_FALSE(safe_strto64("9223372036854775808", &s));
  EXPECT_EQ(s, INT64_MAX);
  uint32_t u32;
  EXPECT_TRUE(safe_strtou32(" 4294967295", &u32));
  EXPECT_EQ(u32, 4294967295u);
  EXPECT_FALSE(safe_strtou32("4294967296", &u32));
  EXPECT_EQ(u32, 4294967295u);
  EXPECT_FALSE(safe_strtou32("-1", &u32));
  uint64_t u64;
  EXPECT_TRUE(safe_strtou64("18446744073709551615", &u64));
  EXPECT_EQ(u64, UINT64_MAX);
  EXPECT_FALSE(safe_strtou64("18446744073709551616", &u64));
  EXPECT_EQ(u64, UINT64_MAX);
}

// "2" in base 2 stops at its first digit, leaving 0. "80000000" in base 16 reaches 134217728 after
// seven digits, above INT32_MAX / 16 = 134217727, so the limit is stored. Bases 1 and 37 fail
// before a digit is read.
TEST(SafeStrtoBaseTest, BaseZeroPicksFromThePrefix) {
  struct Case {
    const char* text;
    int base;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0x1F", 0, true, 31}, {"0X1f", 0, true, 31}, {"017", 0, true, 15},
      {"19", 0, true, 19},   {"z", 36, true, 35},   {"2", 2, false, 0},
      {"7fffffff", 16, true, INT32_MAX}, {"80000000", 16, false, INT32_MAX},
      {"1", 1, false, 0},    {"1", 37, false, 0},
  };
  for (const Case& c : cases) {
    int32_t value = 99;
    EXPECT_EQ(safe_strto32_base(c.text, &value, c.base), c.ok) << c.text << " base " << c.base;
    EXPECT_EQ(value, c.value) << c.text << " base " << c.base;
  }
}

}  // namespace
}  // namespace zud
