/*
 * Cuts polylines and finds the destination's side by lifting the E5 points to the unit sphere as
 * an S2Polyline, so that fractions and projections follow great circles, not degrees. TrimPolyline
 * rounds its points back to E5 as it gives them out, while ArrivalSideOf stays on the sphere and
 * turns the angle to meters with kEarthRadius. The segment functions need just the path's size and
 * its two fractions.
 */
#include "offline/routing/describer/path_geometry.h"

#include <cmath>

#include "util/geometry/s2polyline.h"
#include "util/geometry/s2predicates.h"

namespace zud {
namespace {

constexpr double kEarthRadius = 6371010.0;
constexpr double kRadiansToE5 = 57.29577951308232 * 100000.0;

std::vector<S2Point> ToPoints(const PointsE5& points) {
  std::vector<S2Point> out;
  out.reserve(points.size());
  for (const auto& [lat, lng] : points) out.push_back(S2LatLng::FromE5(lat, lng).ToPoint());
  return out;
}

std::pair<int32_t, int32_t> ToE5(const S2Point& point) {
  const S2LatLng ll = S2LatLng::FromPoint(point);
  return {static_cast<int32_t>(std::lround(ll.lat().radians() * kRadiansToE5)),
          static_cast<int32_t>(std::lround(ll.lng().radians() * kRadiansToE5))};
}

}  // namespace

double SegmentEndFraction(const ExpandedPath& path, int32_t i) {
  return i == path.Size() - 1 ? path.EndFraction() : 1.0;
}

double SegmentShare(const ExpandedPath& path, int32_t i) {
  double share = 1.0;
  if (i == 0) share -= path.StartFraction();
  // Not an else: in a path of one segment both cuts fall on it. From 0.25 to 0.75 the share is 1.0
  // - 0.25 - (1.0 - 0.75) = 0.5.
  if (i == path.Size() - 1) share -= 1.0 - path.EndFraction();
  return share;
}

PointsE5 TrimPolyline(const PointsE5& points, double f0, double f1) {
  PointsE5 out;
  if (points.empty()) return out;
  const S2Polyline polyline(ToPoints(points));
  int first_next = 0;
  out.push_back(ToE5(polyline.GetSuffix(f0, &first_next)));
  if (f1 > f0) {
    int last_next = 0;
    const S2Point last = polyline.GetSuffix(f1, &last_next);
    // GetSuffix sets the index of the vertex after the cut, so the loop copies what lies between
    // the cuts. For f1 = 1.0 that index is num_vertices: the last vertex is copied here and comes
    // again as `last`.
    for (int k = first_next; k < last_next && k < polyline.num_vertices(); ++k) {
      out.push_back(ToE5(polyline.vertex(k)));
    }
    out.push_back(ToE5(last));
  }
  return out;
}

int32_t ArrivalSideOf(const PointsE5& points, const S2LatLng& destination) {
  if (points.size() < 2) return kArrivalUnknown;
  const S2Polyline polyline(ToPoints(points));
  const S2Point candidate = destination.ToPoint();
  int k = 0;
  const S2Point projected = polyline.Project(candidate, &k);
  // Project sets k to the vertex after the projected point. When the nearest point is the last
  // vertex, k is num_vertices and there is no segment ahead to judge by.
  if (k >= polyline.num_vertices() || k < 1) return kArrivalUnknown;
  const double meters =
      S2LatLng::FromPoint(projected).GetDistance(destination).radians() * kEarthRadius;
  // Written as a negated range so that a NaN distance also gives unknown.
  if (!(meters >= 2.0 && meters <= 100.0)) return kArrivalUnknown;
  const S2Point& v1 = polyline.vertex(k - 1);
  const S2Point& v = polyline.vertex(k);
  // Nearest to an inner vertex, one segment alone could misjudge the side at a bend. The
  // destination is on the right when v2, candidate and v lie counterclockwise around v1, which
  // holds when two of the three tests do.
  if (k >= 2 && projected == v1) {
    if (candidate == v1) return kArrivalLeft;
    const S2Point& v2 = polyline.vertex(k - 2);
    const int votes = (S2::RobustCCW(candidate, v1, v2) >= 0 ? 1 : 0) +
                      (S2::RobustCCW(v, v1, candidate) >= 0 ? 1 : 0) +
                      (S2::RobustCCW(v2, v1, v) >= 1 ? 1 : 0);
    return votes >= 2 ? kArrivalRight : kArrivalLeft;
  }
  return S2::RobustCCW(candidate, v, v1) > 0 ? kArrivalRight : kArrivalLeft;
}

}  // namespace zud
