/*
 * Checks that the shared pattern compiles, matches only the full two-byte sequence and stays one
 * object.
 */
#include "offline/routing/describer/no_break_space.h"

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(NoBreakSpacePatternTest, MatchesOnlyTheNoBreakSpace) {
  const Quorl& nbsp = NoBreakSpacePattern();
  ASSERT_TRUE(nbsp.ok());
  EXPECT_TRUE(Quorl::PartialMatch("10\xC2\xA0km", nbsp));
  EXPECT_FALSE(Quorl::PartialMatch("10 km", nbsp));
  // Half of the sequence must not match.
  EXPECT_FALSE(Quorl::PartialMatch("\xC2", nbsp));
  EXPECT_EQ(&NoBreakSpacePattern(), &nbsp);
}

}  // namespace
}  // namespace zud
