/*
 * Does the Duration arithmetic that can carry, borrow or saturate. Division turns both operands
 * into unsigned 128-bit tick counts, divides those, and converts the remainder back with its sign,
 * so signed overflow cannot arise on the way. Infinities and a zero divisor are dealt with first,
 * because the tick conversion holds only for finite values. Conversion to microseconds takes a
 * 64-bit shortcut for common values and otherwise goes through that division.
 */
#include "base/time.h"

#include "base/int128.h"

namespace zud {
namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

bool IsNegative(Duration d) { return d.seconds() < 0; }

// |d| in ticks; d finite.
uint128 MagnitudeInTicks(Duration d) {
  if (d.seconds() >= 0) {
    return uint128(static_cast<uint64_t>(d.seconds())) * Duration::kTicksPerSecond + d.ticks();
  }
  // ~s equals -s - 1, which also fits for INT64_MIN. For -0.5 s, {-1, 2,000,000,000}, it is 0,
  // leaving 4,000,000,000 - 2,000,000,000 ticks.
  return uint128(~static_cast<uint64_t>(d.seconds())) * Duration::kTicksPerSecond +
         (Duration::kTicksPerSecond - d.ticks());
}

// The finite duration of the given magnitude and sign, or the infinity of that sign when the
// magnitude lies beyond the finite range.
Duration FromMagnitude(uint128 magnitude, bool negative) {
  uint128 seconds, ticks;
  uint128::DivModImpl(magnitude, Duration::kTicksPerSecond, &seconds, &ticks);
  const uint32_t t = static_cast<uint32_t>(ticks.low());
  const uint128 max_seconds(static_cast<uint64_t>(kInt64Max));
  if (!negative) {
    if (seconds > max_seconds) return InfiniteDuration();
    return Duration::FromParts(static_cast<int64_t>(seconds.low()), t);
  }
  // A fraction moves the floor one second down, and ~s is -s - 1: magnitude 0.5 s becomes {-1,
  // 2,000,000,000}.
  if (t != 0) {
    if (seconds > max_seconds) return NegativeInfiniteDuration();
    return Duration::FromParts(static_cast<int64_t>(~seconds.low()), Duration::kTicksPerSecond - t);
  }
  // Without a fraction the negative side reaches one second further, since 2^63 seconds is exactly
  // INT64_MIN.
  if (seconds > max_seconds + 1) return NegativeInfiniteDuration();
  return Duration::FromParts(static_cast<int64_t>(0 - seconds.low()), 0);
}

}  // namespace

Duration Microseconds(int64_t n) {
  int64_t seconds = n / 1'000'000;
  int64_t rest = n % 1'000'000;
  // Division truncates toward zero, so -1 gives 0 and -1, corrected here to -1 and 999,999.
  if (rest < 0) {
    seconds -= 1;
    rest += 1'000'000;
  }
  return Duration::FromParts(seconds, static_cast<uint32_t>(rest) * Duration::kTicksPerMicrosecond);
}

Duration& Duration::operator-=(Duration rhs) {
  // An infinite left side wins before the right is looked at, so infinity minus infinity stays
  // infinity.
  if (rhs == ZeroDuration() || is_infinite()) return *this;
  if (rhs.is_infinite()) {
    *this = IsNegative(rhs) ? InfiniteDuration() : NegativeInfiniteDuration();
    return *this;
  }
  int64_t borrow = 0;
  if (ticks_ < rhs.ticks_) {
    // The sum stays below kTicksPerSecond because ticks_ is the smaller of the two.
    ticks_ += kTicksPerSecond - rhs.ticks_;
    borrow = 1;
  } else {
    ticks_ -= rhs.ticks_;
  }
  // 64 bits would overflow for 0 - INT64_MIN, before the range checks could see it.
  __int128 seconds = static_cast<__int128>(seconds_) - rhs.seconds_ - borrow;
  if (seconds > kInt64Max) {
    *this = InfiniteDuration();
  } else if (seconds < kInt64Min) {
    *this = NegativeInfiniteDuration();
  } else {
    seconds_ = static_cast<int64_t>(seconds);
  }
  return *this;
}

bool operator<(Duration a, Duration b) {
  if (a == b) return false;
  if (a == NegativeInfiniteDuration()) return true;
  // -infinity has the largest ticks, so comparing parts would put it above Seconds(INT64_MIN).
  // +infinity sorts correctly by its parts.
  if (b == NegativeInfiniteDuration()) return false;
  if (a.seconds() != b.seconds()) return a.seconds() < b.seconds();
  return a.ticks() < b.ticks();
}

int64_t ToInt64Microseconds(Duration d) {
  // Below 2^43 seconds the product stays under 8.8e18 and fits in int64. Both infinities fall
  // outside this range.
  if (d.seconds() >= 0 && d.seconds() < (int64_t{1} << 43)) {
    return d.seconds() * 1'000'000 + d.ticks() / Duration::kTicksPerMicrosecond;
  }
  Duration rem;
  int64_t q = IDivDuration(d, Microseconds(1), &rem);
  // The division truncates toward zero: -0.5 us gives 0 with a negative remainder, and becomes -1.
  // A saturated INT64_MIN must not be decremented.
  if (q <= 0 && IsNegative(rem) && q != kInt64Min) --q;
  return q;
}

int64_t IDivDuration(Duration num, Duration den, Duration* remainder) {
  const bool negative_quotient = IsNegative(num) != IsNegative(den);
  if (num.is_infinite() || den == ZeroDuration()) {
    *remainder = IsNegative(num) ? NegativeInfiniteDuration() : InfiniteDuration();
    return negative_quotient ? kInt64Min : kInt64Max;
  }
  if (den.is_infinite()) {
    *remainder = num;
    return 0;
  }
  const uint128 a = MagnitudeInTicks(num);
  const uint128 b = MagnitudeInTicks(den);
  uint128 q, unused;
  uint128::DivModImpl(a, b, &q, &unused);
  const uint128 kMax(static_cast<uint64_t>(kInt64Max));
  // The remainder is computed from the clamped quotient, so num = q * den + remainder still holds,
  // though the remainder may then exceed den.
  if (q > kMax) q = negative_quotient ? kMax + 1 : kMax;
  *remainder = FromMagnitude(a - q * b, IsNegative(num));
  constexpr uint64_t kLow63 = (uint64_t{1} << 63) - 1;
  if (!negative_quotient || q == uint128()) return static_cast<int64_t>(q.low() & kLow63);
  // Negating q - 1 and then subtracting 1 reaches INT64_MIN without overflow when q is 2^63. A
  // zero q has already returned, as q - 1 would wrap.
  return -static_cast<int64_t>((q - 1).low() & kLow63) - 1;
}

}  // namespace zud
