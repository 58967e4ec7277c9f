// Duration: a signed span of time with quarter-nanosecond resolution and two infinities.
//
//   seconds  int64   whole seconds, rounded toward negative infinity
//   ticks    uint32  quarter nanoseconds within the second, 0..3,999,999,999
//
// A negative span keeps its ticks non-negative (-0.5 s is {-1, 2,000,000,000}). Ticks
// 0xFFFFFFFF marks an infinity: {INT64_MAX, ~0} is +infinity and {INT64_MIN, ~0} -infinity.
// Arithmetic saturates to the infinities and never fails. Plain value type.
#ifndef ZUD_BASE_TIME_H_
#define ZUD_BASE_TIME_H_

#include <cstdint>
#include <limits>

namespace zud {

class Duration {
 public:
  static constexpr uint32_t kTicksPerSecond = 4'000'000'000u;
  static constexpr uint32_t kTicksPerMicrosecond = 4'000;
  static constexpr uint32_t kInfiniteTicks = 0xFFFFFFFFu;

  constexpr Duration() = default;
  // Precondition: `ticks` < kTicksPerSecond, or the pair is one of the two infinities.
  static constexpr Duration FromParts(int64_t seconds, uint32_t ticks) {
    return Duration(seconds, ticks);
  }

  constexpr int64_t seconds() const { return seconds_; }
  constexpr uint32_t ticks() const { return ticks_; }
  constexpr bool is_infinite() const { return ticks_ == kInfiniteTicks; }

  // this - rhs, saturating: see the file comment.
  Duration& operator-=(Duration rhs);

  friend constexpr bool operator==(Duration a, Duration b) = default;

 private:
  constexpr Duration(int64_t seconds, uint32_t ticks) : seconds_(seconds), ticks_(ticks) {}

  int64_t seconds_ = 0;
  uint32_t ticks_ = 0;
};

constexpr Duration ZeroDuration() { return Duration(); }
constexpr Duration InfiniteDuration() {
  return Duration::FromParts(std::numeric_limits<int64_t>::max(), Duration::kInfiniteTicks);
}
constexpr Duration NegativeInfiniteDuration() {
  return Duration::FromParts(std::numeric_limits<int64_t>::min(), Duration::kInfiniteTicks);
}
constexpr Duration Seconds(int64_t n) { return Duration::FromParts(n, 0); }

// n microseconds, rounding the seconds toward negative infinity.
Duration Microseconds(int64_t n);

inline Duration operator-(Duration a, Duration b) { return a -= b; }

// -infinity is below everything but itself; otherwise seconds, then ticks.
bool operator<(Duration a, Duration b);

// Whole microseconds, rounded toward negative infinity; the infinities saturate to
// INT64_MAX and INT64_MIN.
int64_t ToInt64Microseconds(Duration d);

// num / den truncated toward zero and saturated to the int64 range, with the remainder
// (carrying num's sign) in *remainder. An infinite num, or a zero den, yields the saturated
// quotient with num's infinity as remainder; an infinite den yields 0 and num.
int64_t IDivDuration(Duration num, Duration den, Duration* remainder);

}  // namespace zud

#endif  // ZUD_BASE_TIME_H_
