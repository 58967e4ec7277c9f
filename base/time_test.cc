/*
 * Checks Duration arithmetic with tables of inputs and exact expected results, concentrating on
 * the edges of the int64 range, the infinities and negative fractions. Expected values are built
 * from raw seconds and ticks, so a result with the right length but the wrong split between the
 * two fails as well. Each failure message carries the operands, or part of them, to identify the
 * row.
 */
#include "base/time.h"

#include <limits>

#include "gtest/gtest.h"

namespace zud {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

Duration D(int64_t seconds, uint32_t ticks) { return Duration::FromParts(seconds, ticks); }

TEST(DurationTest, MicrosecondsRoundSecondsDown) {
  // The last row traced: INT64_MIN leaves a rest of -775,808 us, which becomes 224,192 us after
  // borrowing a second, or 896,768,000 ticks.
  const struct {
    int64_t micros;
    Duration expected;
  } cases[] = {
      {0, D(0, 0)},
      {-1, D(-1, 3'999'996'000)},
      {1'500'000, D(1, 2'000'000'000)},
      {-1'000'000, D(-1, 0)},
      {kMax, D(kMax / 1'000'000, (kMax % 1'000'000) * 4000)},
      {kMin, D(kMin / 1'000'000 - 1, (1'000'000 + kMin % 1'000'000) * 4000)},
  };
  for (const auto& c : cases) EXPECT_EQ(Microseconds(c.micros), c.expected) << c.micros;
}

TEST(DurationTest, SubtractionSaturatesAtTheInfinities) {
  const Duration inf = InfiniteDuration();
  const Duration ninf = NegativeInfiniteDuration();
  // Seconds(kMin) minus itself must give zero, not saturate, while 0 minus Seconds(kMin) is one
  // second too large for int64. The rows with fractions exercise the borrow.
  const struct {
    Duration lhs, rhs, expected;
  } cases[] = {
      {Seconds(kMax), Seconds(-1), inf},
      {Seconds(kMin), Seconds(1), ninf},
      {Seconds(kMin), Seconds(kMin), D(0, 0)},
      {Seconds(0), Seconds(kMin), inf},
      {D(5, 7), D(5, 7), D(0, 0)},
      {inf, Seconds(3), inf},
      {inf, inf, inf},
      {ninf, inf, ninf},
      {Seconds(0), inf, ninf},
      {Seconds(0), ninf, inf},
      {D(1, 0), D(0, 1), D(0, 3'999'999'999)},
      {D(0, 0), D(0, 2'000'000'000), D(-1, 2'000'000'000)},
      {Seconds(3), ZeroDuration(), Seconds(3)},
  };
  for (const auto& c : cases) {
    // Works on a copy, because -= changes its left side and the message still needs the original.
    Duration d = c.lhs;
    d -= c.rhs;
    EXPECT_EQ(d, c.expected) << c.lhs.seconds() << " - " << c.rhs.seconds();
  }
}

TEST(DurationTest, OrderingPutsNegativeInfinityFirst) {
  const Duration ninf = NegativeInfiniteDuration();
  EXPECT_TRUE(ninf < Seconds(kMin));
  EXPECT_FALSE(Seconds(kMin) < ninf);
  EXPECT_FALSE(ninf < ninf);
  EXPECT_TRUE(Seconds(kMax) < InfiniteDuration());
  EXPECT_TRUE(D(1, 5) < D(1, 6));
  // A quarter nanosecond below zero: the seconds decide, however large the ticks.
  EXPECT_TRUE(D(-1, 3'999'999'999) < D(0, 0));
}

TEST(DurationTest, ToInt64MicrosecondsRoundsDownAndSaturates) {
  // 2^43 seconds is the first value past the shortcut in ToInt64Microseconds. kMax / 1'000'000 is
  // the last whole second whose microseconds fit, and one more saturates.
  const struct {
    Duration d;
    int64_t expected;
  } cases[] = {
      {D(-1, 3'999'998'000), -1},  // -0.5 us
      {D(0, 2'000), 0},            // +0.5 us
      {D(2, 4'000), 2'000'001},
      {InfiniteDuration(), kMax},
      {NegativeInfiniteDuration(), kMin},
      {Seconds(int64_t{1} << 43), (int64_t{1} << 43) * 1'000'000},
      {Seconds(kMax / 1'000'000), kMax / 1'000'000 * 1'000'000},
      {Seconds(kMax / 1'000'000 + 1), kMax},
      {Seconds(kMax), kMax},
      {Seconds(kMin), kMin},
      {D(-3, 0), -3'000'000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToInt64Microseconds(c.d), c.expected) << c.d.seconds() << "/" << c.d.ticks();
  }
}

TEST(DurationTest, IDivDurationTruncatesAndSaturates) {
  // D(0, 4) is one nanosecond, so dividing Seconds(kMax) by it clamps the quotient. The remainder
  // is what kMax nanoseconds leave over, about 9.2e18 seconds, far more than the divisor.
  const struct {
    Duration num, den;
    int64_t quotient;
    Duration remainder;
  } cases[] = {
      {Seconds(7), Seconds(2), 3, Seconds(1)},
      {Seconds(-7), Seconds(2), -3, Seconds(-1)},
      {Seconds(7), Seconds(-2), -3, Seconds(1)},
      {Seconds(-7), Seconds(-2), 3, Seconds(-1)},
      {Seconds(1), ZeroDuration(), kMax, InfiniteDuration()},
      {Seconds(-1), ZeroDuration(), kMin, NegativeInfiniteDuration()},
      {InfiniteDuration(), Seconds(-1), kMin, InfiniteDuration()},
      {NegativeInfiniteDuration(), Seconds(-1), kMax, NegativeInfiniteDuration()},
      {Seconds(5), InfiniteDuration(), 0, Seconds(5)},
      {D(-2, 2'000'000'000), Seconds(1), -1, D(-1, 2'000'000'000)},  // -1.5 s
      {Seconds(kMax), D(0, 4), kMax, D(9'223'372'027'631'403'770, 580'896'772)},
      {Seconds(kMin), D(0, 4), kMin, D(-9'223'372'027'631'403'772, 3'419'103'232)},
      {D(0, 10), D(0, 4), 2, D(0, 2)},
  };
  for (const auto& c : cases) {
    Duration rem;
    // This call also fills rem, so it has to come before the check of the remainder.
    EXPECT_EQ(IDivDuration(c.num, c.den, &rem), c.quotient) << c.num.seconds();
    EXPECT_EQ(rem, c.remainder) << c.num.seconds() << " rem " << rem.seconds() << "/"
                                << rem.ticks();
  }
}

}  // namespace
}  // namespace zud
