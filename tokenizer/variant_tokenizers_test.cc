/*
 * Table-driven tests of the HTML, query and address tokenizers. Each case runs one tokenizer to
 * its end through DescribeTokens and compares the whole list, so a missing, extra or reordered
 * token fails. Expected strings read "text/type", with "/A" for an acronym and, where groups are
 * requested, "@group".
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/android/android_log.h"
#include "tokenizer/html_tokenizer.h"
#include "tokenizer/query_syntax_tokenizer.h"
#include "tokenizer/rfc822_tokenizer.h"
#include "tokenizer/tokenizer_test_util_internal.h"

namespace zud {
namespace {

using Tokens = std::vector<std::string>;

// With skip_tags set, character references disappear along with tags: "&amp;" is missing from the
// second case. An unclosed tag runs to the end of the text, and a bare "&" only separates words.
TEST(HtmlTokenizerTest, TagsAndReferences) {
  struct Case {
    const char* text;
    bool skip_tags;
    Tokens tokens;
  } cases[] = {
      {"a <b>c</b> &amp; d", false, {"a/0", "<b>/2", "c/0", "</b>/2", "&amp;/3", "d/0"}},
      {"a <b>c</b> &amp; d", true, {"a/0", "c/0", "d/0"}},
      {"x &#38; y", false, {"x/0", "&#38;/4", "y/0"}},
      {"AT&T", false, {"AT/0", "T/0"}},
      {"don't", false, {"don/0", "t/0"}},
      {"<unclosed", false, {"<unclosed/2"}},
      {"<unclosed", true, {}},
      {"U.S.A. <i>", false, {"U.S.A./0/A", "<i>/2"}},
  };
  for (const Case& c : cases) {
    // The tokenizer keeps pointers into this string, so it must stay alive until the tokens are
    // described.
    std::string text = c.text;
    HtmlTokenizer tokenizer(text.data(), text.data() + text.size(), c.skip_tags);
    EXPECT_EQ(DescribeTokens(&tokenizer), c.tokens) << c.text << " skip " << c.skip_tags;
  }
}

// A property shares its group with the terms of its value: "site", "example" and "com" are all in
// group 0, and "x" starts group 1. "OR" is an operator only as a whole upper-case word, so "or"
// and "ORE" stay plain.
TEST(QuerySyntaxTokenizerTest, OperatorsAndGroups) {
  struct Case {
    const char* text;
    Tokens tokens;
  } cases[] = {
      {"-a OR (b tag:c)",
       {"-/12@0", "a/0@0", "OR/15@1", "(/16@3", "b/0@3", "tag/13@4", "c/0@4", ")/17@5"}},
      {"site:example.com x", {"site/14@0", "example/0@0", "com/0@0", "x/0@1"}},
      {"tag:a.b-c d", {"tag/13@0", "a.b-c/0@0", "d/0@1"}},
      {"a: b", {"a/0@0", "b/0@1"}},
      {"or ORE", {"or/0@0", "ORE/0@1"}},
      {"mail me@example.com now", {"mail/0@0", "me@example.com/0@1", "now/0@2"}},
      {"c#;x/y don't", {"c#;x/y/0@0", "don't/0@1"}},
      {"\xe6\x9d\xb1\xe4\xba\xac x", {"\xe6\x9d\xb1/1@0", "\xe4\xba\xac/1@0", "x/0@1"}},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    QuerySyntaxTokenizer tokenizer(text.data(), text.data() + text.size());
    EXPECT_EQ(DescribeTokens(&tokenizer, true), c.tokens) << c.text;
  }
}

// Tokens overlap here: the local part, the text between the angle brackets and their single words
// come before the token for the whole address. The group is the address's index, so "Bob" after
// the comma gets 1.
TEST(Rfc822TokenizerTest, AddressParts) {
  struct Case {
    const char* text;
    Tokens tokens;
  } cases[] = {
      {"John Smith <john.smith@example.com>, Bob",
       {"John/5@0", "Smith/5@0", "john.smith/7@0", "john.smith@example.com/8@0", "john/9@0",
        "smith/9@0", "example/10@0", "com/10@0", "John Smith <john.smith@example.com>/11@0",
        "Bob/11@1"}},
      {"<a b>", {"a b/8@0", "a/10@0", "b/10@0", "<a b>/11@0"}},
      {"\"Doe, Jane\" (work) <jd@x.org>",
       {"Doe/5@0", "Jane/5@0", "work/6@0", "jd/7@0", "jd@x.org/8@0", "jd/9@0", "x/10@0",
        "org/10@0", "\"Doe, Jane\" (work) <jd@x.org>/11@0"}},
      {"solo", {"solo/11@0"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    Rfc822Tokenizer tokenizer(text.data(), text.data() + text.size());
    EXPECT_EQ(DescribeTokens(&tokenizer, true), c.tokens) << c.text;
  }
}

TEST(Rfc822TokenizerTest, UnterminatedQuoteEndsTheStream) {
  const std::string text = "a \"open quote";
  // Emptied first so that the count below covers only this tokenizer's records.
  platform::ClearAndroidLog();
  Rfc822Tokenizer tokenizer(text.data(), text.data() + text.size());
  // The parentheses keep the commas inside the braces from splitting the macro's arguments. No
  // whole-address token (type 11) is expected after the open quote.
  EXPECT_EQ(DescribeTokens(&tokenizer, true), (Tokens{"a/5@0", "open/5@0", "quote/5@0"}));
  auto records = platform::AndroidLogRecords();
  ASSERT_EQ(records.size(), 1u);
  // Priority 6 is Android's error level.
  EXPECT_EQ(records[0].priority, 6);
  EXPECT_EQ(records[0].text, "Unexpected state encountered in RFC822");
}

}  // namespace
}  // namespace zud
