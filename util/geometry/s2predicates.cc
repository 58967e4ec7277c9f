#include "util/geometry/s2predicates.h"

#include <cmath>
#include <utility>

#include "util/geometry/s2.h"
#include "util/math/exactfloat.h"

namespace zud {
namespace S2 {
namespace {

// Error bound of the fast determinant (a x b).c of unit vectors.
constexpr double kFastError = 4.057643110400022e-16;
// Error bound of the determinant across the longest edge, per unit of the edge lengths.
constexpr double kExpensiveError = 7.176703675781937e-16;

// The determinant across the longest edge, or 0 when its sign is not certain; `*equal` tells
// that two points are the same.
int ExpensiveStage(const S2Point& a, const S2Point& b, const S2Point& c, bool* equal) {
  *equal = a == b || b == c || c == a;
  if (*equal) return 0;
  S2Point e1 = b - a, e2 = c - b, e3 = a - c;
  double l1 = e1.Norm2(), l2 = e2.Norm2(), l3 = e3.Norm2();
  double det, bound2;
  if (l1 >= l2 && l1 >= l3) {
    det = -(e3.CrossProd(e2).DotProd(c));
    bound2 = l3 * l2;
  } else if (l2 >= l3) {
    det = -(e1.CrossProd(e3).DotProd(a));
    bound2 = l1 * l3;
  } else {
    det = -(e2.CrossProd(e1).DotProd(b));
    bound2 = l2 * l1;
  }
  if (std::fabs(det) > kExpensiveError * std::sqrt(bound2)) return det > 0 ? 1 : -1;
  return 0;
}

struct ExactPoint {
  explicit ExactPoint(const S2Point& p) : x(p.x()), y(p.y()), z(p.z()) {}
  ExactFloat x, y, z;
};

// The sign of the determinant of three sorted distinct points, perturbed symbolically when
// it is exactly 0: the sign of the first non-zero term of its expansion in the perturbations.
int SortedExactSign(const S2Point& pa, const S2Point& pb, const S2Point& pc) {
  ExactPoint a(pa), b(pb), c(pc);
  ExactFloat bc_x = b.y * c.z - b.z * c.y;
  ExactFloat bc_y = b.z * c.x - b.x * c.z;
  ExactFloat bc_z = b.x * c.y - b.y * c.x;
  ExactFloat det = a.x * bc_x + a.y * bc_y + a.z * bc_z;
  if (det.sgn() != 0) return det.sgn();
  int s;
  if ((s = bc_z.sgn()) != 0) return s;
  if ((s = bc_y.sgn()) != 0) return s;
  if ((s = bc_x.sgn()) != 0) return s;
  if ((s = (c.x * a.y - c.y * a.x).sgn()) != 0) return s;
  if ((s = c.x.sgn()) != 0) return s;
  if ((s = -c.y.sgn()) != 0) return s;
  if ((s = (c.z * a.x - c.x * a.z).sgn()) != 0) return s;
  if ((s = c.z.sgn()) != 0) return s;
  if ((s = (a.x * b.y - a.y * b.x).sgn()) != 0) return s;
  if ((s = -b.x.sgn()) != 0) return s;
  if ((s = b.y.sgn()) != 0) return s;
  if ((s = a.x.sgn()) != 0) return s;
  return 1;
}

}  // namespace

int RobustCCW(const S2Point& a, const S2Point& b, const S2Point& c, CCWStage* stage) {
  double det = a.CrossProd(b).DotProd(c);
  if (det > kFastError || det < -kFastError) {
    *stage = kCCWFast;
    return det > 0 ? 1 : -1;
  }
  bool equal;
  int sign = ExpensiveStage(a, b, c, &equal);
  if (equal) {
    *stage = kCCWEqualPoints;
    return 0;
  }
  if (sign != 0) {
    *stage = kCCWExpensive;
    return sign;
  }
  *stage = kCCWExact;
  return ExactCCW(a, b, c);
}

int RobustCCW(const S2Point& a, const S2Point& b, const S2Point& c) {
  CCWStage stage;
  return RobustCCW(a, b, c, &stage);
}

int ExpensiveCCW(const S2Point& a, const S2Point& b, const S2Point& c) {
  bool equal;
  int sign = ExpensiveStage(a, b, c, &equal);
  if (equal) return 0;
  if (sign != 0) return sign;
  return ExactCCW(a, b, c);
}

int ExactCCW(const S2Point& a, const S2Point& b, const S2Point& c) {
  // Sort the points, keeping the parity of the permutation: the perturbation is defined on the
  // sorted order so that every ordering of the same points agrees.
  const S2Point* pa = &a;
  const S2Point* pb = &b;
  const S2Point* pc = &c;
  int perm = 1;
  if (*pb < *pa) {
    std::swap(pa, pb);
    perm = -perm;
  }
  if (*pc < *pb) {
    std::swap(pb, pc);
    perm = -perm;
  }
  if (*pb < *pa) {
    std::swap(pa, pb);
    perm = -perm;
  }
  return perm * SortedExactSign(*pa, *pb, *pc);
}

double TurnAngle(const S2Point& a, const S2Point& b, const S2Point& c) {
  double angle = RobustCrossProd(a, b).Angle(RobustCrossProd(b, c));
  return RobustCCW(a, b, c) > 0 ? angle : -angle;
}

}  // namespace S2
}  // namespace zud
