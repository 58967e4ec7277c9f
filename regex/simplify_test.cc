/*
 * Checks tree simplification by parsing a pattern, calling Simplify and comparing the textual dump
 * of the result with a table of expected forms. Two further tests look at trees directly: one that
 * a large repetition shares its child node, the other that capture groups are counted on the
 * parsed, unsimplified tree. Nodes are reference counted, so the trees returned by Parse and
 * Simplify are released separately.
 */
#include <string>

#include "gtest/gtest.h"
#include "regex/regexp.h"

namespace zud::quorl {
namespace {

std::string SimplifyDump(const std::string& pattern) {
  RegexpStatus status;
  Regexp* re = Regexp::Parse(pattern, static_cast<Regexp::ParseFlags>(Regexp::LikePerl), &status);
  if (re == nullptr) return "parse error";
  Regexp* sre = re->Simplify();
  // Simplify's result carries its own reference, so the parsed tree can be released before the
  // dump is taken.
  re->Decref();
  if (sre == nullptr) return "null";
  std::string s = sre->Dump();
  sre->Decref();
  return s;
}

TEST(SimplifyTest, RewritesRepetitionsAndClasses) {
  struct Case {
    const char* pattern;
    const char* dump;
  };
  // Bounded repeats become required copies followed by nested optionals: a{2,5} gives two
  // literals, then 5 - 2 = 3 levels of que, where an inner level is reached only through the
  // literal before it.
  const Case kCases[] = {
      {"a{2,5}", "cat{cat{lit{a}lit{a}}que{cat{lit{a}que{cat{lit{a}que{lit{a}}}}}}}"},
      {"a{0}", "emp"},
      {"a{1}", "lit{a}"},
      {"a{3,}", "cat{lit{a}lit{a}plus{lit{a}}}"},
      {"a{0,}", "star{lit{a}}"},
      {"a{1,}", "plus{lit{a}}"},
      {"a{0,1}", "que{lit{a}}"},
      {"a{0,2}", "que{cat{lit{a}que{lit{a}}}}"},
      {"(a){2}", "cat{cap{lit{a}}cap{lit{a}}}"},
      // Coalescing of neighbours.
      // A concatenation whose children all coalesced keeps its one remaining child.
      {"a+a", "cat{cat{lit{a}plus{lit{a}}}}"},
      {"a*a*", "cat{star{lit{a}}}"},
      {"a?aa", "cat{cat{cat{lit{a}lit{a}}que{lit{a}}}}"},
      {"a*aab", "cat{cat{lit{a}plus{lit{a}}}lit{b}}"},
      {"a*?a*", "cat{nstar{lit{a}}star{lit{a}}}"},
      // Stars of stars.
      {"(?:a*)*", "star{star{lit{a}}}"},
      {"(?:a{2,})*", "star{cat{lit{a}plus{lit{a}}}}"},
      {"(?:a*){0,}", "star{lit{a}}"},
      {"(?:){3}", "emp"},
      // Empty and full classes.
      {"[^\\x00-\\x{10FFFF}]", "no"},
      {"[\\x00-\\x{10FFFF}]", "dot"},
      {"[^\\x00-\\x{10FFFF}]+", "plus{no}"},
  };
  for (const Case& c : kCases) EXPECT_EQ(SimplifyDump(c.pattern), c.dump) << c.pattern;
}

TEST(SimplifyTest, RepeatedChildIsSharedNotCopied) {
  RegexpStatus status;
  Regexp* re = Regexp::Parse("(x){1000}", static_cast<Regexp::ParseFlags>(Regexp::LikePerl),
                             &status);
  ASSERT_NE(re, nullptr);
  Regexp* sre = re->Simplify();
  ASSERT_NE(sre, nullptr);
  ASSERT_EQ(sre->op(), kRegexpConcat);
  ASSERT_EQ(sre->nsub(), 1000);
  // Walker::Walk copies the value of a child equal to its left neighbour, so sharing lets it walk
  // this child once instead of 1000 times.
  EXPECT_EQ(sre->sub()[0], sre->sub()[999]);
  sre->Decref();
  re->Decref();
}

TEST(SimplifyTest, CountsCaptures) {
  struct Case {
    const char* pattern;
    int ncap;
  };
  const Case kCases[] = {{"(a)(b(c))", 3}, {"(?:a)", 0}, {"", 0}, {"(?P<n>a)|(b)", 2}};
  for (const Case& c : kCases) {
    Regexp* re = Regexp::Parse(c.pattern, static_cast<Regexp::ParseFlags>(Regexp::LikePerl),
                               nullptr);
    ASSERT_NE(re, nullptr);
    EXPECT_EQ(re->NumCaptures(), c.ncap) << c.pattern;
    re->Decref();
  }
}

}  // namespace
}  // namespace zud::quorl
