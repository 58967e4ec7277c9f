/*
 * Picks a crossing road by comparing directions. ChooseCrossRoad() goes through the successors of
 * a segment, strips the route's names from each, and hands both polylines to
 * CrossRoadAngleDegrees(). That takes one bearing near the start of the route and one near the end
 * of the candidate, and turns their difference into degrees. All angles stay in radians until that
 * last step.
 */
#include "offline/routing/describer/cross_road.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "offline/routing/describer/step_notes.h"
#include "util/geometry/s1angle.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2predicates.h"

namespace zud {
namespace {

constexpr double kAheadMeters = 10.0;
constexpr double kMinimumDegrees = 10.0;
constexpr double kRadiansToDegrees = 57.29577951308232;

S2Point PointOf(const std::pair<double, double>& p) {
  return S2LatLng::FromRadians(p.first, p.second).ToPoint();
}

// The vertex reached walking from vertex `from` towards vertex `to` once 10 m are covered
// (lengths on the plane tangent at `from`), or `to` when the polyline ends first.
size_t Ahead(const PointsRadians& points, size_t from, size_t to) {
  const double scale = std::cos(points[from].first) * kEarthRadiusMeters;
  const int step = to > from ? 1 : -1;
  double walked = 0.0;
  for (size_t v = from; v != to;) {
    const size_t w = static_cast<size_t>(static_cast<long>(v) + step);
    const double dlat = (points[w].first - points[v].first) * kEarthRadiusMeters;
    const double dlng = (points[w].second - points[v].second) * scale;
    walked += std::sqrt(dlat * dlat + dlng * dlng);
    if (walked >= kAheadMeters) return w;
    v = w;
  }
  return to;
}

double Normalized(double radians) { return S1Angle::Radians(radians).Normalized().radians(); }

}  // namespace

// Coming from the south pole means heading north at `a`, and a turn counts positive to the left,
// so the sign is flipped. With `b` due east the turn is -90 degrees and the bearing 90.
bool Bearing(const S2Point& a, const S2Point& b, double* radians) {
  if (a == b) return false;
  *radians = Normalized(-S2::TurnAngle(S2Point(0, 0, -1), a, b));
  return std::isfinite(*radians);
}

bool CrossRoadAngleDegrees(const PointsRadians& route, const PointsRadians& candidate,
                           double* degrees) {
  if (route.size() < 2 || candidate.size() < 2) return false;
  const size_t last = candidate.size() - 1;
  const S2Point start = PointOf(route[0]);
  const S2Point end = PointOf(candidate[last]);
  double r = 0.0, c = 0.0;
  if (!Bearing(start, PointOf(route[Ahead(route, 0, route.size() - 1)]), &r)) return false;
  if (!Bearing(end, PointOf(candidate[Ahead(candidate, last, 0)]), &c)) return false;
  double angle = 0.0;
  // Coinciding ends have no direction between them, so the two bearings are compared without k.
  if (std::fabs(candidate[last].first - route[0].first) <= 1e-15 &&
      std::fabs(candidate[last].second - route[0].second) <= 1e-15) {
    angle = Normalized(c - r);
  } else {
    double k = 0.0;
    if (!Bearing(end, start, &k)) return false;
    // Each part is reduced on its own but the sum is not, hence results up to 360. For c = 0, k =
    // -146 and r = 90 degrees, 146 + 124 gives 270.
    angle = Normalized(c - k) + Normalized(k - r);
  }
  *degrees = std::fabs(angle) * kRadiansToDegrees;
  return true;
}

bool ChooseCrossRoad(RoadSegmentHandle& segment, NameCache* cache, RoadNameSet* out) {
  const RoadNameSet route_names = RoadNameSet::FromSegment(segment, cache);
  PointsRadians route;
  segment.GetPolyline(&route);
  double best = 180.0;
  bool chosen = false;
  for (std::unique_ptr<RoadSegmentHandle>& candidate : segment.GetSuccessors()) {
    if (candidate->HasNoteOfKind(kNoteKindFerry) ||
        candidate->HasNoteOfKind(kNoteKindCarTransport)) {
      continue;
    }
    RoadNameSet names = RoadNameSet::FromSegment(*candidate, cache);
    if (names.IsEmptyForDisplay() || !names.RemoveNamesOf(route_names.names())) continue;
    PointsRadians points;
    candidate->GetPolyline(&points);
    double degrees = 0.0;
    if (!CrossRoadAngleDegrees(route, points, &degrees) || degrees < kMinimumDegrees) continue;
    // The comparison is strict, so of two equally good roads the earlier successor stays.
    if (std::fabs(90.0 - degrees) < best) {
      best = std::fabs(90.0 - degrees);
      *out = names;
      chosen = true;
    }
  }
  return chosen;
}

}  // namespace zud
