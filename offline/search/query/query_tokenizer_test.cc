/*
 * Runs tables of queries through the tokenizer and compares each token as one short string, so
 * that a wrong text, span or prefix shows in a single readable mismatch. Separate tests cover
 * plain tokenizing, the cursor, the normalisation of single tokens, and very long runs of "#".
 */
#include "offline/search/query/query_tokenizer.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

// "text/begin-end" per token, with "|prefix" when the token has one.
std::vector<std::string> Describe(const TokenizedQuery& query) {
  std::vector<std::string> out;
  for (const QueryToken& t : query.tokens) {
    std::string d = t.text + "/" + std::to_string(t.begin) + "-" + std::to_string(t.end);
    // The bar appears only with a non-empty prefix, so a case without one also checks that the
    // token has none.
    if (!t.prefix.empty()) d += "|" + t.prefix;
    out.push_back(d);
  }
  return out;
}

TEST(QueryTokenizerTest, TokensSpansAndUnitMarks) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  };
  // Spans count input bytes while texts are normalised: five full-width characters of three bytes
  // each give "abc12/0-15", and "I B M" spans its inner blanks. In "#-5" the hyphen is neither
  // blank, letter nor digit, so no mark is restored.
  const Case cases[] = {
      {"", {}},
      {"#5 Main St", {"#/0-1", "5/1-2", "main/3-7", "st/8-10"}},
      {"5 #A", {"5/0-1", "#/2-3", "a/3-4"}},
      {"# 12B x", {"#/0-1", "12b/2-5", "x/6-7"}},
      {"# main", {"main/2-6"}},
      {"#-5", {"5/2-3"}},
      {"#5 #6", {"#/0-1", "5/1-2", "#/3-4", "6/4-5"}},
      {"a #", {"a/0-1"}},  // a mark after the last token is not inserted
      {"U.S.A.", {"usa/0-6"}},
      {"I B M", {"ibm/0-5"}},
      {"\xef\xbc\xa1\xef\xbc\xa2\xef\xbc\xa3\xef\xbc\x91\xef\xbc\x92", {"abc12/0-15"}},
      {"\xe3\x81\x8c\xe3\x81\xa3\xe3\x81\x93\xe3\x81\x86",
       // Kana without a segmenter come one per token.
       {"\xe3\x82\xab/0-3", "\xe3\x83\x84/3-6", "\xe3\x82\xb3/6-9", "\xe3\x82\xa6/9-12"}},
      {"Stra\xc3\x9f" "e", {"strasse/0-7"}},
  };
  QueryTokenizer tokenizer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TokenizedQuery query = tokenizer.Tokenize(c.text, false, 0);
    EXPECT_EQ(Describe(query), c.tokens);
    // The query text must come back unchanged, because the spans are offsets into it.
    EXPECT_EQ(query.text, c.text);
  }
}

TEST(QueryTokenizerTest, PrefixOfTheTokenUnderTheCursor) {
  struct Case {
    std::string text;
    int32_t cursor;
    std::vector<std::string> tokens;
  };
  // Offsets 4 to 7 of "main st" are the blank, "s", "t" and the end. Cursor 5 thus has the whole
  // first word and its blank before it, 6 has "s", and 7 has all of "st".
  const Case cases[] = {
      {"main st", 6, {"main/0-4", "st/5-7|s"}},
      {"main st", 5, {"main/0-4|main ", "st/5-7"}},
      {"main st", 7, {"main/0-4", "st/5-7|st"}},
      {"main st", 0, {"main/0-4", "st/5-7"}},
      {"main st", 2, {"main/0-4|ma", "st/5-7"}},
      {"main", 4, {"main/0-4|main"}},
      {"U.S.A.", 3, {"usa/0-6|us"}},
      {"#5 Main", 1, {"#/0-1|#", "5/1-2", "main/3-7"}},
  };
  QueryTokenizer tokenizer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.cursor));
    EXPECT_EQ(Describe(tokenizer.Tokenize(c.text, true, c.cursor)), c.tokens);
  }
  // The text and cursor of the first case again, now without the cursor flag, which must leave the
  // prefixes empty.
  for (const QueryToken& t : tokenizer.Tokenize("main st", false, 6).tokens) {
    EXPECT_TRUE(t.prefix.empty());
  }
}

TEST(QueryTokenizerTest, NormalizeToken) {
  struct Case {
    std::string bytes;
    bool skip_blank_and_dot;
    std::string text;
  };
  // The bytes e2 82 begin a three-byte character that is cut off, so only "ab" remains. The string
  // with a NUL is given its length of 5, since otherwise it would be built as "ab" and never reach
  // the NUL case.
  const Case cases[] = {
      {"MAIN", false, "main"},
      {"a.b c", true, "abc"},
      {"a.b c", false, "a.b c"},
      // A full-width full stop is no full stop until folded, so it stays.
      {"a\xef\xbc\x8e" "b", true, "a.b"},
      {"ab\xff" "cd", false, "ab"},
      {"ab\xe2\x82", false, "ab"},
      {std::string("ab\0cd", 5), false, "ab"},
      {"it\xe2\x80\x99s", false, "it's"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeToken(c.bytes.data(), c.bytes.size(), c.skip_blank_and_dot), c.text)
        << c.bytes;
  }
  QueryTokenizer tokenizer;
  // Plain lower-casing keeps the full stop.
  EXPECT_EQ(tokenizer.Normalize("Ab.C", 4), "ab.c");
}

TEST(QueryTokenizerTest, ManyMarksStayLinear) {
  // A million "#" with no unit after them: one pattern, one pass.
  const std::string text(1000000, '#');
  // Each "#" is followed by another "#" or by the end, so no mark is found and no token comes out.
  EXPECT_TRUE(QueryTokenizer().Tokenize(text, true, 5).tokens.empty());
  // The marks fill offsets 0 to 199999 and the digit is at 200000, so only the last "#" introduces
  // a unit.
  const std::string units = std::string(200000, '#') + "5";
  EXPECT_EQ(Describe(QueryTokenizer().Tokenize(units, false, 0)),
            (std::vector<std::string>{"#/199999-200000", "5/200000-200001"}));
}

}  // namespace
}  // namespace zud
