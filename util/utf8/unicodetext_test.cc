/*
 * Checks when a text borrows and when it copies, how repair rewrites bad bytes, how capacity grows
 * and how iteration treats a cut sequence. Ownership is read from owns_buffer and from comparing
 * data pointers. Hand-written cases pin exact output; the random test checks rules that must hold
 * for whatever bytes come up.
 */
#include "util/utf8/unicodetext.h"

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(UnicodeTextTest, PointsAtValidTextWithoutCopying) {
  const std::string text = "plain \xe2\x82\xac text";
  UnicodeText t;
  t.PointToUTF8(text.data(), static_cast<int>(text.size()));
  EXPECT_FALSE(t.owns_buffer());
  EXPECT_EQ(t.utf8_data(), text.data());
  EXPECT_EQ(t.utf8_length(), static_cast<int>(text.size()));
}

TEST(UnicodeTextTest, CopiesAndReplacesEachOffendingElementByOneSpace) {
  // Some literals are split so that a following b is not read as part of the hex escape. In the
  // overlong case 0xC0 fails alone and 0x80 is then a stray byte, hence two spaces.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\xc2\x85" "b", "a b"},               // whole excluded two-byte character
      {"a\xed\xa0\x80" "b", "a b"},           // surrogate: the whole sequence
      {"a\xef\xbf\xbe" "b", "a b"},           // noncharacter
      {"a\x0b\x0b" "b", "a  b"},              // one space per control
      {"a\xc0\x80" "b", "a  b"},              // overlong: each byte
      {"a\xe2\x82", "a  "},                   // cut off: each byte
      {"\xf8\x88" "z", "  z"},
      {"\xf4\x90\x80\x80", "    "},           // out of range: byte by byte
      {"ok\xe2\x82\xac", "ok\xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    UnicodeText t;
    t.PointToUTF8(c.in.data(), static_cast<int>(c.in.size()));
    EXPECT_EQ(t.ToUTF8String(), c.out) << c.in;
    EXPECT_EQ(t.owns_buffer(), c.in != c.out) << c.in;
  }
}

TEST(UnicodeTextTest, ReserveGrowthRule) {
  UnicodeText t;
  t.reserve(5);
  // The larger of 5 and 0 * 3 / 2 + 20.
  EXPECT_EQ(t.capacity(), 20);
  t.reserve(20);
  EXPECT_EQ(t.capacity(), 20);
  t.reserve(21);
  EXPECT_EQ(t.capacity(), 50);  // 20 * 3 / 2 + 20
  // The rule offers 50 * 3 / 2 + 20 = 95, so the request wins.
  t.reserve(500);
  EXPECT_EQ(t.capacity(), 500);
}

TEST(UnicodeTextTest, AppendToABorrowedTextCopiesFirst) {
  const std::string text = "abc";
  UnicodeText t;
  t.PointToUTF8(text.data(), 3);
  // -1 is no code point and arrives as U+FFFD, the last three bytes expected below.
  t.append("de", 2).push_back(0x20AC).push_back(-1);
  EXPECT_TRUE(t.owns_buffer());
  EXPECT_EQ(t.ToUTF8String(), "abcde\xe2\x82\xac\xef\xbf\xbd");
  EXPECT_EQ(text, "abc");
  UnicodeText copy = t;
  EXPECT_NE(copy.utf8_data(), t.utf8_data());
  EXPECT_EQ(copy.ToUTF8String(), t.ToUTF8String());
}

TEST(UnicodeTextTest, IteratorDecodesAndStopsAtTheEnd) {
  UnicodeText t;
  t.append("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", 10);
  std::vector<char32> runes(t.begin(), t.end());
  EXPECT_EQ(runes, (std::vector<char32>{'a', 0xE9, 0x20AC, 0x1F600}));

  // Raw appended bytes that end inside a sequence: the iterator takes what remains.
  UnicodeText cut;
  // append does not repair, so the cut sequence stays: 0xE2 announces three bytes and two remain.
  cut.append("x\xe2\x82", 3);
  std::vector<int> lengths;
  for (auto it = cut.begin(); it != cut.end(); ++it) lengths.push_back(it.utf8_length());
  EXPECT_EQ(lengths, (std::vector<int>{1, 2}));
}

TEST(UnicodeTextTest, RepairedRandomBytesAreAlwaysFitForInterchange) {
  // A fixed seed repeats the same inputs on every run.
  std::mt19937 rng(1107);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(rng() % 16, '\0');
    // Forces about a quarter of the bytes into ASCII, so that valid stretches and broken sequences
    // mix.
    for (char& c : bytes) c = static_cast<char>(rng() % 4 == 0 ? rng() % 0x80 : rng());
    UnicodeText t;
    t.PointToUTF8(bytes.data(), static_cast<int>(bytes.size()));
    size_t valid = 0;
    bool fit = SpanInterchangeValid(bytes.data(), bytes.size(), &valid) == kInterchangeValid;
    EXPECT_EQ(t.owns_buffer(), !fit);
    EXPECT_EQ(SpanInterchangeValid(t.utf8_data(), static_cast<size_t>(t.utf8_length()), nullptr),
              kInterchangeValid);
    // Repair puts one space for one or more bytes, so the text cannot grow.
    EXPECT_LE(t.utf8_length(), static_cast<int>(bytes.size()));
    // The valid prefix survives the repair unchanged.
    EXPECT_EQ(t.ToUTF8String().substr(0, valid), bytes.substr(0, valid));
  }
}

}  // namespace
}  // namespace zud
