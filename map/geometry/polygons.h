// Polygons and polygon edges: triangles the Java side has already formed (by point indices, or
// by consecutive point triples) and outlines, written into vertex data builders as
// non-indexed triangle lists and line lists. None adds indices or vertex marks.
//
// Records, little-endian:
//   attribute vertex         8   int16 x, int16 y, uint8 attribute8, uint8 kind, uint16 0
//   position vertex          4   int16 x, int16 y
//   colour vertex            8   int16 x, int16 y, colour bytes R, G, B, A
//   float attribute vertex  12   float x, float y, uint8 attribute8, uint8 0, uint16 0
//   textured vertex         16   float x, float y, float u, float v
// The kind is 0 in the first builder of AddPolygon, 2 in its second, 1 for outline vertices.
// 16-bit positions are (point - origin) shifted right by a builder's zoom, low 16 bits.
//
// Triangle input: with a non-empty `indices`, triangle t uses the points indices[3t .. 3t + 2],
// each masked with 0x7fffffff; with an empty one, points 3t, 3t + 1, 3t + 2. Every writer
// checks the point numbers before appending anything: a number outside the points is an error
// and nothing is written.
//
// Not thread-safe beyond the builders' own rule.
#ifndef ZUD_MAP_GEOMETRY_POLYGONS_H_
#define ZUD_MAP_GEOMETRY_POLYGONS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "map/geometry/vertex_data_builder.h"
#include "util/status.h"

namespace zud {

// Java's ARGB (0xAARRGGBB) as 0xAABBGGRR, which stored little-endian gives R, G, B, A.
uint32_t SwapRedBlue(uint32_t argb);

struct TriangleInput {
  std::span<const int32_t> points;   // x, y pairs
  std::span<const int32_t> indices;  // three point numbers per triangle, or empty
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  bool reverse = false;  // the first builder gets each triangle as C, B, A
};

// Attribute vertices into `builder` (kind 0, reversed when asked) and `second` (kind 2, always
// A, B, C); either may be null. Both get positions shifted by the zoom of `builder`, or of
// `second` when `builder` is null.
Status AddPolygon(const TriangleInput& input, uint8_t attribute8, VertexDataBuilder* builder,
                  VertexDataBuilder* second);

// As AddPolygon, with position vertices into a `builder` without colour, colour vertices of
// `color` into one with colour, and colour vertices of `second_color` into `second`.
Status AddIndexedPolygon(const TriangleInput& input, uint32_t color, uint32_t second_color,
                         VertexDataBuilder* builder, VertexDataBuilder* second);

// Float attribute vertices at (point - origin), whatever the builder's zoom.
Status AddAreaPolygon(const TriangleInput& input, uint8_t attribute8, VertexDataBuilder& builder);

// Float positions as given (no origin): float attribute vertices, or, with `texture_coords`
// (u, v pairs by point number, at least as long as `points`), textured vertices.
Status AddAreaPolygonFloat(std::span<const float> points,
                           std::optional<std::span<const float>> texture_coords,
                           std::span<const int32_t> indices, bool reverse, uint8_t attribute8,
                           VertexDataBuilder& builder);

// One outline: the first `count` points of `loop` (x, y pairs) as the segments p0p1, p1p2, ...
// of a line list (p0, p1, p1, p2, ..., p[n-2], p[n-1]), not closed. A count below 2 writes
// nothing; a negative count or one past the points is an error.
Status AddPolygonEdge(std::span<const int32_t> loop, int32_t count, int32_t origin_x,
                      int32_t origin_y, uint32_t color, VertexDataBuilder& builder);
// The same with attribute vertices of kind 1.
Status AddPolyEdge(std::span<const int32_t> loop, int32_t count, int32_t origin_x,
                   int32_t origin_y, uint8_t attribute8, VertexDataBuilder& builder);
// Whether an outline of `count` points fits a loop of `loop_values` ints: the check the edge
// writers make, for callers that check every outline before writing any.
Status CheckOutline(size_t loop_values, int32_t count);

}  // namespace zud

#endif  // ZUD_MAP_GEOMETRY_POLYGONS_H_
