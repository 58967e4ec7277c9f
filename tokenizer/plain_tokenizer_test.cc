/*
 * Tests the word tokenizer with tables that pair a text with its expected tokens, then rewinding,
 * and finally random input for the whole family of tokenizers. An expected token is written as its
 * text, a slash and its type number, where 0 is regular and 1 is segmented, with "/A" added for an
 * acronym. The segmentation rows expect one word per ideograph, so they rely on the default word
 * breaker being installed.
 */
#include "tokenizer/plain_tokenizer.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tokenizer/html_tokenizer.h"
#include "tokenizer/query_syntax_tokenizer.h"
#include "tokenizer/rfc822_tokenizer.h"
#include "tokenizer/tokenizer_test_util_internal.h"

namespace zud {
namespace {

using Tokens = std::vector<std::string>;

// The tokens point into text, which stays alive for the call; the strings returned are copies.
Tokens Tokenize(const std::string& text, uint32_t mode = kWordMode) {
  PlainTokenizer tokenizer(text.data(), text.data() + text.size(), mode);
  return DescribeTokens(&tokenizer);
}

// Many rules have a row where they apply and a near miss where they do not: "50%" keeps its sign
// but "50%off" loses it, and "a.b c" is an acronym while "a.bc" is two words. A sign in front of a
// word is dropped, as in "$100".
TEST(PlainTokenizerTest, WordRules) {
  struct Case {
    const char* text;
    Tokens tokens;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"Hello world", {"Hello/0", "world/0"}},
      {"U.S.A. rocks", {"U.S.A./0/A", "rocks/0"}},
      {"U.S", {"U.S/0/A"}},
      {"a. b", {"a/0", "b/0"}},
      {"e.g., x", {"e.g./0/A", "x/0"}},
      {"a.bc", {"a/0", "bc/0"}},
      {"a.b c", {"a.b/0/A", "c/0"}},
      {"a.b.-", {"a/0", "b/0"}},
      {"I B M is", {"I B M/0/A", "is/0"}},
      {"a b c, d", {"a b c/0/A", "d/0"}},
      {"a b", {"a b/0/A"}},
      {"a bc", {"a/0", "bc/0"}},
      {"A++ and B# 50% $100", {"A++/0", "and/0", "B/0", "50%/0", "100/0"}},
      {"A++11", {"A/0", "11/0"}},
      {"50%off", {"50/0", "off/0"}},
      {"50%", {"50%/0"}},
      {"US$ 5", {"US$/0", "5/0"}},
      {"x$y", {"x/0", "y/0"}},
      {"C++\xe6\x9d\xb1", {"C++/0", "\xe6\x9d\xb1/1"}},
      {"don't", {"don't/0"}},
      {"l'a it\xe2\x80\x99s", {"l'a/0", "it\xe2\x80\x99s/0"}},
      {"rock\xe2\x80\x99n\xe2\x80\x99roll", {"rock\xe2\x80\x99n/0", "roll/0"}},
      {"o'", {"o/0"}},
      {"don'ts", {"don'ts/0"}},
      {"AT&T *foo* bar_baz", {"AT&T/0", "*foo*/0", "bar_baz/0"}},
      {"e-mail high-speed", {"e/0", "mail/0", "high/0", "speed/0"}},
      {"Stra\xc3\x9f" "e \xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0",
       {"Stra\xc3\x9f" "e/0", "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0/0"}},
  };
  // The text is streamed so that a failure names its row.
  for (const Case& c : cases) EXPECT_EQ(Tokenize(c.text), c.tokens) << c.text;
}

// Checks the borders between ordinary words and segmented stretches in both directions, and that a
// stretch yielding no word, or ending in leftover bytes, neither stops the tokenizer nor hides the
// text behind it.
TEST(PlainTokenizerTest, SegmentedStretches) {
  struct Case {
    const char* text;
    Tokens tokens;
  } cases[] = {
      {"abc\xe6\x9d\xb1\xe4\xba\xac" "def", {"abc/0", "\xe6\x9d\xb1/1", "\xe4\xba\xac/1", "def/0"}},
      {"a,\xe6\x9d\xb1\xe4\xba\xac", {"a/0", "\xe6\x9d\xb1/1", "\xe4\xba\xac/1"}},
      {" \xe6\x9d\xb1 ", {"\xe6\x9d\xb1/1"}},
      // Thai: one word, then Latin.
      {"\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2 abc", {"\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2/1", "abc/0"}},
      // A Thai symbol that is no word: the stretch fails and the parent skips it.
      {"\xe0\xb8\xbf y", {"y/0"}},
      // A Thai stretch ending in a sign that forms no word (U+0E5A): the rest still follows.
      {"\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2\xe0\xb9\x9a abc",
       {"\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2/1", "abc/0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokenize(c.text), c.tokens) << c.text;
}

TEST(PlainTokenizerTest, OtherModesSplitOnlyAtWhiteSpace) {
  // Mode 0 lacks the word rules, so the hyphen and the comma stay inside their tokens.
  EXPECT_EQ(Tokenize("e-mail a,b", 0), (Tokens{"e-mail/0", "a,b/0"}));
}

TEST(PlainTokenizerTest, ResetToTokenRewinds) {
  const std::string text = "alpha beta gamma";
  PlainTokenizer tokenizer(text.data(), text.data() + text.size());
  Token token, beta;
  ASSERT_TRUE(tokenizer.NextToken(&token));
  ASSERT_TRUE(tokenizer.NextToken(&beta));
  // Reads past "beta", so that each reset has to move backwards.
  ASSERT_TRUE(tokenizer.NextToken(&token));
  struct Case {
    // Bytes to go back from the start of "beta", which is at 6. Offset 3 aims at byte 3, inside
    // "alpha"; that token starts before the target, so it is skipped and "beta" comes next. Offset
    // 6 aims at byte 0, which "alpha" does not precede, so "alpha" is returned. An offset of 100
    // reaches before the text and acts like 6.
    size_t offset;
    const char* next;
  } cases[] = {
      {0, "beta"},    // the token itself
      {1, "beta"},    // a delimiter before it
      {3, "beta"},    // inside "alpha": the token holding the target is passed over
      {5, "beta"},
      {6, "alpha"},   // back to the start of the text
      {100, "alpha"},
  };
  for (const Case& c : cases) {
    // The same tokenizer serves all rows, so each reset also has to work from wherever the last
    // row left it.
    tokenizer.ResetToToken(beta, c.offset);
    Token next;
    ASSERT_TRUE(tokenizer.NextToken(&next));
    EXPECT_EQ(std::string(next.text, next.length), c.next) << c.offset;
  }
}

TEST(PlainTokenizerDeathTest, ResetToANonRegularTokenIsFatal) {
  const std::string text = "abc";
  PlainTokenizer tokenizer(text.data(), text.data() + text.size());
  Token token;
  token.text = text.data();
  // Set by hand, since the text itself would give a regular token.
  token.type = Token::SEGMENTED;
  // The pattern is a regular expression, so the parentheses that PEBRA_CHECK_OP puts around its
  // operands are escaped.
  EXPECT_DEATH(tokenizer.ResetToToken(token, 0), "\\(token.type\\) == \\(Token::REGULAR\\)");
}

TEST(TokenizersTest, RandomInputStaysInsideAndMakesProgress) {
  // Random bytes and random UTF-8 of Latin, CJK, Thai and markup for every tokenizer; each token
  // lies inside the text, after the previous one, and is not empty (tokens of the address
  // tokenizer nest, so only their bounds are checked). An exact-size heap copy makes overreads
  // visible to AddressSanitizer.
  std::mt19937 rng(5107);
  // Besides valid runes the list holds a lone 0xff and a three-byte sequence cut after two bytes,
  // so joined pieces can be malformed too. The generator has a constant seed, which makes a
  // failure repeatable.
  const std::vector<std::string> pieces = {
      "a", "Z", " ", ".", ",", "'", "$", "%", "+", "&", "-", "1", ":", "(", ")", "<", ">", "@",
      "\"", "\\", ";", "#", "tag", "OR", "\xe6\x9d\xb1", "\xe3\x82\xbf", "\xe0\xb8\x97",
      "\xe0\xb8\xbf", "\xe0\xb9\x9a", "\xe2\x80\x99", "\xc3\xa9", "\xff", "\xe2\x82"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    int n = static_cast<int>(rng() % 24);
    for (int i = 0; i < n; ++i) {
      // Even rounds join up to 23 pieces, which often form real syntax; odd rounds use up to 23
      // arbitrary bytes.
      if (round % 2 == 0) {
        text += pieces[rng() % pieces.size()];
      } else {
        text.push_back(static_cast<char>(rng()));
      }
    }
    std::unique_ptr<char[]> exact(new char[text.size() + 1]);
    std::memcpy(exact.get(), text.data(), text.size());
    const char* begin = exact.get();
    const char* end = begin + text.size();
    for (int kind = 0; kind < 5; ++kind) {
      std::unique_ptr<Tokenizer> tokenizer;
      // Kinds 1 and 2 run the HTML tokenizer with both values of its flag. Kind 4, the address
      // tokenizer, is the one exempted from the order checks below.
      switch (kind) {
        case 0: tokenizer = std::make_unique<PlainTokenizer>(begin, end); break;
        case 1: tokenizer = std::make_unique<HtmlTokenizer>(begin, end, false); break;
        case 2: tokenizer = std::make_unique<HtmlTokenizer>(begin, end, true); break;
        case 3: tokenizer = std::make_unique<QuerySyntaxTokenizer>(begin, end); break;
        default: tokenizer = std::make_unique<Rfc822Tokenizer>(begin, end); break;
      }
      Token token;
      const char* previous_end = begin;
      int count = 0;
      while (tokenizer->NextToken(&token)) {
        ASSERT_GE(token.text, begin) << kind;
        ASSERT_LE(token.text + token.length, end) << kind;
        if (kind != 4) {
          // Tokens may touch but not overlap: each must start at or behind the end of the one
          // before.
          ASSERT_GE(token.text, previous_end) << kind;
          ASSERT_GT(token.length, 0u) << kind;
          previous_end = token.text + token.length;
        }
        // A piece has at most 3 bytes, so a text has at most 69. Ordered tokens that are not empty
        // can never reach 200, and a stuck cursor fails here instead of looping forever.
        ASSERT_LT(++count, 200) << "no progress, tokenizer " << kind;
        // Starts each call with a fresh record, because a tokenizer may keep a type it finds
        // there: PlainTokenizer changes only REGULAR.
        token = Token();
      }
    }
  }
}

}  // namespace
}  // namespace zud
