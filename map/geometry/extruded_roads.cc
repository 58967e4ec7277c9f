/*
 * Turns road polylines into triangle-strip vertices and duplicates roads that are already built.
 * AddExtrudedRoads checks all breaks first, then EmitStrip walks each road once, from start
 * through joints to end, and RoadVertexWriter encodes each vertex in the chosen layout and appends
 * it to the builder. After each road a vertex mark is set. Those marks are the sole record of
 * where a road begins and ends, and CopyExtrudedRoads relies on them to find the bytes to copy and
 * patch.
 */
#include "map/geometry/extruded_roads.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "map/geometry/vertex_record_internal.h"

namespace zud {
namespace {

constexpr float kExtrusionToUnit = 0.0013864839f;  // 1 / (2 * sqrt(2) * 255)
constexpr float kNormalLength = 255.0f;

bool DrawsCap(int32_t cap) { return cap == 1 || cap == 2 || cap == 4; }

// The normal of the segment from a to b, of length 255 (zero for a zero-length segment), and
// its length.
struct Segment {
  Vec2 d;
  float length;
  Vec2 normal;
  // Turns the normal back a quarter, giving the segment's direction at length 255: d = (10, 0) has
  // normal (0, 255) and tangent (255, 0).
  Vec2 tangent() const { return {normal.y, -normal.x}; }
};

Segment SegmentOf(Vec2 a, Vec2 b) {
  Segment s;
  s.d = b - a;
  s.length = std::sqrt(s.d.x * s.d.x + s.d.y * s.d.y);
  // Avoids a division by zero. With a zero normal the vertices of this segment collapse onto the
  // centre line.
  if (s.length == 0.0f) {
    s.normal = {0.0f, 0.0f};
  } else {
    const float inverse = 1.0f / s.length;
    s.normal = {(-s.d.y * inverse) * kNormalLength, (s.d.x * inverse) * kNormalLength};
  }
  return s;
}

// Zero extrusion gives 127 (127.5 truncated), 255 gives 217 and -255 gives 37. The clamp keeps
// rounding at the ends of the range from wrapping the byte.
uint8_t ExtrusionByte(float v, float bias) {
  return static_cast<uint8_t>(std::clamp(TruncateToInt32(255.0f * (v * kExtrusionToUnit + bias)),
                                         0, 255));
}

// The same mapping at 16 bits: zero extrusion gives 32767.
uint16_t ExtrusionWord(float v, float bias) {
  return static_cast<uint16_t>(
      std::clamp(TruncateToInt32(65535.0f * (v * kExtrusionToUnit + bias)), 0, 65535));
}

// Writes the vertices of one call in its layout.
class RoadVertexWriter {
 public:
  RoadVertexWriter(const RoadVertexParams& params, float offset)
      : params_(params),
        offset_(offset),
        bias_(GetGeometryUtilConstants()),
        coord_scale_(params.builder->coord_scale()),
        texture_coord_scale_(params.builder->texture_coord_scale()) {}

  // Rescales `v` to the length of the sideways offset.
  Vec2 Offset(Vec2 v) const {
    if (offset_ == 0.0f) return {0.0f, 0.0f};
    // A zero vector comes from a zero-length segment or from two normals that cancel in a full
    // reversal; scaling it would divide by zero.
    if (v.x == 0.0f && v.y == 0.0f) return v;
    // An offset of 2 turns (0, 255) into (0, 2); a negative offset shifts to the other side.
    return v * (offset_ / std::sqrt(v.x * v.x + v.y * v.y));
  }

  void Emit(Vec2 position, Vec2 extrusion, uint8_t code, float distance, bool end_cap_mark) {
    // Large enough for the longest record, the float layout's 20 bytes plus 8 for widths.
    uint8_t record[28];
    size_t size;
    if (params_.packed) {
      PutLe16(record, static_cast<uint16_t>(TruncateToInt32(coord_scale_ * position.x)));
      PutLe16(record + 2, static_cast<uint16_t>(TruncateToInt32(coord_scale_ * position.y)));
      PutLe16(record + 4, params_.attribute16);
      record[6] = params_.attribute8;
      record[7] = code;
      PutLe16(record + 8, PackSignedFloatToUint16(distance * texture_coord_scale_));
      record[10] = ExtrusionByte(extrusion.x, bias_.extrusion_bias_x);
      record[11] = ExtrusionByte(extrusion.y, bias_.extrusion_bias_y);
      size = 12;
    } else {
      PutFloat(record, coord_scale_ * position.x);
      PutFloat(record + 4, coord_scale_ * position.y);
      PutFloat(record + 8, distance);
      PutLe16(record + 12, params_.attribute16);
      record[14] = params_.attribute8;
      record[15] = static_cast<uint8_t>(code + (end_cap_mark ? 8 : 0));
      PutBe16(record + 16, ExtrusionWord(extrusion.x, bias_.extrusion_bias_x));
      PutBe16(record + 18, ExtrusionWord(extrusion.y, bias_.extrusion_bias_y));
      size = 20;
    }
    // The widths follow either layout directly. The final size must agree with RoadRecordSize,
    // which CopyExtrudedRoads uses as its stride.
    if (params_.has_widths) {
      std::memcpy(record + size, params_.width_high.data(), 4);
      std::memcpy(record + size + 4, params_.width_low.data(), 4);
      size += 8;
    }
    params_.builder->AppendVertexBytes(record, size);
  }

