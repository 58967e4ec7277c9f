/*
 * Checks which patterns Regexp::Parse accepts, the tree it builds for them and the code and
 * fragment it reports on failure. Tree checks go through ParseDump, which turns either outcome
 * into one string, while the error table reads RegexpStatus directly. Running some patterns under
 * both kPerl and kPosix shows how the flags change the result. A non-null Regexp carries a
 * reference that the test must give back with Decref.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "regex/regexp.h"

namespace zud::quorl {
namespace {

constexpr Regexp::ParseFlags kPerl = static_cast<Regexp::ParseFlags>(Regexp::LikePerl);
// Without the Perl flags the tests expect \d and \pN to be errors, a second '-' in [a-b-c] to be
// rejected, and stacked repeats such as a** to nest.
constexpr Regexp::ParseFlags kPosix = Regexp::ClassNL;

// Parses and dumps; "error N: arg" on failure.
std::string ParseDump(const std::string& pattern, Regexp::ParseFlags flags = kPerl) {
  RegexpStatus status;
  Regexp* re = Regexp::Parse(pattern, flags, &status);
  if (re == nullptr) {
    return "error " + std::to_string(status.code()) + ": " + std::string(status.error_arg());
  }
  // The dump is a separate string, so the tree can be released before it is returned.
  std::string s = re->Dump();
  re->Decref();
  return s;
}

// One rejected pattern; arg must equal the reported fragment exactly, and is empty for a trailing
// backslash or bad UTF-8.
struct ErrorCase {
  const char* pattern;
  Regexp::ParseFlags flags;
  RegexpStatusCode code;
  const char* arg;
};

TEST(ParseTest, ErrorsNameTheirCodeAndFragment) {
  // Nested counts multiply: 10 * 10 * 11 = 1100 fails and blames the outermost {11}, while
  // (a{10}){100}, exactly 1000, is accepted in the tree table below. Some fragments stop where
  // parsing gave up, so \x{110000 has no closing brace and (?i-i- ends at the second minus.
  const ErrorCase kCases[] = {
      {"a**", kPerl, kRegexpRepeatOp, "**"},
      {"a*+", kPerl, kRegexpRepeatOp, "*+"},
      {"a{2}{3}", kPerl, kRegexpRepeatOp, "{2}{3}"},
      {"*a", kPerl, kRegexpRepeatArgument, "*"},
      {"(*)", kPerl, kRegexpRepeatArgument, "*"},
      {"a|*", kPerl, kRegexpRepeatArgument, "*"},
      {"a{1001}", kPerl, kRegexpRepeatSize, "{1001}"},
      {"a{2,1}", kPerl, kRegexpRepeatSize, "{2,1}"},
      {"((a{10}){10}){11}", kPerl, kRegexpRepeatSize, "{11}"},
      {"(a{100}){20}", kPerl, kRegexpRepeatSize, "{20}"},
      {"\\8", kPerl, kRegexpBadEscape, "\\8"},
      {"\\1", kPerl, kRegexpBadEscape, "\\1"},
      {"\\x{110000}", kPerl, kRegexpBadEscape, "\\x{110000"},
      {"\\q", kPerl, kRegexpBadEscape, "\\q"},
      {"[a-b-c]", kPosix, kRegexpBadCharRange, "-c"},
      {"[z-a]", kPerl, kRegexpBadCharRange, "z-a"},
      {"[abc", kPerl, kRegexpMissingBracket, "[abc"},
      {"[a", kPerl, kRegexpMissingBracket, "[a"},
      {"[[:foo:]]", kPerl, kRegexpBadCharRange, "[:foo:]"},
      {"\\p{Foo}", kPerl, kRegexpBadCharRange, "\\p{Foo}"},
      {"\\p{Greek", kPerl, kRegexpBadCharRange, "\\p{Greek"},
      {"(?P<>x)", kPerl, kRegexpBadNamedCapture, "(?P<>"},
      {"(?P<a-b>x)", kPerl, kRegexpBadNamedCapture, "(?P<a-b>"},
      {"(?P<name", kPerl, kRegexpBadNamedCapture, "(?P<name"},
      {"(?i", kPerl, kRegexpBadPerlOp, "(?i"},
      {"(?-)", kPerl, kRegexpBadPerlOp, "(?-)"},
      {"(?i-i-)", kPerl, kRegexpBadPerlOp, "(?i-i-"},
      {"(?x)", kPerl, kRegexpBadPerlOp, "(?x"},
      {"a(b", kPerl, kRegexpMissingParen, "a(b"},
      {"a)b", kPerl, kRegexpMissingParen, "a)b"},
      {"ab\\", kPerl, kRegexpTrailingBackslash, ""},
      {"a\xFF", kPerl, kRegexpBadUTF8, ""},
      {"\xE2\x82", kPerl, kRegexpBadUTF8, ""},
  };
  for (const ErrorCase& c : kCases) {
    RegexpStatus status;
    Regexp* re = Regexp::Parse(c.pattern, c.flags, &status);
    EXPECT_EQ(re, nullptr) << c.pattern;
    // Reached only when the expectation above has failed; EXPECT_EQ lets the loop go on, so the
    // unexpected tree must still be released.
    if (re != nullptr) re->Decref();
    EXPECT_EQ(status.code(), c.code) << c.pattern;
    EXPECT_EQ(status.error_arg(), c.arg) << c.pattern;
  }
}

TEST(ParseTest, StatusTextJoinsCodeTextAndArgument) {
  RegexpStatus status;
  EXPECT_EQ(Regexp::Parse("a(b", kPerl, &status), nullptr);
  EXPECT_EQ(status.Text(), "missing ): a(b");
  // Code 14 gets the generic text, so CodeText has an answer even for a number with no text of its
  // own.
  EXPECT_EQ(RegexpStatus::CodeText(static_cast<RegexpStatusCode>(14)), "unexpected error");
  EXPECT_EQ(RegexpStatus::CodeText(kRegexpTrailingBackslash), "trailing \\");
}

TEST(ParseTest, TreesOfAcceptedPatterns) {
  // A null dump asks only that the pattern parses, for trees too long to spell out.
  struct Case {
    const char* pattern;
    Regexp::ParseFlags flags;
    const char* dump;
  };
  // Dumps run pieces together: \08 is a NUL followed by the digit 8, printed as \x0 and 8, and
  // \101 is octal for 65, the letter A. Folding k yields a class because U+212A also folds to it,
  // whereas a has just two forms and stays a folded literal.
  const Case kCases[] = {
      // Oddities that parse.
      {"x{01}", kPerl, "str{x\\x7B01\\x7D}"},
      {"a{,2}", kPerl, "str{a\\x7B,2\\x7D}"},
      {"\\08", kPerl, "str{\\x08}"},
      {"\\0", kPerl, "lit{\\x0}"},
      {"\\101", kPerl, "lit{A}"},
      {"\\x{10FFFF}", kPerl, "lit{\\x10FFFF}"},
      {"[a-b-c]", kPerl, "cc{- a-c}"},
      {"[a-]", kPerl, "cc{- a}"},
      {"[]a]", kPerl, "cc{] a}"},
      {"a**", kPosix, "star{star{lit{a}}}"},
      {"a{2,}", kPerl, "rep{2,-1 lit{a}}"},
      {"(a{10}){100}", kPerl, "rep{100,100 cap{rep{10,10 lit{a}}}}"},
      // Folding.
      {"(?i)k", kPerl, "cc{K k \\x212A}"},
      {"(?i)a", kPerl, "litfold{a}"},
      {"[Aa]", kPerl, "litfold{a}"},
      {"(?i)ab", kPerl, "strfold{ab}"},
      // Groups and flags.
      {"(?P<id1>x)", kPerl, "cap{id1:lit{x}}"},
      {"(?:a)", kPerl, "lit{a}"},
      {"(?s).", kPerl, "dot"},
      {".", kPerl, "cc{\\x0-\\x9 \\xB-\\x10FFFF}"},
      {"^$", kPerl, "cat{boteot}"},
      {"(?m)^$", kPerl, "cat{boleol}"},
      {"\\A\\z\\C\\b\\B", kPerl, "cat{boteotbytewbnwb}"},
      {"\\Qa.b\\E+", kPerl, "cat{str{a.}plus{lit{b}}}"},
      {"\\d\\pN", kPerl, nullptr},
      {"a*?", kPerl, "nstar{lit{a}}"},
      {"(?U)a*", kPerl, "nstar{lit{a}}"},
      {"(?U)a*?", kPerl, "star{lit{a}}"},
      // Alternations are factored as they are built.
      {"abc|abd", kPerl, "cat{str{ab}cc{c-d}}"},
      {"abc|abd|aef", kPerl, "cat{lit{a}alt{cat{lit{b}cc{c-d}}str{ef}}}"},
      {"a|b|c", kPerl, "cc{a-c}"},
      {"(?s)a|.", kPerl, "dot"},
      {"a|.", kPerl, "cc{\\x0-\\x9 \\xB-\\x10FFFF}"},
      {"a||b", kPerl, "alt{lit{a}emplit{b}}"},
      {"|", kPerl, "emp"},
      {"", kPerl, "emp"},
      {"\\bx|\\by", kPerl, "cat{wbcc{x-y}}"},
  };
  for (const Case& c : kCases) {
    std::string got = ParseDump(c.pattern, c.flags);
    if (c.dump == nullptr) {
      EXPECT_EQ(got.find("error"), std::string::npos) << c.pattern << " " << got;
    } else {
      EXPECT_EQ(got, c.dump) << c.pattern;
    }
  }
}

TEST(ParseTest, UnicodeGroupsAndNegations) {
  const char* kAccepted[] = {"\\pL", "\\p{^Greek}", "\\P{Greek}", "\\PL", "[\\p{Han}x]",
                             "\\p{Any}", "(?i)\\P{Lu}", "[[:^alpha:]]", "\\W\\S\\D"};
  for (const char* p : kAccepted) {
    EXPECT_EQ(ParseDump(p).find("error"), std::string::npos) << p;
  }
  // The 2 is the numeric status.code(), so renumbering the enum would break these strings.
  EXPECT_EQ(ParseDump("\\pN", kPosix), "error 2: \\p");
  EXPECT_EQ(ParseDump("\\d", kPosix), "error 2: \\d");
  // \s leaves out vertical tab; [[:space:]] keeps it; negated classes drop \n without ClassNL.
  EXPECT_EQ(ParseDump("\\s"), "cc{\\x9-\\xA \\xC-\\xD \\x20}");
  EXPECT_EQ(ParseDump("[[:space:]]"), "cc{\\x9-\\xD \\x20}");
  // The class has two gaps: \xA, dropped for lack of ClassNL, and a itself, since ` is 0x60 and b
  // is 0x62.
  EXPECT_EQ(ParseDump("[^a]", Regexp::NoParseFlags), "cc{\\x0-\\x9 \\xB-` b-\\x10FFFF}");
  EXPECT_EQ(ParseDump("[^a]", kPosix), "cc{\\x0-` b-\\x10FFFF}");
}

TEST(ParseTest, LiteralAndLatin1Modes) {
  EXPECT_EQ(ParseDump("a.*(", Regexp::Literal), "str{a.*(}");
  EXPECT_EQ(ParseDump(".", static_cast<Regexp::ParseFlags>(kPerl | Regexp::Latin1)),
            "cc{\\x0-\\x9 \\xB-\\xFF}");
  // 0x100 is one above 0xFF, the highest rune in Latin-1 mode, so the escape fails here though it
  // is valid as Unicode.
  EXPECT_EQ(ParseDump("\\x{100}", static_cast<Regexp::ParseFlags>(kPerl | Regexp::Latin1)),
            "error 2: \\x{100");
  EXPECT_EQ(ParseDump("a\nb", static_cast<Regexp::ParseFlags>(kPerl | Regexp::NeverNL)),
            "cat{lit{a}nolit{b}}");
  // With no capture nodes between them, a and b join into a single string.
  EXPECT_EQ(ParseDump("(a)(b)", static_cast<Regexp::ParseFlags>(kPerl | Regexp::NeverCapture)),
            "str{ab}");
}

// Builds inputs 100,000 levels deep, so that one stack frame per level in parsing, simplifying or
// freeing would risk overflowing the stack.
TEST(ParseTest, DeepNestingNeedsNoRecursion) {
  const int kDepth = 100000;
  std::string deep = std::string(kDepth, '(') + "a" + std::string(kDepth, ')');
  RegexpStatus status;
  Regexp* re = Regexp::Parse(deep, kPerl, &status);
  ASSERT_NE(re, nullptr);
  EXPECT_EQ(re->NumCaptures(), kDepth);
  Regexp* sre = re->Simplify();
  ASSERT_NE(sre, nullptr);
  // Simplify returns a reference of its own, so both trees are released.
  sre->Decref();
  re->Decref();

  // The failing path has to discard 100,000 open groups as well.
  std::string unclosed = std::string(kDepth, '(') + "a";
  EXPECT_EQ(Regexp::Parse(unclosed, kPerl, &status), nullptr);
  EXPECT_EQ(status.code(), kRegexpMissingParen);

  // kPosix is needed because kPerl rejects **; each star wraps the one before, giving a deep tree
  // with no groups.
  std::string stars = "a" + std::string(kDepth, '*');
  re = Regexp::Parse(stars, kPosix, &status);
  ASSERT_NE(re, nullptr);
  re->Decref();
}

}  // namespace
}  // namespace zud::quorl
