/*
 * Checks the 128-bit arithmetic where the halves interact, the highest-bit search at its step
 * boundaries, and each exit of the division, including the fatal one.
 */
#include "base/int128.h"

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(Uint128Test, CarriesAndBorrowsAcrossHalves) {
  EXPECT_EQ(uint128(0, ~0ULL) + 1, uint128(1, 0));
  EXPECT_EQ(uint128(1, 0) - 1, uint128(0, ~0ULL));
  // (2^64 - 1)^2 is 2^128 - 2^65 + 1, so the high half is 2^64 - 2 and the low half 1.
  EXPECT_EQ(uint128(~0ULL) * uint128(~0ULL), uint128(~0ULL - 1, 1));
  EXPECT_EQ(uint128(1, 2) * uint128(3), uint128(3, 6));
}

TEST(Uint128Test, FlsFindsTheHighestBit) {
  const struct {
    uint128 n;
    int fls;
  } cases[] = {{1, 0}, {2, 1}, {3, 1}, {15, 3}, {16, 4}, {~0ULL, 63}, {uint128(1, 0), 64},
               {uint128(~0ULL, 0), 127}};
  for (const auto& c : cases) EXPECT_EQ(Fls128(c.n), c.fls);
}

TEST(Uint128Test, DivModGivesExactQuotientAndRemainder) {
  const uint128 two_100 = uint128(1) << 100;
  uint128 q, r;
  uint128::DivModImpl(two_100, 3, &q, &r);
  // 2 is -1 modulo 3, so an even power of it leaves 1.
  EXPECT_EQ(r, uint128(1));
  EXPECT_EQ(q * 3 + r, two_100);
  uint128::DivModImpl(two_100, two_100, &q, &r);
  EXPECT_EQ(q, uint128(1));
  EXPECT_EQ(r, uint128(0));
  uint128::DivModImpl(5, 7, &q, &r);
  EXPECT_EQ(q, uint128(0));
  EXPECT_EQ(r, uint128(5));
}

TEST(Uint128DeathTest, DivisionByZeroIsFatal) {
  uint128 q, r;
  EXPECT_DEATH(uint128::DivModImpl(uint128(3, 4), 0, &q, &r),
               "int128.cc:60 Division or mod by zero: dividend.hi=3, lo=4");
}

}  // namespace
}  // namespace zud
