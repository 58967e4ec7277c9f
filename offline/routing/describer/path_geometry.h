// Geometry of a route part's segments: the share of each segment that the part travels, the
// cutting of a segment's polyline at fractions of its length, and the side of the road on
// which the destination lies. Pure functions over plain values; thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_PATH_GEOMETRY_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_PATH_GEOMETRY_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "offline/routing/describer/expanded_path.h"
#include "util/geometry/s2latlng.h"

namespace zud {

// Points in 1e-5 degree (latitude, longitude), in travel order.
using PointsE5 = std::vector<std::pair<int32_t, int32_t>>;

// Where segment i ends: the part's end fraction for the last segment, else 1.0.
double SegmentEndFraction(const ExpandedPath& path, int32_t i);
// The share of segment i travelled: 1.0 less the start fraction (first segment) and less
// 1.0 - end fraction (last segment).
double SegmentShare(const ExpandedPath& path, int32_t i);

// The points between fractions f0 and f1 of the polyline's length: the point at f0, the
// vertices between, and the point at f1 (only the f0 point when f1 <= f0), rounded to 1e-5
// degree. An empty polyline gives no points.
PointsE5 TrimPolyline(const PointsE5& points, double f0, double f1);

// Sides of the destination.
constexpr int32_t kArrivalLeft = 1;
constexpr int32_t kArrivalRight = 2;
constexpr int32_t kArrivalUnknown = 3;
// The side of the last segment's polyline on which `destination` lies, when it lies 2 m to
// 100 m from it (else, and for fewer than two points, unknown).
int32_t ArrivalSideOf(const PointsE5& points, const S2LatLng& destination);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_PATH_GEOMETRY_H_
