/*
 * Widens a polyline on the CPU in two stages: one loop appends the vertices of each segment, then
 * index passes add the segment quads, the bends and the closing joint. The passes share no vertex
 * list; they compute vertex numbers from the count at entry, so they depend on each segment
 * writing five vertices in a fixed order: plus-side start, minus-side start, minus-side end,
 * plus-side end, centre.
 */
#include "map/geometry/extruded_polyline.h"

#include <cmath>
#include <string>

#include "map/geometry/vertex_record_internal.h"

namespace zud {
namespace {

struct IntPoint {
  int32_t x;
  int32_t y;
};

void AppendVertex(VertexDataBuilder& builder, IntPoint p, float side, float texture) {
  uint8_t record[12];
  PutLe16(record, static_cast<uint16_t>(builder.ShiftByZoom(p.x)));
  PutLe16(record + 2, static_cast<uint16_t>(builder.ShiftByZoom(p.y)));
  PutFloat(record + 4, side);
  PutFloat(record + 8, texture);
  builder.AppendVertexBytes(record, sizeof(record));
}

// The bend from direction d1 into d2 turns left when this is above 0.
float Turn(IntPoint d1, IntPoint d2) {
  // Multiplies as floats because int32 products could overflow. From (10, 0) into (0, 5) gives 10
  // * 5 - 0 = 50, a left turn.
  return static_cast<float>(d1.x) * static_cast<float>(d2.y) -
         static_cast<float>(d1.y) * static_cast<float>(d2.x);
}

// Signed overflow is undefined in C++, so extreme coordinates wrap here instead.
IntPoint Minus(IntPoint a, IntPoint b) { return {WrappingSub(a.x, b.x), WrappingSub(a.y, b.y)}; }
IntPoint Plus(IntPoint a, IntPoint b) { return {WrappingAdd(a.x, b.x), WrappingAdd(a.y, b.y)}; }

}  // namespace

Status AddExtrudedPolyline(VertexDataBuilder& builder, std::span<const int32_t> points,
                           int32_t point_count, const PolylineStyle& style) {
  // Halving the array size avoids doubling the count, and the negative test must precede the cast
  // to size_t.
  if (point_count < 0 || static_cast<size_t>(point_count) > points.size() / 2) {
    return Status(kCodeFailure, 0,
                  "polyline of " + std::to_string(point_count) + " points in an array of " +
                      std::to_string(points.size() / 2));
  }
  // Also protects the closing joint below, where n - 2 would wrap.
  if (point_count < 2) return Status();
  const size_t n = static_cast<size_t>(point_count);
  auto point = [&](size_t k) {
    return IntPoint{WrappingSub(points[2 * k], style.origin_x),
                    WrappingSub(points[2 * k + 1], style.origin_y)};
  };

  // Must be read before the first append, since all the indices below count from it.
  const int32_t base = builder.vertex_count();
  float t = 0.0f;
  for (size_t i = 0; i + 1 < n; ++i) {
    const IntPoint p = point(i);
    const IntPoint q = point(i + 1);
    const IntPoint d = Minus(q, p);
    const float length = static_cast<float>(
        std::hypot(static_cast<double>(d.x), static_cast<double>(d.y)));
    IntPoint side;
    // Dividing by a zero length would give no usable offset. The segment still gets its five
    // vertices, widened along x, to keep the numbering intact.
    if (length == 0.0f) {
      side = {TruncateToInt32(style.half_width), 0};
    } else {
      // The side vector is the direction turned a quarter left and scaled to the half width: d =
      // (30, 40) with half width 10 has length 50, so h = 0.2 and side = (-8, 6).
      const float h = style.half_width / length;
      side = {TruncateToInt32(-static_cast<float>(d.y) * h),
              TruncateToInt32(static_cast<float>(d.x) * h)};
    }
    const float t0 = t;
    // Accumulates over the whole polyline, so a segment's texture starts where the previous one
    // ended.
    t = t + length * style.texture_scale;
    const float start = style.use_distance ? t0 : style.texture_constant;
    const float end = style.use_distance ? t : style.texture_constant;
    AppendVertex(builder, Plus(p, side), 0.0f, start);
    AppendVertex(builder, Minus(p, side), 1.0f, start);
    AppendVertex(builder, Minus(q, side), 1.0f, end);
    AppendVertex(builder, Plus(q, side), 0.0f, end);
    AppendVertex(builder, q, 0.5f, end);
  }

  auto index = [&](int64_t v) { return static_cast<uint16_t>(v); };
  for (size_t i = 0; i + 1 < n; ++i) {
    const int64_t b = base + 5 * static_cast<int64_t>(i);
    // Both triangles share the diagonal from b to b + 2; with base 0 the second segment gives 5 6
    // 7 and 5 7 8.
    builder.AddTriangleIndices(index(b), index(b + 1), index(b + 2));
    builder.AddTriangleIndices(index(b), index(b + 2), index(b + 3));
  }
  for (size_t i = 0; i + 2 < n; ++i) {
    const int64_t c = base + 5 * static_cast<int64_t>(i) + 4;
    const IntPoint d1 = Minus(point(i + 1), point(i));
    const IntPoint d2 = Minus(point(i + 2), point(i + 1));
    // The gap opens on the outer side, which is the minus side in a left turn. With base 0, the
    // first bend has c = 4 and joins 2, 6 and 4 when turning left, otherwise 3, 4 and 5.
    if (Turn(d1, d2) > 0.0f) {
      builder.AddTriangleIndices(index(c - 2), index(c + 2), index(c));
    } else {
      builder.AddTriangleIndices(index(c - 1), index(c), index(c + 1));
    }
  }
  if (points[0] == points[2 * (n - 1)] && points[1] == points[2 * (n - 1) + 1]) {
    // The centre of the last segment joins the first segment's start corners, base and base + 1. A
    // closed square of five points with base 0 has c = 19 and, turning left, adds 17, 1, 19.
    const int64_t c = base + 5 * static_cast<int64_t>(n - 2) + 4;
    const IntPoint d1 = Minus(point(n - 1), point(n - 2));
    const IntPoint d2 = Minus(point(1), point(0));
    if (Turn(d1, d2) > 0.0f) {
      builder.AddTriangleIndices(index(c - 2), index(base + 1), index(c));
    } else {
      builder.AddTriangleIndices(index(c - 1), index(c), index(base));
    }
  }
  return Status();
}

}  // namespace zud
