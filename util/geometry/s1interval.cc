/*
 * Does interval arithmetic on the circle of longitudes, where lo > hi marks an arc that wraps
 * through pi. Queries branch on that test, while the operations that add a point or join two arcs
 * compare upward gaps from PositiveDistance and grow across the shorter one. Results built with
 * Raw skip the constructor's endpoint adjustment, so their endpoints must already use pi for -pi.
 */
#include "util/geometry/s1interval.h"

#include <cmath>

namespace zud {
namespace {

// The slack of the full and empty tests of Expanded: two units of rounding.
constexpr double kExpandSlack = 2 * S2::kDblEpsilon;

}  // namespace

S1Interval::S1Interval(double lo, double hi) : lo_(lo), hi_(hi) {
  // Both tests read the arguments, not the fields: (-pi, -pi) becomes the point [pi, pi], whereas
  // testing the updated lo_ would leave [pi, -pi], the empty interval.
  if (lo == -S2::kPi && hi != S2::kPi) lo_ = S2::kPi;
  if (hi == -S2::kPi && lo != S2::kPi) hi_ = S2::kPi;
}

double S1Interval::PositiveDistance(double a, double b) {
  double d = b - a;
  if (d >= 0) return d;
  // From a = 3 up to b = -3 this gives 0.1416 + 0.1416, about 0.283.
  return (b + S2::kPi) - (a - S2::kPi);
}

S1Interval S1Interval::FromPointPair(double a, double b) {
  if (a == -S2::kPi) a = S2::kPi;
  if (b == -S2::kPi) b = S2::kPi;
  if (PositiveDistance(a, b) <= S2::kPi) return S1Interval(a, b, Raw{});
  return S1Interval(b, a, Raw{});
}

bool S1Interval::is_valid() const {
  return std::fabs(lo_) <= S2::kPi && std::fabs(hi_) <= S2::kPi &&
         !(lo_ == -S2::kPi && hi_ != S2::kPi) && !(hi_ == -S2::kPi && lo_ != S2::kPi);
}

double S1Interval::GetCenter() const {
  double center = 0.5 * (lo_ + hi_);
  if (!is_inverted()) return center;
  return center <= 0 ? center + S2::kPi : center - S2::kPi;
}

double S1Interval::GetLength() const {
  double length = hi_ - lo_;
  if (length >= 0) return length;
  length += S2::kTwoPi;
  // The empty interval reaches 0 here and gives -1; a single point has already returned 0.
  return length > 0 ? length : -1;
}

double S1Interval::GetComplementCenter() const {
  if (lo_ != hi_) return S1Interval(hi_, lo_, Raw{}).GetCenter();
  return hi_ <= 0 ? hi_ + S2::kPi : hi_ - S2::kPi;
}

bool S1Interval::Contains(double p) const {
  // The empty interval counts as inverted, and p = pi would pass its lo test.
  if (is_inverted()) return (p >= lo_ || p <= hi_) && !is_empty();
  return p >= lo_ && p <= hi_;
}

bool S1Interval::Contains(const S1Interval& y) const {
  if (is_inverted()) {
    if (y.is_inverted()) return y.lo_ >= lo_ && y.hi_ <= hi_;
    return (y.lo_ >= lo_ || y.hi_ <= hi_) && !is_empty();
  }
  if (y.is_inverted()) return is_full() || y.is_empty();
  return y.lo_ >= lo_ && y.hi_ <= hi_;
}

bool S1Interval::Intersects(const S1Interval& y) const {
  if (is_empty() || y.is_empty()) return false;
  if (is_inverted()) return y.is_inverted() || y.lo_ <= hi_ || y.hi_ >= lo_;
  if (y.is_inverted()) return y.lo_ <= hi_ || y.hi_ >= lo_;
  return y.lo_ <= hi_ && y.hi_ >= lo_;
}

void S1Interval::AddPoint(double p) {
  if (p == -S2::kPi) p = S2::kPi;
  if (Contains(p)) return;
  if (is_empty()) {
    lo_ = p;
    hi_ = p;
  } else if (PositiveDistance(p, lo_) < PositiveDistance(hi_, p)) {
    lo_ = p;
  } else {
    hi_ = p;
  }
}

S1Interval S1Interval::Expanded(double m) const {
  if (m >= 0) {
    if (is_empty()) return *this;
    if (GetLength() + 2 * m + kExpandSlack >= S2::kTwoPi) return Full();
  } else {
    if (is_full()) return *this;
    if (GetLength() + 2 * m - kExpandSlack <= 0) return Empty();
  }
  S1Interval result(std::remainder(lo_ - m, S2::kTwoPi), std::remainder(hi_ + m, S2::kTwoPi));
  // A lo of -pi beside a hi of pi survives the constructor and would read as full.
  if (result.lo_ <= -S2::kPi) result.lo_ = S2::kPi;
  return result;
}

S1Interval S1Interval::Union(const S1Interval& y) const {
  if (y.is_empty()) return *this;
  if (Contains(y.lo_)) {
    if (Contains(y.hi_)) {
      // Holding both ends of y is not enough: [0, 3] and the wrapping [2, 1] together cover the
      // circle.
      if (Contains(y)) return *this;
      return Full();
    }
    return S1Interval(lo_, y.hi_, Raw{});
  }
  if (Contains(y.hi_)) return S1Interval(y.lo_, hi_, Raw{});
  if (is_empty() || y.Contains(lo_)) return y;
  if (PositiveDistance(y.hi_, lo_) < PositiveDistance(hi_, y.lo_)) {
    return S1Interval(y.lo_, hi_, Raw{});
  }
  return S1Interval(lo_, y.hi_, Raw{});
}

}  // namespace zud
