/*
 * Checks decoding, encoding, rune counting, lowercasing and interchange validation against tables
 * of literal inputs and expected results. Most rows sit on either side of a limit, such as the
 * last two-byte and first three-byte code point, so an off-by-one in a range shows up. Tests that
 * read byte strings from a table first pass them through Exact, which makes an overread visible to
 * AddressSanitizer. Failure messages print the row's input, as the loops share one expectation.
 */
#include "util/utf8/utf8.h"

#include <cstring>
#include <memory>
#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

// An exact-size heap copy, so that reading past the bytes is an AddressSanitizer report.
std::unique_ptr<char[]> Exact(const std::string& bytes) {
  // A std::string keeps a NUL after its last byte, which would hide a one-byte overread; this copy
  // has none. Empty input still gets one byte, left uninitialized.
  std::unique_ptr<char[]> copy(new char[bytes.size() + (bytes.empty() ? 1 : 0)]);
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

// Ill-formed input yields the replacement character with length 1, however many bytes the sequence
// claimed, so a caller resumes at the very next byte. For a good row, e2 82 ac gives 0x2000 + 0x80
// + 0x2c = 0x20AC.
TEST(Utf8DecodeRuneTest, ValidInvalidAndCutOffForms) {
  struct Case {
    std::string bytes;
    char32 rune;
    int length;
  } cases[] = {
      {"a", 'a', 1},
      {"\x7f", 0x7F, 1},
      {"\xc2\x80", 0x80, 2},
      {"\xdf\xbf", 0x7FF, 2},
      {"\xe0\xa0\x80", 0x800, 3},
      {"\xe2\x82\xac", 0x20AC, 3},
      {"\xed\xa0\x80", 0xD800, 3},  // surrogates decode as they are
      {"\xef\xbf\xbf", 0xFFFF, 3},
      {"\xf0\x90\x80\x80", 0x10000, 4},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      {"\xc0\x80", kReplacementChar, 1},          // overlong NUL
      {"\xc1\xbf", kReplacementChar, 1},          // overlong
      {"\xe0\x9f\xbf", kReplacementChar, 1},      // overlong three-byte
      {"\xf0\x8f\xbf\xbf", kReplacementChar, 1},  // overlong four-byte
      {"\xf4\x90\x80\x80", kReplacementChar, 1},  // above U+10FFFF
      {"\xf7\xbf\xbf\xbf", kReplacementChar, 1},
      {"\xf8\x88\x80\x80\x80", kReplacementChar, 1},
      {"\xff", kReplacementChar, 1},
      {"\x80", kReplacementChar, 1},  // continuation first
      {"\xc2", kReplacementChar, 1},  // cut off by the end
      {"\xe2\x82", kReplacementChar, 1},
      {"\xf0\x90\x80", kReplacementChar, 1},
      {"\xe2\x41\xac", kReplacementChar, 1},  // missing continuation
      {std::string("\0", 1), 0, 1},
  };
  for (const Case& c : cases) {
    auto bytes = Exact(c.bytes);
    // No row expects -7, so a decoder that leaves rune unwritten fails.
    char32 rune = -7;
    EXPECT_EQ(Utf8DecodeRune(&rune, bytes.get(), c.bytes.size()), c.length) << c.bytes;
    EXPECT_EQ(rune, c.rune) << c.bytes;
  }
  // Zero length is the one case that returns 0, and rune must still be overwritten, with 0.
  char32 rune = -7;
  EXPECT_EQ(Utf8DecodeRune(&rune, "x", 0), 0);
  EXPECT_EQ(rune, 0);
}

// Values above 0x10FFFF and negative ones come out as ef bf bd, the encoding of U+FFFD. Surrogates
// are encoded as they are, matching what the decoder accepts.
TEST(Utf8EncodeRuneTest, LengthsAndReplacement) {
  struct Case {
    char32 rune;
    std::string bytes;
  } cases[] = {
      {0, std::string("\0", 1)},
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xD800, "\xed\xa0\x80"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
      {0x110000, "\xef\xbf\xbd"},
      {-1, "\xef\xbf\xbd"},
      {INT32_MIN, "\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    char out[kUtf8MaxBytes];
    int n = Utf8EncodeRune(out, c.rune);
    // The string is built from the returned length, since rune 0 encodes to a single NUL byte that
    // would otherwise read as an empty string.
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.bytes) << c.rune;
  }
}

// An incomplete sequence at the end adds nothing, so a e2 82 counts 1, while stray continuation
// bytes elsewhere add one each.
TEST(Utf8RuneCountTest, StopsAtNulAndCutOffSequences) {
  struct Case {
    std::string bytes;
    size_t count;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\xe2\x82\xac", 2},
      {"a\xe2\x82", 1},  // cut-off euro sign
      {"a\xc2", 1},
      {"a\xf0\x90\x80", 1},
      {std::string("ab\0cd", 5), 2},
      {"\x80\x80x", 3},  // invalid bytes count one each
      {"\xe2\x82\xac\xf0\x9f\x98\x80", 2},
  };
  for (const Case& c : cases) {
    auto bytes = Exact(c.bytes);
    EXPECT_EQ(Utf8RuneCount(bytes.get(), c.bytes.size()), c.count) << c.bytes;
  }
}

// Characters without a simple mapping in this Unicode version come back unchanged, among them
// 0x0528 and 0x13A0, which gained lowercase forms later. Offsets differ even within one script:
// 0x0400 moves by 0x50, 0x0410 by 0x20.
TEST(UnicodeToLowerTest, SimpleMappingsOfUnicode63) {
  struct Case {
    char32 c;
    char32 lower;
  } cases[] = {
      {'A', 'a'},        {'Z', 'z'},         {'a', 'a'},         {'@', '@'},
      {0x00C0, 0x00E0},  {0x00D7, 0x00D7},   {0x0100, 0x0101},   {0x0101, 0x0101},
      {0x012E, 0x012F},  {0x0130, 0x0069},   {0x0178, 0x00FF},   {0x0400, 0x0450},
      {0x0410, 0x0430},  {0x10A0, 0x2D00},   {0x10C5, 0x2D25},   {0x10C7, 0x2D27},
      {0x13A0, 0x13A0},  {0x037F, 0x037F},   {0x0528, 0x0528},   {0x1E9E, 0x00DF},
      {0x2126, 0x03C9},  {0xA7AA, 0x0266},   {0xFF21, 0xFF41},   {0xFF3A, 0xFF5A},
      {0x10400, 0x10428}, {0x10427, 0x1044F}, {0x10428, 0x10428}, {-1, -1},
      {0, 0},            {0x10FFFF, 0x10FFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(UnicodeToLower(c.c), c.lower) << std::hex << c.c;
}

// Excluded means well-formed but unfit for interchange, broken means not decodable; a surrogate
// counts as excluded. The valid length stops before the first offending character, not inside it:
// e2 82 ac f8 gives 3.
TEST(SpanInterchangeValidTest, ExitCodesAndValidLength) {
  struct Case {
    std::string bytes;
    int code;
    size_t valid;
  } cases[] = {
      {"", kInterchangeValid, 0},
      {"\t\n\f\r", kInterchangeValid, 4},
      {"plain ascii longer than eight", kInterchangeValid, 29},
      {"ab\x0b", kInterchangeExcluded, 2},
      {"abcdefghij\x7f", kInterchangeExcluded, 10},
      {std::string("a\0", 2), kInterchangeExcluded, 1},
      {"a\xc2\x85" "b", kInterchangeExcluded, 1},     // C1 control
      {"\xc2\xa0", kInterchangeValid, 2},
      {"x\xed\xa0\x80", kInterchangeExcluded, 1},     // surrogate
      {"\xef\xb7\x90", kInterchangeExcluded, 0},      // U+FDD0
      {"\xef\xb7\xaf", kInterchangeExcluded, 0},      // U+FDEF
      {"\xef\xb7\xb0", kInterchangeValid, 3},         // U+FDF0
      {"\xef\xbf\xbd", kInterchangeValid, 3},         // U+FFFD
      {"\xef\xbf\xbe", kInterchangeExcluded, 0},      // U+FFFE
      {"\xf0\x9f\xbf\xbd", kInterchangeValid, 4},     // U+1FFFD
      {"\xf0\x9f\xbf\xbe", kInterchangeExcluded, 0},  // U+1FFFE
      {"\xf4\x8f\xbf\xbf", kInterchangeExcluded, 0},  // U+10FFFF
      {"abcdefgh\xe2\x82", kInterchangeBroken, 8},    // cut off after the fast path
      {"ab\xe2\x82", kInterchangeBroken, 2},
      {"ab\xc0\x80", kInterchangeBroken, 2},
      {"\x80", kInterchangeBroken, 0},
      {"\xe2\x82\xac\xf8", kInterchangeBroken, 3},
  };
  for (const Case& c : cases) {
    auto bytes = Exact(c.bytes);
    // 999 exceeds every input length, so rows expecting 0 also prove that valid was written.
    size_t valid = 999;
    EXPECT_EQ(SpanInterchangeValid(bytes.get(), c.bytes.size(), &valid), c.code) << c.bytes;
    EXPECT_EQ(valid, c.valid) << c.bytes;
  }
}

TEST(SpanInterchangeValidTest, FastPathAgreesWithEveryBytePosition) {
  // A single excluded byte at every position of a 40-byte printable run.
  for (size_t pos = 0; pos < 40; ++pos) {
    // 0x1f lies just below the space and 0x7f just above the tilde, the two edges of printable
    // ASCII.
    for (char bad : {'\x01', '\x1f', '\x7f'}) {
      std::string s(40, 'x');
      s[pos] = bad;
      size_t valid = 999;
      EXPECT_EQ(SpanInterchangeValid(s.data(), s.size(), &valid), kInterchangeExcluded);
      EXPECT_EQ(valid, pos);
    }
  }
}

}  // namespace
}  // namespace zud
