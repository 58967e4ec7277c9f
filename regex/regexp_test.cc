/*
 * Checks node counting across the 16-bit limit, the shape of large concatenations, factoring,
 * structural equality and the fatal bound on child counts. Trees are built through the public
 * constructors or Parse, inspected, then released with Decref; releasing the root also gives up
 * the children it took over.
 */
#include <vector>

#include "gtest/gtest.h"
#include "regex/regexp.h"

namespace zud::quorl {
namespace {

TEST(RegexpTest, ReferenceCountSpillsIntoTableAndBack) {
  Regexp* re = Regexp::NewLiteral('a', Regexp::NoParseFlags);
  // The new node already holds one reference, so 65,534 more make 65,535, the first count kept in
  // the table. One Decref brings it back into the field.
  for (int i = 0; i < 65534; i++) re->Incref();
  EXPECT_EQ(re->Ref(), 65535);
  re->Decref();
  EXPECT_EQ(re->Ref(), 65534);
  for (int i = 0; i < 65533; i++) re->Decref();
  EXPECT_EQ(re->Ref(), 1);
  // Past the spill point and all the way down again.
  for (int i = 0; i < 70000; i++) re->Incref();
  EXPECT_EQ(re->Ref(), 70001);
  for (int i = 0; i < 70000; i++) re->Decref();
  EXPECT_EQ(re->Ref(), 1);
  re->Decref();
}

TEST(RegexpTest, ConcatOfManyChildrenBecomesTwoLevels) {
  struct Case {
    int n;
    int top;
    int last;
  };
  // Covers the largest list that fits one node, one child more, and a larger remainder: 70,000 -
  // 65,535 = 4,465. A last of 0 means that no second level is expected.
  const Case kCases[] = {{65535, 65535, 0}, {65536, 2, 1}, {70000, 2, 4465}};
  for (const Case& c : kCases) {
    std::vector<Regexp*> subs;
    for (int i = 0; i < c.n; i++) subs.push_back(Regexp::NewLiteral('a', Regexp::NoParseFlags));
    Regexp* re = Regexp::Concat(subs.data(), c.n, Regexp::NoParseFlags);
    ASSERT_EQ(re->op(), kRegexpConcat);
    EXPECT_EQ(re->nsub(), c.top) << c.n;
    if (c.last > 0) {
      EXPECT_EQ(re->sub()[0]->nsub(), 65535);
      // For 65,536 children the last chunk has one element, so the slot holds the literal itself,
      // whose nsub is 0; it is counted as 1 here.
      EXPECT_EQ(re->sub()[1]->nsub() == 0 ? 1 : re->sub()[1]->nsub(), c.last);
    }
    re->Decref();
  }
}

TEST(RegexpTest, AlternationFactorsCommonPrefixes) {
  const Rune abc[] = {'a', 'b', 'c'};
  const Rune abd[] = {'a', 'b', 'd'};
  const Rune aef[] = {'a', 'e', 'f'};
  Regexp* subs[] = {Regexp::LiteralString(abc, 3, 0), Regexp::LiteralString(abd, 3, 0),
                    Regexp::LiteralString(aef, 3, 0)};
  Regexp* re = Regexp::Alternate(subs, 3, Regexp::NoParseFlags);
  // The three strings share a, and the first two also share b, leaving c and d to merge into a
  // class. The list shrinks to one element, so the top is a concatenation, not an alternation.
  EXPECT_EQ(re->Dump(), "cat{lit{a}alt{cat{lit{b}cc{c-d}}str{ef}}}");
  re->Decref();

  // The array is left unset because a count of 0 returns before any element is read.
  Regexp* none[1];
  re = Regexp::Alternate(none, 0, 0);
  EXPECT_EQ(re->op(), kRegexpNoMatch);
  re->Decref();
  re = Regexp::Concat(none, 0, 0);
  EXPECT_EQ(re->op(), kRegexpEmptyMatch);
  re->Decref();
}

TEST(RegexpTest, EqualComparesStructure) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case kCases[] = {
      {"a+b", "a+b", true},    {"a+b", "a+?b", false}, {"(a)", "(?:a)", false},
      {"[a-c]x", "[a-c]x", true}, {"[a-c]", "[a-d]", false}, {"a{2,3}", "a{2,4}", false},
      {"(?i)ab", "ab", false},  {"$", "(?m)$", false},
  };
  for (const Case& c : kCases) {
    Regexp* a = Regexp::Parse(c.a, static_cast<Regexp::ParseFlags>(Regexp::LikePerl), nullptr);
    Regexp* b = Regexp::Parse(c.b, static_cast<Regexp::ParseFlags>(Regexp::LikePerl), nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Regexp::Equal(a, b), c.equal) << c.a << " vs " << c.b;
    a->Decref();
    b->Decref();
  }
  EXPECT_TRUE(Regexp::Equal(nullptr, nullptr));
}

TEST(RegexpDeathTest, AllocSubOutOfRangeIsFatal) {
  EXPECT_DEATH(
      {
        Regexp* re = Regexp::NewNode(kRegexpConcat, 0);
        re->AllocSub(65536);
      },
      "Cannot AllocSub 65536");
}

}  // namespace
}  // namespace zud::quorl
