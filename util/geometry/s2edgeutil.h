// Operations on edges (shorter great-circle arcs between two unit points): the closest point
// of an edge, interpolation along an edge, the robust crossing test run by an edge crosser over
// a chain of points, and the latitude-longitude bound of a chain of edges.
//
// Free functions are thread-safe; an EdgeCrosser or RectBounder belongs to one thread.
#ifndef ZUD_UTIL_GEOMETRY_S2EDGEUTIL_H_
#define ZUD_UTIL_GEOMETRY_S2EDGEUTIL_H_

#include "util/geometry/s2latlng.h"
#include "util/geometry/s2latlngrect.h"
#include "util/geometry/s2point.h"

namespace zud {
namespace S2 {

// The point of edge ab closest to `x`, where `n` = RobustCrossProd(a, b): the projection onto
// the edge's great circle when it falls inside the edge, else the nearer end (a on a tie).
S2Point GetClosestPoint(const S2Point& x, const S2Point& a, const S2Point& b, const S2Point& n);
S2Point GetClosestPoint(const S2Point& x, const S2Point& a, const S2Point& b);

// The point at angle `radians` from a along the great circle towards b.
S2Point InterpolateAtDistance(double radians, const S2Point& a, const S2Point& b);

// -1 when the edges ab and cd do not cross, 0 when they share a vertex, +1 when they cross at
// a point interior to both.
int RobustCrossing(const S2Point& a, const S2Point& b, const S2Point& c, const S2Point& d);

// Tests a fixed edge ab against the edges of a chain c -> d -> ... fed point by point. The
// crosser keeps its own copies of the points.
class EdgeCrosser {
 public:
  EdgeCrosser(const S2Point& a, const S2Point& b, const S2Point& c);

  // RobustCrossing(a, b, c, d) for the previous point c; d becomes the previous point.
  int RobustCrossing(const S2Point& d);

 private:
  int CrossingSignInternal(const S2Point& d, int acb, int bda);

  S2Point a_;
  S2Point b_;
  S2Point a_cross_b_;
  // Tangents of ab at its ends, computed on first need.
  bool have_tangents_ = false;
  S2Point a_tangent_;
  S2Point b_tangent_;
  S2Point c_;
  int acb_;  // -sign(n . c) of the previous point
};

// The bound of a chain of edges fed vertex by vertex: exact at the vertices, widened where an
// edge may bulge to a latitude beyond both of its ends, plus a rounding margin.
class RectBounder {
 public:
  void AddPoint(const S2Point& b);
  S2LatLngRect GetBound() const;

 private:
  S2Point a_;
  S2LatLng a_latlng_;
  S2LatLngRect bound_;
};

}  // namespace S2
}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2EDGEUTIL_H_
