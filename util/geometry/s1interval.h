// S1Interval: a closed interval of the circle of longitudes, endpoints in [-pi, pi]. It is
// inverted when lo > hi (it then wraps through +-pi); the empty interval is [pi, -pi] and the
// full one [-pi, pi], the only interval that holds -pi as an endpoint. Plain value; thread-safe.
#ifndef ZUD_UTIL_GEOMETRY_S1INTERVAL_H_
#define ZUD_UTIL_GEOMETRY_S1INTERVAL_H_

#include "util/geometry/s2.h"

namespace zud {

class S1Interval {
 public:
  // The empty interval.
  constexpr S1Interval() = default;
  // [lo, hi] with -pi turned into pi: a lo of -pi becomes pi unless hi is pi, and a hi of -pi
  // becomes pi unless lo is pi. Both endpoints must lie in [-pi, pi].
  S1Interval(double lo, double hi);

  static constexpr S1Interval Empty() { return S1Interval(); }
  static S1Interval Full() { return S1Interval(-S2::kPi, S2::kPi); }
  // The shorter interval holding both points (-pi taken as pi); [a, b] when the positive
  // distance from a to b is at most pi.
  static S1Interval FromPointPair(double a, double b);

  // b - a when that is not negative, else the distance going up from a through pi to b.
  static double PositiveDistance(double a, double b);

  double lo() const { return lo_; }
  double hi() const { return hi_; }
  double bound(int i) const { return i == 0 ? lo_ : hi_; }

  bool is_valid() const;
  bool is_empty() const { return lo_ == S2::kPi && hi_ == -S2::kPi; }
  bool is_full() const { return lo_ == -S2::kPi && hi_ == S2::kPi; }
  bool is_inverted() const { return lo_ > hi_; }

  // The centre of the interval (through +-pi when inverted).
  double GetCenter() const;
  // hi - lo, 2 pi added when inverted; -1 for the empty interval.
  double GetLength() const;
  // The centre of the part of the circle the interval leaves out.
  double GetComplementCenter() const;

  // `p` must lie in (-pi, pi]; callers pass pi for -pi.
  bool Contains(double p) const;
  bool Contains(const S1Interval& y) const;
  bool Intersects(const S1Interval& y) const;

  // Extends the interval by the least amount that takes in `p` (-pi taken as pi).
  void AddPoint(double p);
  // Grows each side by `m` (shrinks for a negative m), with the full and empty results the
  // description of each case gives.
  S1Interval Expanded(double m) const;
  // The smallest interval holding both.
  S1Interval Union(const S1Interval& y) const;

  friend bool operator==(const S1Interval& a, const S1Interval& b) {
    return a.lo_ == b.lo_ && a.hi_ == b.hi_;
  }

 private:
  struct Raw {};
  // Stores the endpoints as they are.
  constexpr S1Interval(double lo, double hi, Raw) : lo_(lo), hi_(hi) {}

  double lo_ = S2::kPi;
  double hi_ = -S2::kPi;
};

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S1INTERVAL_H_
