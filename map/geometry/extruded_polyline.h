// The extruded polyline: one polyline as an indexed triangle list whose width is applied here,
// five vertices per segment (two corners at each end and the centre at its end) and a joint
// triangle on the outer side of every bend.
//
// Polyline vertex, 12 bytes, little-endian:
//   0  int16  x relative to the origin, shifted right by the builder's zoom, low 16 bits
//   2  int16  y, likewise
//   4  float  side: 0.0, 1.0, or 0.5 at the centre
//   8  float  texture coordinate
//
// Not thread-safe beyond the builder's own rule.
#ifndef ZUD_MAP_GEOMETRY_EXTRUDED_POLYLINE_H_
#define ZUD_MAP_GEOMETRY_EXTRUDED_POLYLINE_H_

#include <cstdint>
#include <span>

#include "map/geometry/vertex_data_builder.h"
#include "util/status.h"

namespace zud {

struct PolylineStyle {
  float half_width = 0.0f;
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  float texture_scale = 1.0f;     // texture coordinate per unit of length
  float texture_constant = 0.0f;  // the texture coordinate when use_distance is false
  bool use_distance = false;
};

// Appends the first `point_count` points of `points` (x, y pairs) as an extruded polyline with
// its triangle indices (vertex numbers truncated to 16 bits); a polyline whose first and last
// points are equal also joins its last segment to its first. Fewer than two points append
// nothing. An error, with nothing appended, when `point_count` is negative or exceeds the
// points.
Status AddExtrudedPolyline(VertexDataBuilder& builder, std::span<const int32_t> points,
                           int32_t point_count, const PolylineStyle& style);

}  // namespace zud

#endif  // ZUD_MAP_GEOMETRY_EXTRUDED_POLYLINE_H_
