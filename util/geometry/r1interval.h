// R1Interval: a closed interval [lo, hi] of the real line; empty when lo > hi (the canonical
// empty interval is [1, 0]). Plain value; thread-safe.
#ifndef ZUD_UTIL_GEOMETRY_R1INTERVAL_H_
#define ZUD_UTIL_GEOMETRY_R1INTERVAL_H_

#include <algorithm>

namespace zud {

class R1Interval {
 public:
  // The empty interval [1, 0].
  constexpr R1Interval() = default;
  constexpr R1Interval(double lo, double hi) : lo_(lo), hi_(hi) {}

  static constexpr R1Interval Empty() { return R1Interval(); }
  static R1Interval FromPointPair(double a, double b) {
    return R1Interval(std::min(a, b), std::max(a, b));
  }

  constexpr double lo() const { return lo_; }
  constexpr double hi() const { return hi_; }
  void set_lo(double lo) { lo_ = lo; }
  void set_hi(double hi) { hi_ = hi; }
  // Endpoint 0 is lo, 1 is hi.
  constexpr double bound(int i) const { return i == 0 ? lo_ : hi_; }
  void set_bound(int i, double v) { (i == 0 ? lo_ : hi_) = v; }

  constexpr bool is_empty() const { return lo_ > hi_; }
  constexpr double GetCenter() const { return 0.5 * (lo_ + hi_); }
  // hi - lo; negative for an empty interval.
  constexpr double GetLength() const { return hi_ - lo_; }

  constexpr bool Contains(double p) const { return p >= lo_ && p <= hi_; }
  constexpr bool Contains(const R1Interval& y) const {
    if (y.is_empty()) return true;
    return y.lo_ >= lo_ && y.hi_ <= hi_;
  }
  constexpr bool Intersects(const R1Interval& y) const {
    if (lo_ <= y.lo_) return y.lo_ <= hi_ && y.lo_ <= y.hi_;
    return lo_ <= y.hi_ && lo_ <= hi_;
  }

  void AddPoint(double p) {
    if (is_empty()) {
      lo_ = p;
      hi_ = p;
    } else {
      lo_ = std::min(lo_, p);
      hi_ = std::max(hi_, p);
    }
  }
  // [lo - m, hi + m]; an empty interval stays empty (a negative m may empty it).
  R1Interval Expanded(double m) const {
    if (is_empty()) return *this;
    return R1Interval(lo_ - m, hi_ + m);
  }
  R1Interval Union(const R1Interval& y) const {
    if (is_empty()) return y;
    if (y.is_empty()) return *this;
    return R1Interval(std::min(lo_, y.lo_), std::max(hi_, y.hi_));
  }
  R1Interval Intersection(const R1Interval& y) const {
    return R1Interval(std::max(lo_, y.lo_), std::min(hi_, y.hi_));
  }

  friend constexpr bool operator==(const R1Interval& a, const R1Interval& b) {
    return (a.lo_ == b.lo_ && a.hi_ == b.hi_) || (a.is_empty() && b.is_empty());
  }

 private:
  double lo_ = 1;
  double hi_ = 0;
};

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_R1INTERVAL_H_
