/*
 * Checks the pattern object through its public calls: matching and consuming, typed captures,
 * error reports, replacement, options and lazy construction. Most tests walk a table of cases with
 * the expected outcome in each row. Two tests go further and force each engine in kEngines in turn
 * on the same object: one compares with answers written by hand, the other compares the engines
 * with each other on generated patterns. Captures are views into the matched text, so those two
 * tell an unset group from an empty one by a null data pointer.
 */
#include "regex/quorl.h"

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

using Engine = Quorl::Engine;
// kAuto has to stay first: the corpus test takes its answer as the reference for the engines after
// it.
constexpr Engine kEngines[] = {Engine::kAuto, Engine::kNFA, Engine::kOnePass, Engine::kBitState};

TEST(QuorlTest, FullPartialAndConsume) {
  Quorl re("a.c");
  EXPECT_TRUE(Quorl::FullMatch("abc", re));
  EXPECT_FALSE(Quorl::FullMatch("abcd", re));
  EXPECT_TRUE(Quorl::PartialMatch("xxabcxx", Quorl("abc")));

  Quorl one("(a+)b");
  std::string s1, s2;
  EXPECT_TRUE(Quorl::FullMatch("aab", one, &s1));
  EXPECT_EQ(s1, "aa");
  EXPECT_FALSE(Quorl::FullMatch("aab", one, &s1, &s2));  // more destinations than groups

  Quorl digits("([0-9]+)");
  StringPiece input("12abc");
  int n = 0;
  EXPECT_TRUE(Quorl::Consume(&input, digits, &n));
  EXPECT_EQ(n, 12);
  EXPECT_EQ(input, StringPiece("abc"));
  StringPiece bad("x12");
  // Consume matches only at the front of the input, so the 'x' blocks it, and a failed call must
  // leave the input where it was.
  EXPECT_FALSE(Quorl::Consume(&bad, digits, &n));
  EXPECT_EQ(bad, StringPiece("x12"));

  StringPiece list("a=1, b=22, c=333");
  Quorl pair("(\\w)=(\\d+)");
  std::string key;
  int value;
  std::vector<std::string> seen;
  // Each call skips ahead to the next pair, so the ", " between pairs needs no handling, and moves
  // list past the match. The loop ends once nothing after "c=333" matches.
  while (Quorl::FindAndConsume(&list, pair, &key, &value)) {
    seen.push_back(key + std::to_string(value));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b22", "c333"}));

  int hex = 0;
  // The wrapper selects radix 16 for this destination: 15 * 16 + 15 = 255.
  EXPECT_TRUE(Quorl::FullMatch("ff", Quorl("(\\w+)"), Quorl::Hex(&hex)));
  EXPECT_EQ(hex, 255);
}

TEST(QuorlTest, TypedParsers) {
  struct Case {
    const char* text;
    int kind;  // 0 int, 1 hex, 2 double, 3 long
    bool ok;
    double value;
  };
  // The rows sit on both sides of each limit: 2147483647 passes and 2147483648 fails. The long
  // zero-padded 12 is shortened to "0012" and fits the buffer, while 33 digits without zeros to
  // drop do not fit its 32 places.
  const Case kCases[] = {
      {"12", 0, true, 12},
      {" 12", 0, false, 0},
      {"12 ", 0, false, 0},
      {"", 0, false, 0},
      {"2147483647", 0, true, 2147483647},
      {"2147483648", 0, false, 0},
      {"-2147483648", 0, true, -2147483648.0},
      {"-2147483649", 0, false, 0},
      {"00000000000000000000000000000000000000012", 0, true, 12},
      {"123456789012345678901234567890123", 1, false, 0},  // 33 characters
      {"0000x1", 0, false, 0},
      {"ff", 1, true, 255},
      {"-ff", 1, true, -255},
      {"fg", 1, false, 0},
      {" 1.5", 2, true, 1.5},
      {"1e3", 2, true, 1000},
      {"   ", 2, false, 0},  // blanks alone are no number
      {"1.5x", 2, false, 0},
      {"1e999", 2, false, 0},
      {"9223372036854775807", 3, true, 9223372036854775807.0},
      {"9223372036854775808", 3, false, 0},
  };
  for (const Case& c : kCases) {
    size_t n = strlen(c.text);
    bool ok;
    double got = 0;
    if (c.kind == 0) {
      int v = 0;
      ok = Quorl::Arg::parse_int(c.text, n, &v);
      got = v;
    } else if (c.kind == 1) {
      int v = 0;
      ok = Quorl::Arg::parse_int_hex(c.text, n, &v);
      got = v;
    } else if (c.kind == 2) {
      double v = 0;
      ok = Quorl::Arg::parse_double(c.text, n, &v);
      got = v;
    } else {
      long v = 0;
      ok = Quorl::Arg::parse_long(c.text, n, &v);
      // As a double the largest 64-bit long rounds to 2^63, and so does the literal in the table,
      // so the two still compare equal.
      got = static_cast<double>(v);
    }
    EXPECT_EQ(ok, c.ok) << c.text;
    // Rows that fail carry 0 as a filler, so the value is compared only after a success.
    if (ok && c.ok) {
      EXPECT_EQ(got, c.value) << c.text;
    }
  }
  // A null destination only checks.
  EXPECT_TRUE(Quorl::Arg::parse_int("7", 1, nullptr));
}

TEST(QuorlTest, Errors) {
  struct Case {
    const char* pattern;
    Quorl::ErrorCode code;
    const char* text;
    const char* arg;
  };
  // The message is a fixed text followed by the offending piece, which is also what error_arg
  // gives alone. For a missing parenthesis that piece is the whole pattern; for a trailing
  // backslash it is empty.
  const Case kCases[] = {
      {"a(b", Quorl::ErrorMissingParen, "missing ): a(b", "a(b"},
      {"a**", Quorl::ErrorRepeatOp, "bad repetition operator: **", "**"},
      {"x\\", Quorl::ErrorTrailingBackslash, "trailing \\", ""},
      {"[z-a]", Quorl::ErrorBadCharRange, "invalid character class range: z-a", "z-a"},
  };
  for (const Case& c : kCases) {
    Quorl re(c.pattern);
    EXPECT_FALSE(re.ok());
    EXPECT_EQ(re.error_code(), c.code) << c.pattern;
    EXPECT_EQ(re.error(), c.text);
    EXPECT_EQ(re.error_arg(), c.arg);
    // With -1 here, the usual 1 + NumberOfCapturingGroups() comes to 0 slots for a bad pattern.
    EXPECT_EQ(re.NumberOfCapturingGroups(), -1);
    // A pattern that failed to build must match nothing, even text equal to its own source, and
    // must replace nothing.
    EXPECT_FALSE(Quorl::PartialMatch("a(b", re));
    std::string s = "a(b";
    EXPECT_EQ(Quorl::GlobalReplace(&s, re, "x"), 0);
    EXPECT_FALSE(Quorl::Replace(&s, re, "x"));
  }
  Quorl::Options small;
  // The syntax is fine, but ten copies of the Unicode letter class do not fit this limit, so the
  // error comes from compiling and not from parsing.
  small.set_max_mem(2000);
  Quorl big("\\pL{10}", small);
  EXPECT_EQ(big.error_code(), Quorl::ErrorPatternTooLarge);
  EXPECT_EQ(big.error(), "pattern too large - compile failed");
  Quorl fine("(abc)", Quorl::Options());
  EXPECT_TRUE(fine.ok());
  EXPECT_EQ(fine.error(), "");
}

TEST(QuorlTest, ReplaceAndRewrite) {
  struct Case {
    const char* pattern;
    const char* rewrite;
    const char* text;
    bool global;
    int count;
    const char* result;
  };
  // In the first row the empty match at 0 gives "-", 'b' is copied, "aaa" gives "-", the empty
  // match at 4 touches the one just replaced so 'c' is copied, and the empty match at 5 gives the
  // last "-": three replacements.
  const Case kCases[] = {
      {"a*", "-", "baaac", true, 3, "-b-c-"},
      {"b", "[\\0]", "abcb", true, 2, "a[b]c[b]"},
      {"(\\w+) (\\w+)", "\\2 \\1", "hello world", false, 1, "world hello"},
      {"(a)", "\\2", "xay", false, 1, "xy"},  // group 2 expands to nothing
      {"(a)", "\\q", "xay", false, 0, "xay"},
      {"(a)", "\\q", "aa", true, 0, "aa"},  // a bad rewrite replaces nothing
      {"(a)", "x\\", "aa", true, 0, "aa"},
      {"q", "x", "aa", true, 0, "aa"},
      {"", "-", "\xC3\xA9t\xC3\xA9", true, 4, "-\xC3\xA9-t-\xC3\xA9-"},  // whole characters
      {"(b)(c)", "\\1\\\\1\\2", "abcd", false, 1, "ab\\1cd"},
  };
  for (const Case& c : kCases) {
    Quorl re(c.pattern);
    std::string s = c.text;
    // Replace reports only success, so it is turned into 1 or 0 to share the count column with
    // GlobalReplace.
    int count = c.global ? Quorl::GlobalReplace(&s, re, c.rewrite)
                         : (Quorl::Replace(&s, re, c.rewrite) ? 1 : 0);
    EXPECT_EQ(count, c.count) << c.pattern << " " << c.rewrite;
    EXPECT_EQ(s, c.result) << c.pattern << " " << c.rewrite;
  }
  // Under Latin-1 an empty match advances by one byte.
  Quorl latin1("", Quorl::Options(Quorl::Options::Latin1));
  std::string s = "\xC3\xA9";
  // Two bytes have three empty positions, 0, 1 and 2; as one UTF-8 character they would have two.
  EXPECT_EQ(Quorl::GlobalReplace(&s, latin1, "-"), 3);
  EXPECT_EQ(s, "-\xC3-\xA9-");

  // The escaped backslash uses up its second byte, so the 1 after it is plain text and the highest
  // reference is \2.
  EXPECT_EQ(Quorl::MaxSubmatch("\\1\\\\1\\2"), 2);
  EXPECT_EQ(Quorl::MaxSubmatch("no refs \\\\"), 0);
  EXPECT_EQ(Quorl::MaxSubmatch("\\9"), 9);
  std::string out;
  StringPiece vec[2] = {"ab", "a"};
  // Two entries cover \0 and \1 only, so \2 fails, after \1 has already been written to out.
  EXPECT_FALSE(Quorl("x").Rewrite(&out, "\\1\\2", vec, 2));
  EXPECT_EQ(out, "a");
}

TEST(QuorlTest, PrefixesAndPositions) {
  Quorl re("\\Aabc[0-9]");
  StringPiece m[1];
  EXPECT_TRUE(re.Match("abc1", 0, 4, Quorl::kUnanchored, m, 1));
  EXPECT_EQ(m[0], StringPiece("abc1"));
  // \A means the start of the whole text, not the start offset, so a search from 1 cannot satisfy
  // it.
  EXPECT_FALSE(re.Match("xabc1", 1, 5, Quorl::kUnanchored, m, 1));
  Quorl fold("(?i)\\Aab[0-9]");
  EXPECT_TRUE(fold.Match("AB1", 0, 3, Quorl::kUnanchored, m, 1));
  EXPECT_EQ(m[0], StringPiece("AB1"));

  Quorl word("\\bb");
  EXPECT_FALSE(word.Match("ab", 1, 2, Quorl::kUnanchored, m, 1));  // context sees the 'a'
  EXPECT_TRUE(word.Match("-b", 1, 2, Quorl::kUnanchored, m, 1));
  struct Bad {
    int64_t start, end;
  };
  // A negative start, a start past the end and an end past the two bytes of text must each give no
  // match.
  for (Bad b : {Bad{-1, 2}, Bad{2, 1}, Bad{0, 3}}) {
    EXPECT_FALSE(word.Match("-b", b.start, b.end, Quorl::kUnanchored, m, 1));
  }
  // There are more slots than the pattern has groups: slot 1 is the branch not taken and slot 3
  // has no group at all, and both must come back with null data.
  StringPiece groups[4];
  EXPECT_TRUE(Quorl("(a)|(b)").Match("b", 0, 1, Quorl::kUnanchored, groups, 4));
  EXPECT_EQ(groups[1].data(), nullptr);
  EXPECT_EQ(groups[2], StringPiece("b"));
  EXPECT_EQ(groups[3].data(), nullptr);
}

TEST(QuorlTest, EveryMatcherOnTheEdgeCases) {
  struct Case {
    const char* pattern;
    bool longest;
    const char* text;
    Quorl::Anchor anchor;
    const char* groups;  // "whole|g1|g2", "-" for no match, "~" for an unset group
  };
  // The first two rows show what longest match changes: on "abcc" the first branch 'b' wins and
  // the match is "abc", while the longest rule takes 'bc' to reach "abcc". The (?i)(K) row matches
  // the three-byte Kelvin sign, which folds to the letter k.
  const Case kCases[] = {
      {"a(b|bc)c", false, "abcc", Quorl::kUnanchored, "abc|b"},
      {"a(b|bc)c", true, "abcc", Quorl::kUnanchored, "abcc|bc"},
      {"(a|ab)(c|bcd)", true, "abcd", Quorl::kUnanchored, "abcd|a|bcd"},
      {"(a|ab)(c|bcd)", false, "abcd", Quorl::kUnanchored, "abcd|a|bcd"},
      {"(a+)(b*)", false, "aab", Quorl::kAnchorBoth, "aab|aa|b"},
      {"a(b*)c", false, "xabbc", Quorl::kUnanchored, "abbc|bb"},
      {"a+$", false, "aab", Quorl::kUnanchored, "-"},
      {"", false, "", Quorl::kUnanchored, ""},
      {"x*", false, "aaa", Quorl::kUnanchored, ""},
      {"(x)*y", false, "xxy", Quorl::kAnchorStart, "xxy|x"},
      {"(a)|(b)", false, "b", Quorl::kAnchorBoth, "b|~|b"},
      {"x*y", false, "xxxxz", Quorl::kUnanchored, "-"},
      {"(?i)(K)", false, "\xE2\x84\xAA", Quorl::kUnanchored, "\xE2\x84\xAA|\xE2\x84\xAA"},
      {"(\\w+)@(\\w+)", false, "mail me@host now", Quorl::kUnanchored, "me@host|me|host"},
      {"(a*)+", false, "b", Quorl::kUnanchored, "|"},
      // The inner loop returns to the outer one at the same position: that thread dies, so the
      // group is not set.
      {"(a*)*", false, "b", Quorl::kUnanchored, "|~"},
      {"(a|b)*?c", false, "abc", Quorl::kUnanchored, "abc|b"},
  };
  for (const Case& c : kCases) {
    Quorl::Options options;
    options.set_longest_match(c.longest);
    Quorl re(c.pattern, options);
    ASSERT_TRUE(re.ok()) << c.pattern;
    // Every engine setting must give the same answer, so kOnePass is also set for patterns such as
    // a(b|bc)c, where one character does not decide the branch.
    for (Engine e : kEngines) {
      re.set_engine_for_testing(e);
      // Room for the whole match and two groups, the most a pattern in the table has; a row with
      // three groups needs a larger array.
      StringPiece sub[3];
      int n = 1 + re.NumberOfCapturingGroups();
      std::string got;
      if (!re.Match(c.text, 0, strlen(c.text), c.anchor, sub, n)) {
        got = "-";
      } else {
        for (int i = 0; i < n; i++) {
          if (i > 0) got += "|";
          got += sub[i].data() == nullptr ? "~" : sub[i].ToString();
        }
      }
      EXPECT_EQ(got, c.groups) << c.pattern << " on " << c.text << " engine "
                               << static_cast<int>(e);
    }
  }
  // One-pass means the next character alone decides how to go on: after 'a', a 'b' stays in the
  // loop and a 'c' leaves it.
  EXPECT_TRUE(Quorl("a(b*)c").is_one_pass());
  EXPECT_TRUE(Quorl("(ab|ac)").is_one_pass());
  // 'a*a' coalesces into 'a+', which is one-pass; a group keeps the two loops apart.
  EXPECT_TRUE(Quorl("a*a").is_one_pass());
  // Here an 'a' could belong to the group or to the final 'a', so one character of lookahead is
  // not enough.
  EXPECT_FALSE(Quorl("(a*)a").is_one_pass());
  EXPECT_FALSE(Quorl("(a+)(a+)").is_one_pass());
}

// Patterns over a small alphabet; the matchers must agree on positions and groups.
std::string RandomPattern(std::mt19937* rng, int depth) {
  // Each atom is a valid pattern by itself and the cases below combine them only in valid ways,
  // which the ASSERT on re.ok() in the corpus test relies on.
  static const char* const kAtoms[] = {"a", "b", "[ab]", ".", "\\b", "^", "$", "(?i)A", "ab"};
  // Beyond depth 3 only atoms are produced, which ends the recursion; above that, three of the
  // nine values give an atom.
  int k = depth > 3 ? 0 : static_cast<int>((*rng)() % 9);
  switch (k) {
    case 0:
    case 1:
    case 2:
      return kAtoms[(*rng)() % (sizeof(kAtoms) / sizeof(kAtoms[0]))];
    case 3:
      return RandomPattern(rng, depth + 1) + RandomPattern(rng, depth + 1);
    case 4:
      return "(" + RandomPattern(rng, depth + 1) + "|" + RandomPattern(rng, depth + 1) + ")";
    case 5:
      return "(" + RandomPattern(rng, depth + 1) + ")*";
    case 6:
      // This loop is lazy and has no capture, so it varies the priorities without using up a
      // group.
      return "(?:" + RandomPattern(rng, depth + 1) + ")+?";
    case 7:
      return "(" + RandomPattern(rng, depth + 1) + ")?";
    default:
      return "(" + RandomPattern(rng, depth + 1) + "){1,3}";
  }
}

TEST(QuorlTest, MatchersAgreeOnGeneratedCorpus) {
  // The fixed seed repeats the same number sequence on every run, so a mismatch can be reproduced.
  std::mt19937 rng(11);
  int matches = 0;
  for (int round = 0; round < 600; round++) {
    std::string pattern = RandomPattern(&rng, 0);
    for (bool longest : {false, true}) {
      Quorl::Options options;
      options.set_longest_match(longest);
      Quorl re(pattern, options);
      ASSERT_TRUE(re.ok()) << pattern;
      int n = 1 + re.NumberOfCapturingGroups();
      // sub below holds 8 entries, the whole match and 7 groups, so patterns with more are left
      // out.
      if (n > 8) continue;
      for (int t = 0; t < 6; t++) {
        std::string text;
        int len = static_cast<int>(rng() % 7);
        // Lengths run from 0 to 6, so empty text is covered, and the blank and the hyphen create
        // word boundaries for \b.
        for (int i = 0; i < len; i++) text.push_back("ab -"[rng() % 4]);
        for (Quorl::Anchor anchor :
             {Quorl::kUnanchored, Quorl::kAnchorStart, Quorl::kAnchorBoth}) {
          std::string want;
          for (Engine e : kEngines) {
            re.set_engine_for_testing(e);
            StringPiece sub[8];
            std::string got = "-";
            if (re.Match(text, 0, text.size(), anchor, sub, n)) {
              got.clear();
              for (int i = 0; i < n; i++) {
                // Offset and length are compared instead of the text, because "0+1" and "1+1"
                // could both be an "a" and would hide a wrong position.
                got += sub[i].data() == nullptr
                           ? std::string("~")
                           : std::to_string(sub[i].data() - text.data()) + "+" +
                                 std::to_string(sub[i].size());
                got += " ";
              }
            }
            if (e == Engine::kAuto) {
              want = got;
              if (got != "-") matches++;
            } else {
              EXPECT_EQ(got, want) << "/" << pattern << "/ on '" << text << "' anchor " << anchor
                                   << " longest " << longest << " engine "
                                   << static_cast<int>(e);
            }
          }
        }
      }
    }
  }
  // Engines that all answer "-" agree too, so a corpus with hardly any matches would prove little.
  // At most 600 * 2 * 6 * 3 = 21600 searches are counted, one per anchor and not one per engine.
  EXPECT_GT(matches, 1000);
}

TEST(QuorlTest, OptionsAndPresets) {
  Quorl::Options posix(Quorl::Options::POSIX);
  EXPECT_TRUE(posix.posix_syntax());
  EXPECT_TRUE(posix.longest_match());
  // The doubled star that the default syntax rejects in the Errors test is accepted here.
  Quorl p("a**", posix);
  EXPECT_TRUE(p.ok());
  Quorl noperl("\\d", posix);
  EXPECT_FALSE(noperl.ok());
  // POSIX syntax turns \d off, and this one option brings it back without leaving the preset.
  posix.set_perl_classes(true);
  EXPECT_TRUE(Quorl("\\d", posix).ok());

  Quorl::Options literal;
  literal.set_literal(true);
  // As a regular expression this pattern would fail on the open parenthesis; as a literal it is
  // plain text.
  EXPECT_TRUE(Quorl::FullMatch("a.b(", Quorl("a.b(", literal)));
  Quorl::Options nocase;
  nocase.set_case_sensitive(false);
  EXPECT_TRUE(Quorl::FullMatch("HeLLo", Quorl("hello", nocase)));
  Quorl::Options nevernl;
  nevernl.set_never_nl(true);
  // With never_nl even a newline written in the pattern must not match one in the text.
  EXPECT_FALSE(Quorl::PartialMatch("a\nb", Quorl("a\nb", nevernl)));
  Quorl::Options dotnl;
  dotnl.set_dot_nl(true);
  EXPECT_TRUE(Quorl::FullMatch("a\nb", Quorl("a.b", dotnl)));
  EXPECT_FALSE(Quorl::FullMatch("a\nb", Quorl("a.b")));
  Quorl::Options latin1(Quorl::Options::Latin1);
  // A lone E9 byte is a whole character only in Latin-1; C9 on the next line is its upper case.
  EXPECT_TRUE(Quorl::FullMatch("\xE9", Quorl("\xE9", latin1)));
  EXPECT_TRUE(Quorl::FullMatch("\xC9", Quorl("(?i)\xE9", latin1)));
  Quorl nbsp("\xC2\xA0");
  EXPECT_TRUE(Quorl::PartialMatch("a\xC2\xA0z", nbsp));
  std::string name;
  // The greedy .* has to give back text until "/rgraph-" fits, and the group then ends before
  // ".data".
  EXPECT_TRUE(Quorl::FullMatch("x/y/rgraph-12ab.data", Quorl(".*/rgraph-(.*)\\.data"), &name));
  EXPECT_EQ(name, "12ab");
}

TEST(QuorlTest, LazyRecordBuildsOnceAcrossThreads) {
  // Static storage lets the threads' lambda name the record without capturing it. built stays null
  // until the first LazyInitGet.
  static LazyQuorl record = {"([a-z]{2,3})(?:-([A-Z]{2}))?", 0, nullptr, {kOnceIdle}};
  EXPECT_EQ(record.built, nullptr);
  const Quorl* seen[4] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; i++) {
    // i is captured by value because the loop changes it while threads run; each thread writes its
    // own slot of seen.
    threads.emplace_back([i, &seen] { seen[i] = record.LazyInitGet(); });
  }
  // The joins must come before seen is read, as they make the threads' writes visible here.
  for (std::thread& t : threads) t.join();
  // Equal pointers show that the racing calls all received one object.
  for (const Quorl* q : seen) EXPECT_EQ(q, seen[0]);
  std::string lang, region;
  EXPECT_TRUE(Quorl::FullMatch("de-CH", *record.LazyInitGet(), &lang, &region));
  EXPECT_EQ(lang + "/" + region, "de/CH");
}

}  // namespace
}  // namespace zud
