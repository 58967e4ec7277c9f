/*
 * Checks the span texts against a table of index ranges over three tokens, and the range
 * candidates against both digit texts and texts that must give none.
 */
#include "offline/search/query/span_text.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(SpanTextTest, TextsOfOneAndSeveralTokens) {
  const std::vector<QueryToken> tokens = {
      {0, 4, "main", ""}, {5, 7, "st", ""}, {8, 11, "elm", "el"}};
  struct Case {
    int32_t begin, end;
    const char* text;
    const char* prefix_text;
  };
  // Only the third token has a prefix, so spans ending before it expect an empty prefix text, and
  // {1, 3} swaps just its last word: "st elm" becomes "st el".
  const Case cases[] = {
      {0, 1, "main", ""},
      {0, 2, "main st", ""},
      {2, 3, "elm", "el"},
      {1, 3, "st elm", "st el"},
      {0, 3, "main st elm", "main st el"},
  };
  for (const Case& c : cases) {
    const TokenSpan span{&tokens, c.begin, c.end};
    EXPECT_EQ(SpanText(span), c.text);
    EXPECT_EQ(SpanPrefixText(span), c.prefix_text);
    EXPECT_EQ(AtCursor(span), c.prefix_text[0] != '\0');
  }
}

TEST(SpanTextTest, RangeCandidatesOfDigitsOnly) {
  auto texts = [](const std::string& text) {
    std::vector<std::string> out;
    for (const RangeCandidate& c : RangeCandidates(text, true)) {
      EXPECT_TRUE(c.is_prefix);
      // Joining form and number lets one comparison check both, including that leading zeros stay
      // in the text but not in the value.
      out.push_back(c.text + ":" + std::to_string(c.number));
    }
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(texts("123"), (V{"123:123", "12?:123", "1??:123", "???:123"}));
  EXPECT_EQ(texts("007"), (V{"007:7", "00?:7", "0??:7", "???:7"}));
  // The largest int32 has ten digits: the text itself plus ten masked forms make 11.
  EXPECT_EQ(texts("2147483647").size(), 11u);
  for (const char* none : {"", "12a", "-5", "+5", " 5", "5 ", "2147483648", "99999999999"}) {
    EXPECT_TRUE(RangeCandidates(none, false).empty()) << none;
  }
}

}  // namespace
}  // namespace zud
