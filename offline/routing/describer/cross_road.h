// The road crossing a route at one of its segments: of the named roads that leave the
// segment's end, the one meeting the route closest to a right angle (10 degrees at least).
// Also the compass bearing and the angle arithmetic this choice uses. Pure functions over the
// tiles' segments; not thread-safe (segment handles cache their lengths).
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_CROSS_ROAD_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_CROSS_ROAD_H_

#include <utility>
#include <vector>

#include "offline/routing/describer/road_name.h"
#include "offline/routing/describer/road_name_set.h"
#include "offline/routing/tile/road_segment_handle.h"
#include "util/geometry/s2point.h"

namespace zud {

// Points in radians (latitude, longitude).
using PointsRadians = std::vector<std::pair<double, double>>;

// The direction at `a` towards `b`, clockwise from north, in radians in (-pi, pi]; false when
// the points are equal.
bool Bearing(const S2Point& a, const S2Point& b, double* radians);

// The angle in degrees (0 to 360) between the route leaving the first vertex of `route` and the
// candidate arriving at its last vertex, measured from the direction of each within its first
// 10 m; false when either polyline has fewer than two vertices or a direction is undefined.
bool CrossRoadAngleDegrees(const PointsRadians& route, const PointsRadians& candidate,
                           double* degrees);

// Chooses among the successors of `segment` (ferries and car transports excluded) that have
// names to display beyond the route segment's own names; *out gets the chosen road's names
// without the route's. False, *out untouched, when none is at least 10 degrees off.
bool ChooseCrossRoad(RoadSegmentHandle& segment, NameCache* cache, RoadNameSet* out);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_CROSS_ROAD_H_
