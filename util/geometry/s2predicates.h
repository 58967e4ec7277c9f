// The orientation predicate of three points and the turning angle built on it.
//
// RobustCCW escalates from a fast determinant with an error bound, to a determinant across the
// longest edge with its own bound, to an exact determinant with a symbolic perturbation, so
// that its answers are consistent even for nearly collinear points and never 0 for three
// distinct points. Pure functions; thread-safe.
#ifndef ZUD_UTIL_GEOMETRY_S2PREDICATES_H_
#define ZUD_UTIL_GEOMETRY_S2PREDICATES_H_

#include "util/geometry/s2point.h"

namespace zud {
namespace S2 {

// +1 when a, b, c turn counter-clockwise (seen from outside the sphere), -1 when clockwise,
// 0 only when two of the points are equal.
int RobustCCW(const S2Point& a, const S2Point& b, const S2Point& c);

// The stages of RobustCCW that can decide.
enum CCWStage { kCCWEqualPoints = 0, kCCWFast = 1, kCCWExpensive = 2, kCCWExact = 3 };
// RobustCCW that also reports in `*stage` which stage decided (for tests and measurements).
int RobustCCW(const S2Point& a, const S2Point& b, const S2Point& c, CCWStage* stage);

// RobustCCW without the fast first stage.
int ExpensiveCCW(const S2Point& a, const S2Point& b, const S2Point& c);

// The exact sign of the determinant, perturbed symbolically when it is 0: +1 or -1. The caller
// has excluded equal points.
int ExactCCW(const S2Point& a, const S2Point& b, const S2Point& c);

// The signed turn at b on the path a -> b -> c in radians: positive for a left
// (counter-clockwise) turn.
double TurnAngle(const S2Point& a, const S2Point& b, const S2Point& c);

}  // namespace S2
}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2PREDICATES_H_