 private:
  // Held by reference, so the params must outlive the writer, and their builder must be set before
  // construction, which already reads its scales.
  const RoadVertexParams& params_;
  const float offset_;
  const GeometryUtilConstants& bias_;
  const float coord_scale_;
  const float texture_coord_scale_;
};

// ((q - o) . (x - o)) / |q - o|^2; a zero-length q - o gives NaN, which no comparison accepts.
float Projection(Vec2 o, Vec2 q, Vec2 x) {
  const Vec2 oq = q - o;
  const Vec2 ox = x - o;
  return Dot(oq, ox) / Dot(oq, oq);
}

// The joint at p between the segments `in` (from `before`) and `out` (towards `after`).
void EmitJoint(RoadVertexWriter& out_vertices, const RoadStyle& style, bool packed, Vec2 before,
               Vec2 p, Vec2 after, const Segment& in, const Segment& out, float distance) {
  // The sum of the two normals points along the bisector of the bend; it is zero when the road
  // turns straight back.
  const Vec2 m = in.normal + out.normal;
  const bool left = in.d.x * out.d.y - in.d.y * out.d.x > 0.0f;
  const float m_dot_n2 = Dot(m, out.normal);
  // A mitre serves bends of up to 90 degrees in the packed layout. The bound on m_dot_n2 also
  // keeps the division below away from zero.
  if (packed && m_dot_n2 > 1.0f && Dot(in.d, out.d) >= 0.0f) {
    // Scales m so that its part along the outgoing normal is 255 (65025 is 255 squared), which
    // makes the edges of both segments meet at the tip. Turning left from (10, 0) to (0, 10) gives
    // m = (-255, 255), m_dot_n2 = 65025 and mitre = (-255, 255); a straight road gives the plain
    // normal.
    const Vec2 mitre = m * (65025.0f / m_dot_n2);
    const Vec2 inner = left ? p + mitre : p - mitre;
    // The inner tip must lie before the middle of both neighbouring segments, or the mitre would
    // reach too far back along a short one. At a right angle the projection is 255 / length, so
    // both segments must be longer than 510. A zero-length neighbour fails this test and gets the
    // bevel.
    if (Projection(p, before, inner) < 0.5f && Projection(p, after, inner) < 0.5f) {
      const Vec2 j = p + out_vertices.Offset(mitre);
      out_vertices.Emit(j, -mitre, 5, distance, false);
      out_vertices.Emit(j, mitre, 4, distance, false);
      return;
    }
  }
  // The bevel ends the incoming segment at a, starts the outgoing one at b and fills the outer
  // wedge around the pivot v.
  const Vec2 a = p + out_vertices.Offset(in.normal);
  const Vec2 v = p + out_vertices.Offset(m);
  const Vec2 b = p + out_vertices.Offset(out.normal);
  const Vec2 zero = {0.0f, 0.0f};
  out_vertices.Emit(a, -in.normal, 5, distance, false);
  out_vertices.Emit(a, in.normal, 4, distance, false);
  if (left) {
    // In a left turn the wedge lies on the right, so the right corner at a is repeated to make a,
    // v and b's right corner consecutive in the strip. In a right turn the left corner was written
    // last and needs no repeat.
    out_vertices.Emit(a, -in.normal, 5, distance, false);
    out_vertices.Emit(v, zero, 6, distance, false);
    // A bevel writes six vertices, or seven with the second pivot, which shifts the alternating
    // winding of the strip after it.
    if (style.pivot_twice) out_vertices.Emit(v, zero, 6, distance, false);
  } else {
    out_vertices.Emit(v, zero, 6, distance, false);
    if (style.pivot_twice) out_vertices.Emit(v, zero, 6, distance, false);
    out_vertices.Emit(b, out.normal, 4, distance, false);
  }
  out_vertices.Emit(b, -out.normal, 5, distance, false);
  out_vertices.Emit(b, out.normal, 4, distance, false);
}

// The strip of points [first, end) of `points` (end - first >= 2).
void EmitStrip(std::span<const int32_t> points, size_t first, size_t end, const RoadStyle& style,
               const RoadVertexParams& params) {
  // Subtracts the origin as integers before converting, since a float holds whole numbers exactly
  // only up to 2^24.
  auto point = [&](size_t k) {
    return Vec2{static_cast<float>(WrappingSub(points[2 * k], style.origin_x)),
                static_cast<float>(WrappingSub(points[2 * k + 1], style.origin_y))};
  };
  RoadVertexWriter out(params, style.offset);

  Segment segment = SegmentOf(point(first), point(first + 1));
  const Vec2 start = point(first) + out.Offset(segment.normal);
  const Vec2 n0 = segment.normal;
  const Vec2 t0 = segment.tangent();
  if (DrawsCap(style.start_cap)) {
    // The first vertex is written twice, as is the last one of the strip. The repeats form
    // zero-area triangles, so strips that follow one another in one buffer can be drawn without a
    // visible link.
    out.Emit(start, -t0 - n0, 1, -1.0f, false);
    out.Emit(start, -t0 - n0, 1, -1.0f, false);
    out.Emit(start, -t0 + n0, 0, -1.0f, false);
  } else {
    out.Emit(start, -n0, 3, 0.0f, false);
  }
  // Follows the cap corners or the repeated vertex. A two-point road thus has 6 vertices without
  // caps and 10 with both.
  out.Emit(start, -n0, 3, 0.0f, false);
  out.Emit(start, n0, 2, 0.0f, false);

  float distance = 0.0f;
  for (size_t k = first + 1; k + 1 < end; ++k) {
    // Measured along the original centre line, so a sideways offset does not change the distances.
    distance += segment.length;
    const Segment next = SegmentOf(point(k), point(k + 1));
    EmitJoint(out, style, params.packed, point(k - 1), point(k), point(k + 1), segment, next,
              distance);
    // Carries the outgoing segment over as the next joint's incoming one; after the loop it is the
    // last segment, which the end of the strip uses.
    segment = next;
  }
  distance += segment.length;

  const Vec2 n = segment.normal;
  const Vec2 t = segment.tangent();
  const Vec2 finish = point(end - 1) + out.Offset(n);
  if (DrawsCap(style.end_cap)) {
    // At most -2 even for a road of length 0, so it cannot be mistaken for the -1 of a start cap.
    const float cap_distance = -(distance + 2.0f);
    out.Emit(finish, -n, 3, distance, true);
    out.Emit(finish, n, 2, distance, true);
    out.Emit(finish, t - n, 1, cap_distance, true);
    out.Emit(finish, t + n, 0, cap_distance, true);
    out.Emit(finish, t + n, 0, cap_distance, true);
  } else {
    out.Emit(finish, -n, 3, distance, false);
    out.Emit(finish, n, 2, distance, false);
    out.Emit(finish, n, 2, distance, false);
  }
}

Status InvalidRoads(const std::string& message) { return Status(kCodeFailure, 0, message); }

}  // namespace

const GeometryUtilConstants& GetGeometryUtilConstants() {
  // Initialised on the first call and alive until the program ends, so each writer can keep a
  // reference.
  static const GeometryUtilConstants constants = {0.5f, 0.5f};
  return constants;
}

uint16_t PackSignedFloatToUint16(float v) {
  // std::clamp would let NaN through, and converting NaN to an integer is undefined.
  if (std::isnan(v)) v = 0.0f;
  const float clamped = std::clamp(v, -131068.0f, 131068.0f);
  // One step of the result covers 4 units: -131068 gives 0 and 131068 gives 65534. The sum is
  // taken in double so that small distances are not rounded away beside the large bias.
  const double quarter = (static_cast<double>(clamped) + 131068.0) * 0.25;
  return static_cast<uint16_t>(std::min(quarter, 65535.0));
}

void PackRoadWidths(std::span<const float, 4> widths, RoadVertexParams* params) {
  for (size_t i = 0; i < 4; ++i) {
    // The later cap of 4294967040 is the largest float below 2^32, which keeps the conversion to
    // uint32_t defined.
    const float scaled = (widths[i] / 255.0f) * 65535.0f;
    // Converted as unsigned: negative (and NaN) widths give 0.
    const uint32_t v = scaled > 0.0f ? static_cast<uint32_t>(std::min(scaled, 4294967040.0f)) : 0;
    // Only the low 16 bits are kept, so a width above 255 wraps: 510 scales to 131070 and is
    // stored as ff fe.
    params->width_high[i] = static_cast<uint8_t>((v & 0xffff) >> 8);
    params->width_low[i] = static_cast<uint8_t>(v & 0xff);
  }
  // From here on each record written with these params grows by 8 bytes.
  params->has_widths = true;
}

size_t RoadRecordSize(bool packed, bool has_widths) {
  return (packed ? 12 : 20) + (has_widths ? 8 : 0);
}

StatusOr<int32_t> AddExtrudedRoads(std::span<const int32_t> points,
                                   std::span<const int32_t> breaks, const RoadStyle& style,
                                   const RoadVertexParams& params) {
  const size_t point_count = points.size() / 2;
  int64_t previous = 0;
  for (int32_t b : breaks) {
    // All breaks are checked before anything is appended. `previous` starts at 0, so a negative
    // break fails the first test and the cast sees no negative value. Equal breaks are allowed and
    // give an empty road.
    if (b < previous || static_cast<uint64_t>(b) > point_count) {
      return InvalidRoads("road break " + std::to_string(b) + " is not ascending within the " +
                          std::to_string(point_count) + " points");
    }
    previous = b;
  }
  size_t start = 0;
  for (size_t k = 0; k <= breaks.size(); ++k) {
    // The road after the last break runs to the last point: six points with breaks 2 and 3 give
    // [0, 2), [2, 3) and [3, 6).
    const size_t end = k < breaks.size() ? static_cast<size_t>(breaks[k]) : point_count;
    if (end - start >= 2) EmitStrip(points, start, end, style, params);
    // Set even when no strip was written, so that road numbers and marks stay in step.
    params.builder->MarkVertexCount();
    start = end;
  }
  return static_cast<int32_t>(breaks.size() + 1);
}

Status CopyExtrudedRoads(VertexDataBuilder& builder, bool packed, int32_t first_road,
                         int32_t road_count, uint8_t attribute8,
                         const RoadVertexParams* widths) {
  if (road_count <= 0) return Status();
  const size_t record = RoadRecordSize(packed, widths != nullptr);
  const auto marks = builder.vertex_marks();
  // Added in 64 bits because the sum of two int32 values could overflow.
  if (first_road < 0 || static_cast<int64_t>(first_road) + road_count >
                            static_cast<int64_t>(marks.size())) {
    return InvalidRoads("roads " + std::to_string(first_road) + " + " +
                        std::to_string(road_count) + " are not among the " +
                        std::to_string(marks.size()) + " built roads");
  }
  const size_t last = static_cast<size_t>(first_road) + static_cast<size_t>(road_count) - 1;
  // A mark counts vertices, so mark times record size is the road's end in bytes. Checking the
  // last road covers the earlier ones as long as the marks do not descend.
  if (static_cast<uint64_t>(marks[last]) * record > builder.bytes().size()) {
    return InvalidRoads("road " + std::to_string(last) + " has records past the written bytes");
  }
  // Where attribute8 and the widths sit in the two layouts; these offsets must follow any change
  // to Emit.
  const size_t attribute_at = packed ? 6 : 14;
  const size_t widths_at = packed ? 12 : 20;
  for (size_t r = static_cast<size_t>(first_road); r <= last; ++r) {
    // Read the marks afresh: each copy appends one.
    const auto current = builder.vertex_marks();
    // A road starts at the mark of the road before it, and the first road at vertex 0.
    const size_t from = r == 0 ? 0 : static_cast<size_t>(current[r - 1]);
    const size_t to = static_cast<size_t>(current[r]);
    // Guards the unsigned subtraction, which would wrap if a mark were below its predecessor.
    const size_t vertices = to > from ? to - from : 0;
    const size_t copy = builder.AppendCopyOfBytes(from * record, vertices * record);
    for (size_t v = 0; v < vertices; ++v) {
      // The pointer is fetched after the append, from an offset, so it does not depend on the
      // storage staying in place while it grows.
      uint8_t* vertex = builder.MutableBytesAt(copy + v * record);
      vertex[attribute_at] = attribute8;
      if (widths != nullptr) {
        std::memcpy(vertex + widths_at, widths->width_high.data(), 4);
        std::memcpy(vertex + widths_at + 4, widths->width_low.data(), 4);
      }
    }
    // The new mark makes the copy a road of its own that can be copied again. It goes after the
    // existing marks, so the numbers up to `last` keep their meaning during the loop.
    builder.MarkVertexCount();
  }
  return Status();
}

}  // namespace zud
