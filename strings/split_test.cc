/*
 * Pins down what Split yields for three kinds of delimiter, and what SplitKeyValuePairs returns
 * and leaves in its output. Tables pair each input with its expected pieces, and a loop names the
 * failing text. The other tests check where pieces point, how long their bytes live and that long
 * results arrive whole.
 */
#include "strings/split.h"

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

using Pieces = std::vector<std::string>;

TEST(SplitTest, SkippingDelimitersYieldNoEmptyPieces) {
  struct Case {
    const char* text;
    const char* delimiters;
    Pieces pieces;
  } cases[] = {
      {"a,,b,", ",", {"a", "b"}},
      {",a", ",", {"a"}},
      {"", ",", {}},
      {",,,", ",", {}},
      {"abc", "", {"a", "b", "c"}},
      {"a b,c", " ,", {"a", "b", "c"}},
      {"a b,,c ", ", ", {"a", "b", "c"}},
      {"abc", ",", {"abc"}},
  };
  for (const Case& c : cases) {
    Pieces got = Split(c.text, ByAnyChar(c.delimiters));
    EXPECT_EQ(got, c.pieces) << "'" << c.text << "' by any of '" << c.delimiters << "'";
  }
}

TEST(SplitTest, ByStringMatchesTheWholeDelimiter) {
  struct Case {
    const char* text;
    const char* delimiter;
    Pieces pieces;
  } cases[] = {
      {"a::b", "::", {"a", "b"}},
      {"a:b", "::", {"a:b"}},
      {"::a::::b::", "::", {"a", "b"}},
      {"a:::b", "::", {"a", ":b"}},
      {"a,b", ",", {"a", "b"}},
      {"ab", "", {"a", "b"}},
      {"", "", {}},
      {"", "::", {}},
  };
  for (const Case& c : cases) {
    Pieces got = Split(c.text, ByString(c.delimiter));
    EXPECT_EQ(got, c.pieces) << "'" << c.text << "' by '" << c.delimiter << "'";
  }
}

// Unlike the other two delimiters, n colons give n + 1 pieces, so even an empty text gives one
// empty piece.
TEST(SplitTest, ByCharKeepsEmptyPieces) {
  struct Case {
    const char* text;
    Pieces pieces;
  } cases[] = {
      {"a:", {"a", ""}}, {"::", {"", "", ""}}, {"", {""}}, {"a:b", {"a", "b"}}, {"ab", {"ab"}},
  };
  for (const Case& c : cases) {
    Pieces got = Split(c.text, ByChar(':'));
    EXPECT_EQ(got, c.pieces) << "'" << c.text << "'";
  }
}

TEST(SplitTest, PiecesPointIntoTheTextOrTheSplittersOwnCopy) {
  std::string text = "x y";
  std::vector<StringPiece> pieces = Split(text, ByAnyChar(" "));
  // Stops the test here on a wrong count, since pieces[1] would otherwise be read out of range.
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[1].data(), text.data() + 2);

  // A temporary text stays alive inside the splitter while it is iterated.
  std::vector<std::string> words;
  for (StringPiece p : Split(std::string(40, 'w') + " tail", ByAnyChar(" "))) {
    // Copied because the pieces must not outlive the splitter, which is gone after the loop.
    words.push_back(p.ToString());
  }
  EXPECT_EQ(words, (Pieces{std::string(40, 'w'), "tail"}));
}

TEST(SplitTest, ConversionsBatchAndAppend) {
  std::string text;
  // The text ends in a comma, which must not add a 38th piece.
  for (int i = 0; i < 37; ++i) text += std::to_string(i) + ",";
  std::vector<StringPiece> pieces = Split(text, ByAnyChar(","));
  ASSERT_EQ(pieces.size(), 37u);  // two full batches of 16 and a partial one
  EXPECT_EQ(pieces[36], "36");

  std::vector<std::string> out = {"keep"};
  Split("p,q", ByAnyChar(",")).AppendTo(&out);
  EXPECT_EQ(out, (Pieces{"keep", "p", "q"}));
}

TEST(SplitKeyValuePairsTest, PairsAndFailures) {
  using KV = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* text;
    const char* pair_delimiters;
    bool ok;
    KV pairs;
  } cases[] = {
      {"a:1, b:2", ", ", true, {{"a", "1"}, {"b", "2"}}},
      {"a:1, b", ", ", false, {{"a", "1"}, {"", ""}}},
      {"k::v:w", ", ", true, {{"k", "v:w"}}},
      {"k:", ", ", false, {{"k", ""}}},
      {"", ", ", true, {}},
      {"a:1,b:2", "", true, {{"a", "1,b:2"}}},
  };
  for (const Case& c : cases) {
    // The old entry must be gone afterwards, even when the text is empty and no pair is added.
    KV got = {{"stale", "entry"}};
    EXPECT_EQ(SplitKeyValuePairs(c.text, ":", c.pair_delimiters, &got), c.ok) << c.text;
    EXPECT_EQ(got, c.pairs) << c.text;
  }
}

}  // namespace
}  // namespace zud
