/*
 * Checks the built-in word breaker, what happens to a stretch without words, and repositioning
 * inside a segmented stretch. The breaker is called directly, the failure is provoked through a
 * PlainTokenizer, and the SegmentTokenizer gets bounds made by hand. Where log records are
 * counted, the Android log is cleared first.
 */
#include "tokenizer/segment_tokenizer.h"

#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/android/android_log.h"
#include "tokenizer/lang_util.h"
#include "tokenizer/plain_tokenizer.h"

namespace zud {
namespace {

std::vector<uint32_t> Bounds(const std::string& text) {
  uint32_t* bounds = nullptr;
  size_t n = BreakIntoWords(text.data(), text.size(), &bounds);
  std::vector<uint32_t> out(bounds, bounds + 2 * n);
  std::free(bounds);
  return out;
}

// A pair holds the bytes skipped and the word's length: {0, 3, 3, 3} is a word at byte 0 and one
// at byte 6, behind a three-byte symbol.
TEST(BreakIntoWordsTest, IdeographsAloneRunsOfWordRunesTogether) {
  struct Case {
    std::string text;
    std::vector<uint32_t> bounds;
  } cases[] = {
      {"\xe6\x9d\xb1\xe4\xba\xac\xe3\x82\xbf\xe3\x83\xaf\xe3\x83\xbc",  // 東京タワー
       {0, 3, 0, 3, 0, 3, 0, 3, 0, 3}},
      {"\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2", {0, 9}},  // ไทย
      {"\xe0\xb8\x97\xe0\xb8\xbf\xe0\xb8\x97", {0, 3, 3, 3}},  // a symbol between two words
      {"\xe0\xb8\xbf", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Bounds(c.text), c.bounds) << c.text;
  EXPECT_EQ(BreakIntoWords(nullptr, 3, nullptr), 0u);
  platform::ClearAndroidLog();
  // The bad byte at the end voids the good ideograph before it: no words, one error record.
  EXPECT_EQ(BreakIntoWords("\xe6\x9d\xb1\xff", 4, nullptr), 0u);
  auto records = platform::AndroidLogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].priority, 6);
  EXPECT_EQ(records[0].tag, "Pebra");
  EXPECT_EQ(records[0].text.rfind("Error getting next rune: ", 0), 0u);
}

TEST(SegmentCjkRegionTest, FailedStretchWarnsOnEachAttempt) {
  const std::string text = "\xe0\xb8\xbf y";
  platform::ClearAndroidLog();
  PlainTokenizer tokenizer(text.data(), text.data() + text.size());
  Token token;
  ASSERT_TRUE(tokenizer.NextToken(&token));
  EXPECT_EQ(std::string(token.text, token.length), "y");
  auto records = platform::AndroidLogRecords();
  // The failure is not remembered, so the tokenizer tries the same stretch twice on its way to
  // "y".
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) {
    EXPECT_EQ(r.priority, 5);
    EXPECT_EQ(r.tag, "Pebra");
    EXPECT_EQ(r.text, "Failed to segment CJK in \xe0\xb8\xbf");
  }
}

TEST(SegmentTokenizerTest, ResetToTokenPositionsAtTheRightWord) {
  // Words at [0,3) [3,6) and, after a gap of 3 bytes, [9,12).
  const std::string text = "\xe6\x9d\xb1\xe4\xba\xac\xe0\xb8\xbf\xe6\x9d\xb1";
  SegmentTokenizer segmenter(text.data(), text.data() + text.size());
  // Allocated with malloc because BoundsArray releases it with free.
  auto* bounds = static_cast<uint32_t*>(std::malloc(6 * sizeof(uint32_t)));
  const uint32_t pairs[6] = {0, 3, 0, 3, 3, 3};
  std::memcpy(bounds, pairs, sizeof(pairs));
  segmenter.SetBounds(BoundsArray(bounds), 3);
  struct Case {
    size_t target;  // offset of the token start, with offset 0
    int next;       // byte offset of the next token, -1 for none
  } cases[] = {{0, 0}, {1, 3}, {3, 3}, {6, 9}, {7, 9}, {9, 9}, {10, -1}, {12, -1}};
  // One segmenter serves all cases: the token read for target 6 is the last word, so target 7
  // works only if the reset revives an exhausted walk.
  for (const Case& c : cases) {
    Token at;
    at.text = text.data() + c.target;
    segmenter.ResetToToken(at, 0);
    Token next;
    bool found = segmenter.NextToken(&next);
    EXPECT_EQ(found, c.next >= 0) << c.target;
    if (found && c.next >= 0) {
      EXPECT_EQ(next.text - text.data(), c.next) << c.target;
    }
  }
}

}  // namespace
}  // namespace zud
