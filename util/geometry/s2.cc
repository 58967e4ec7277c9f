/*
 * Finds perpendicular vectors on the unit sphere, with a fallback when the cross product vanishes,
 * and uses them to measure the distance from a point to an edge.
 */
#include "util/geometry/s2.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zud {
namespace S2 {

S2Point RobustCrossProd(const S2Point& a, const S2Point& b) {
  S2Point x = (b + a).CrossProd(b - a);
  if (x != S2Point(0, 0, 0)) return x;
  return Ortho(a);
}

S2Point Ortho(const S2Point& a) {
  int k = a.LargestAbsComponent() - 1;
  // Picks the axis cyclically before the largest component, so t cannot be parallel to a: for a =
  // (1, 0, 0), k is 2.
  if (k < 0) k = 2;
  S2Point t(0.012, 0.0053, 0.00457);
  t[k] = 1;
  return a.CrossProd(t).Normalize();
}

S1Angle GetDistance(const S2Point& x, const S2Point& a, const S2Point& b) {
  // Squared chord lengths until the final conversion to an angle.
  double xa2 = (x - a).Norm2();
  double xb2 = (x - b).Norm2();
  double ab2 = (a - b).Norm2();
  double d2 = std::min(xa2, xb2);
  if (std::max(xa2, xb2) < std::min(xa2, xb2) + ab2) {
    // The foot of the perpendicular may lie inside the edge.
    S2Point c = RobustCrossProd(a, b);
    double c2 = c.Norm2();
    S2Point y = c.CrossProd(x);
    if (a.DotProd(y) < 0 && b.DotProd(y) > 0) {
      // q is the gap to the circle within the edge's plane, xc the offset from that plane scaled
      // by |c|.
      double q = 1 - std::sqrt(y.Norm2() / c2);
      double xc = x.DotProd(c);
      d2 = q * q + xc * xc / c2;
    }
  }
  if (d2 >= 4) return S1Angle::Radians(kPi);
  if (d2 < 0) return S1Angle::Radians(-1);
  if (std::isinf(d2)) return S1Angle::Radians(std::numeric_limits<double>::infinity());
  // A chord is 2 sin(angle / 2), so d2 = 2 gives pi / 2.
  return S1Angle::Radians(2 * std::asin(std::sqrt(d2) / 2));
}

}  // namespace S2
}  // namespace zud
