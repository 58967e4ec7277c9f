/*
 * Pins the size and edges of the rule table, the order and effect of replacements, and
 * lower-casing with invalid bytes. Replacements lists what FindRuneRules offers for a text, and
 * FirstRebuild applies the spans as found, with chosen still 0. A change to the table's rows may
 * have to be carried into the counts and cases here.
 */
#include "tokenizer/string_util.h"

#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

std::vector<std::vector<std::string>> Replacements(const std::string& text) {
  std::vector<RuneSpan> spans;
  FindRuneRules(text, &spans);
  std::vector<std::vector<std::string>> out;
  for (const RuneSpan& s : spans) {
    std::vector<std::string> r;
    for (uint64_t i = 0; i < s.count; ++i) r.emplace_back(s.replacements[i]);
    out.push_back(r);
  }
  return out;
}

std::string FirstRebuild(const std::string& text) {
  std::vector<RuneSpan> spans;
  FindRuneRules(text, &spans);
  // The marker tells a text without rules, where out stays as it is, from one whose runes are
  // dropped and which rebuilds to an empty string.
  std::string out = "untouched";
  ApplySpanReplacements(spans, text, &out);
  return out;
}

TEST(RuneRulesTest, TableShape) {
  const auto& rules = string_util_internal::RuneRules();
  EXPECT_EQ(rules.size(), 1003u);
  std::map<int32_t, int> per_rune;
  for (const auto& r : rules) ++per_rune[r.code_point];
  EXPECT_EQ(per_rune.size(), 974u);
  int counts[4] = {0, 0, 0, 0};
  for (const auto& [cp, n] : per_rune) ++counts[n];
  // The numbers agree with each other: 947 + 2 * 25 + 3 * 2 = 1003 rules over 947 + 25 + 2 = 974
  // code points.
  EXPECT_EQ(counts[1], 947);
  EXPECT_EQ(counts[2], 25);
  EXPECT_EQ(counts[3], 2);
  EXPECT_EQ(per_rune.begin()->first, 0x00A8);
  EXPECT_EQ(per_rune.rbegin()->first, 0x20AB);
}

TEST(RuneRulesTest, SpansAndTheirReplacementOrder) {
  using R = std::vector<std::vector<std::string>>;
  // Literals are split before "e" and "b" because those are hex digits and would be read as part
  // of the escape.
  struct Case {
    const char* text;
    R replacements;
    const char* rebuilt;
  } cases[] = {
      {"stra\xc3\x9f" "e", {{"ss"}}, "strasse"},
      {"\xc3\xa4\xc3\xb6", {{"a", "ae"}, {"o", "oe"}}, "ao"},
      {"e\xcc\x81", {{""}}, "e"},                       // combining acute: dropped
      {"\xd0\xb6", {{"j", "z", "zh"}}, "j"},            // ж
      {"\xd1\x8a", {{"", "a"}}, ""},                    // ъ
      {"\xd1\x85", {{"h", "x", "kh"}}, "h"},            // х
      {"\xe1\xb9\xa0", {{"F", "S"}}, "F"},              // U+1E60
      {"\xe2\x82\xab", {{"d"}}, "d"},                   // U+20AB, the last rule
      {"\xc2\xa8x", {{""}}, "x"},                       // U+00A8, the first rule
      {"plain ascii", {}, "untouched"},
      {"\xe6\x9d\xb1", {}, "untouched"},                // no rule
      {"a\xff" "b", {}, "untouched"},                   // invalid byte: no rule
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Replacements(c.text), c.replacements) << c.text;
    // With the replacements {"", "a"} the empty one is shorter and comes first, so the rebuilt
    // text loses the letter.
    EXPECT_EQ(FirstRebuild(c.text), c.rebuilt) << c.text;
  }
}

TEST(RuneRulesTest, ChosenIndicesPickEachCombination) {
  const std::string text = "x\xc3\xa4y\xc3\xb6z";
  std::vector<RuneSpan> spans;
  FindRuneRules(text, &spans);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].start, 1u);
  EXPECT_EQ(spans[0].length, 2u);
  spans[0].chosen = 1;
  std::string out;
  ASSERT_TRUE(ApplySpanReplacements(spans, text, &out));
  EXPECT_EQ(out, "xaeyoz");
  // Spans that do not fit the text leave the output untouched.
  spans[1].chosen = 2;
  out = "kept";
  EXPECT_FALSE(ApplySpanReplacements(spans, text, &out));
  EXPECT_EQ(out, "kept");
  // Back to a valid index, so that the next failure comes from the text: a span of two bytes
  // cannot fit into "x".
  spans[1].chosen = 0;
  EXPECT_FALSE(ApplySpanReplacements(spans, "x", &out));
}

TEST(AppendLowercaseUtf8Test, LowersAndReplacesInvalidBytesWhole) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"ABC xyz", "abc xyz"},
      {"\xc3\x84\xc3\x96", "\xc3\xa4\xc3\xb6"},
      {"\xc4\xb0", "i"},  // U+0130
      {"\xd0\x9c", "\xd0\xbc"},
      {"a\xff" "b", "a\xef\xbf\xbd" "b"},
      {"\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    // The leading ">" shows that the function appends and leaves earlier content alone.
    std::string out = ">";
    AppendLowercaseUtf8(c.in.data(), c.in.size(), &out);
    EXPECT_EQ(out, ">" + c.out) << c.in;
  }
}

}  // namespace
}  // namespace zud
