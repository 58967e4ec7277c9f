// Free functions of the sphere geometry on points: the robust cross product with its
// orthogonal fallback, and the distance from a point to an edge. Pure functions; thread-safe.
#ifndef ZUD_UTIL_GEOMETRY_S2_H_
#define ZUD_UTIL_GEOMETRY_S2_H_

#include <cfloat>

#include "util/geometry/s1angle.h"
#include "util/geometry/s2point.h"

namespace zud {
namespace S2 {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kPiOver2 = 1.5707963267948966;
inline constexpr double kPiOver4 = 0.7853981633974483;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kDblEpsilon = DBL_EPSILON;  // 2.220446049250313e-16

// A vector perpendicular to both `a` and `b`, not normalised: (b + a) x (b - a), which is
// 2 (a x b) but keeps its precision when a and b are nearly equal. When that product is exactly
// zero (a and b equal, or antipodal without rounding) the result is Ortho(a), the same vector
// for the same input every time.
S2Point RobustCrossProd(const S2Point& a, const S2Point& b);

// A unit vector perpendicular to `a` (not zero), fixed for each `a`.
S2Point Ortho(const S2Point& a);

// The angle from point `x` to the edge `ab` (the shorter great-circle arc from a to b): the
// distance to the nearer end unless the foot of the perpendicular lies inside the edge. All
// three points are unit length.
S1Angle GetDistance(const S2Point& x, const S2Point& a, const S2Point& b);

}  // namespace S2
}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2_H_
