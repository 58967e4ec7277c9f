/*
 * Turns triangles and outlines into packed vertex records and appends them to one or two builders.
 * Triangles resolves a plain point list or an index list into corner numbers, and the writers
 * check all their input before the first append, so a call that returns a failure has added
 * nothing. Most writers store 16-bit positions relative to an origin and shifted by a builder's
 * zoom, while the area writers store unshifted floats. Outlines come out as line lists, with inner
 * points doubled.
 */
#include "map/geometry/polygons.h"

#include <string>

#include "map/geometry/vertex_record_internal.h"

namespace zud {
namespace {

// Stored in byte 5 of an attribute record: triangles in the first builder get 0, outlines 1 and
// triangles in the second builder 2.
constexpr uint8_t kFirstBuilderKind = 0;
constexpr uint8_t kOutlineKind = 1;
constexpr uint8_t kSecondBuilderKind = 2;

// The triangles of one call: their count and the point number of each corner.
class Triangles {
 public:
  // `point_values` counts coordinates, two to a point: 12 values are 6 points, or two triangles
  // when there are no indices.
  Triangles(size_t point_values, std::span<const int32_t> indices)
      : point_values_(point_values), point_count_(point_values / 2), indices_(indices) {}

  // Both divisions drop an incomplete last triangle: 14 values or 7 indices still give 2.
  size_t count() const { return indices_.empty() ? point_values_ / 6 : indices_.size() / 3; }
  size_t Corner(size_t triangle, size_t corner) const {
    const size_t at = 3 * triangle + corner;
    // The top bit of an index is ignored, so 0x80000002 means point 2. Check() applies the same
    // mask, and the two must stay alike for its bound to hold here.
    return indices_.empty() ? at : static_cast<size_t>(indices_[at] & 0x7fffffff);
  }

  Status Check() const {
    // Without indices the corners run up to 3 * count() - 1, which is below the point count by
    // construction.
    if (indices_.empty()) return Status();
    // Covers just the indices of whole triangles; one or two left over are neither checked nor
    // used.
    for (size_t i = 0; i < count() * 3; ++i) {
      const size_t point = static_cast<size_t>(indices_[i] & 0x7fffffff);
      if (point >= point_count_) {
        return Status(kCodeFailure, 0,
                      "triangle index " + std::to_string(point) + " outside the " +
                          std::to_string(point_count_) + " points");
      }
    }
    return Status();
  }

  // Calls write(point) for the corners of every triangle, in C, B, A order when `reverse`.
  template <typename Write>
  void ForEachCorner(bool reverse, Write&& write) const {
    for (size_t t = 0; t < count(); ++t) {
      // Reversing swaps the corners within a triangle, 0, 1, 2 becoming 2, 1, 0, which flips its
      // winding; the triangles keep their order.
      for (size_t j = 0; j < 3; ++j) write(Corner(t, reverse ? 2 - j : j));
    }
  }

 private:
  size_t point_values_;
  size_t point_count_;
  std::span<const int32_t> indices_;
};

// A point of an int array made relative to the origin and shifted by the zoom of `zoom_of`.
struct ShortPosition {
  uint16_t x;
  uint16_t y;
};

ShortPosition ShiftedPoint(std::span<const int32_t> points, size_t point, int32_t origin_x,
                           int32_t origin_y, const VertexDataBuilder& zoom_of) {
  // The origin is taken off before the shift and the narrowing. The cast keeps the low 16 bits, so
  // a shifted value of -1 is stored as 0xFFFF.
  return {static_cast<uint16_t>(zoom_of.ShiftByZoom(WrappingSub(points[2 * point], origin_x))),
          static_cast<uint16_t>(
              zoom_of.ShiftByZoom(WrappingSub(points[2 * point + 1], origin_y)))};
}

void AppendAttributeVertex(VertexDataBuilder& builder, ShortPosition p, uint8_t attribute8,
                           uint8_t kind) {
  // Zeroed first because bytes 6 and 7 are not set below and would otherwise hold stray stack
  // contents.
  uint8_t record[8] = {};
  PutLe16(record, p.x);
  PutLe16(record + 2, p.y);
  record[4] = attribute8;
  record[5] = kind;
  builder.AppendVertexBytes(record, sizeof(record));
}

void AppendPositionVertex(VertexDataBuilder& builder, ShortPosition p) {
  uint8_t record[4];
  PutLe16(record, p.x);
  PutLe16(record + 2, p.y);
  builder.AppendVertexBytes(record, sizeof(record));
}

void AppendColourVertex(VertexDataBuilder& builder, ShortPosition p, uint32_t argb) {
  uint8_t record[8];
  PutLe16(record, p.x);
  PutLe16(record + 2, p.y);
  PutLe32(record + 4, SwapRedBlue(argb));
  builder.AppendVertexBytes(record, sizeof(record));
}

void AppendFloatAttributeVertex(VertexDataBuilder& builder, float x, float y,
                                uint8_t attribute8) {
  // Bytes 9 to 11 stay zero as padding after the attribute.
  uint8_t record[12] = {};
  PutFloat(record, x);
  PutFloat(record + 4, y);
  record[8] = attribute8;
  builder.AppendVertexBytes(record, sizeof(record));
}

// Calls write(position) for the line-list vertices of the first `count` points of `loop`.
template <typename Write>
Status ForEachOutlineVertex(std::span<const int32_t> loop, int32_t count, int32_t origin_x,
                            int32_t origin_y, const VertexDataBuilder& builder, Write&& write) {
  // Must precede the loop, which reads loop[2 * i + 1] without a check of its own.
  ZUD_RETURN_IF_ERROR(CheckOutline(loop.size(), count));
  // A single point has no segment, so it is accepted and writes nothing.
  if (count < 2) return Status();
  const size_t n = static_cast<size_t>(count);
  for (size_t i = 0; i < n; ++i) {
    const ShortPosition p = ShiftedPoint(loop, i, origin_x, origin_y, builder);
    write(p);
    // An inner point ends one segment and starts the next: four points give 0 1 1 2 2 3, or 2 * (n
    // - 1) vertices. The loop is not closed here; for that its last counted point must repeat the
    // first.
    if (i > 0 && i + 1 < n) write(p);
  }
  return Status();
}

// The two-builder triangle writers: checks the triangles, then calls write_first for the
// corners into `builder` (reversed when asked) and write_second for those into `second`, both
// with positions shifted by the zoom of `builder`, or of `second` when `builder` is null.
template <typename WriteFirst, typename WriteSecond>
Status ForBothBuilders(const TriangleInput& input, const VertexDataBuilder* builder,
                       const VertexDataBuilder* second, WriteFirst&& write_first,
                       WriteSecond&& write_second) {
  const Triangles triangles(input.points.size(), input.indices);
  ZUD_RETURN_IF_ERROR(triangles.Check());
  // One zoom serves both builders, so their positions agree even if `second` has a different zoom.
  const VertexDataBuilder* zoom_of = builder != nullptr ? builder : second;
  // With no builder at all, bad indices are still reported, but there is nothing to write.
  if (zoom_of == nullptr) return Status();
  auto position = [&](size_t point) {
    return ShiftedPoint(input.points, point, input.origin_x, input.origin_y, *zoom_of);
  };
  if (builder != nullptr) {
    triangles.ForEachCorner(input.reverse, [&](size_t point) { write_first(position(point)); });
  }
  if (second != nullptr) {
    // `input.reverse` does not apply here; the second builder always gets the corners in their
    // given order.
    triangles.ForEachCorner(false, [&](size_t point) { write_second(position(point)); });
  }
  return Status();
}

}  // namespace

// Alpha and green stay in place: 0xff112233 becomes 0xff332211. Applying it twice restores the
// input.
uint32_t SwapRedBlue(uint32_t argb) {
  return (argb & 0xff00ff00u) | ((argb >> 16) & 0xffu) | ((argb & 0xffu) << 16);
}

Status AddPolygon(const TriangleInput& input, uint8_t attribute8, VertexDataBuilder* builder,
                  VertexDataBuilder* second) {
  // The lambdas dereference the builders, either of which may be null; ForBothBuilders calls each
  // one only when its builder is present.
  return ForBothBuilders(
      input, builder, second,
      [&](ShortPosition p) {
        AppendAttributeVertex(*builder, p, attribute8, kFirstBuilderKind);
      },
      [&](ShortPosition p) {
        AppendAttributeVertex(*second, p, attribute8, kSecondBuilderKind);
      });
}

Status AddIndexedPolygon(const TriangleInput& input, uint32_t color, uint32_t second_color,
                         VertexDataBuilder* builder, VertexDataBuilder* second) {
  // Decides the record size for the whole call: 8 bytes with a colour, 4 without, in which case
  // `color` is unused. The second builder always gets 8-byte coloured records.
  const bool with_colour = builder != nullptr && builder->has_color();
  return ForBothBuilders(
      input, builder, second,
      [&](ShortPosition p) {
        if (with_colour) {
          AppendColourVertex(*builder, p, color);
        } else {
          AppendPositionVertex(*builder, p);
        }
      },
      [&](ShortPosition p) { AppendColourVertex(*second, p, second_color); });
}

Status AddAreaPolygon(const TriangleInput& input, uint8_t attribute8,
                      VertexDataBuilder& builder) {
  const Triangles triangles(input.points.size(), input.indices);
  ZUD_RETURN_IF_ERROR(triangles.Check());
  triangles.ForEachCorner(input.reverse, [&](size_t point) {
    // Floats hold integers exactly only up to 2^24, so an offset of 16777217 is stored as
    // 16777216. Subtracting the origin as integers first keeps nearby points exact.
    AppendFloatAttributeVertex(
        builder, static_cast<float>(WrappingSub(input.points[2 * point], input.origin_x)),
        static_cast<float>(WrappingSub(input.points[2 * point + 1], input.origin_y)),
        attribute8);
  });
  return Status();
}

Status AddAreaPolygonFloat(std::span<const float> points,
                           std::optional<std::span<const float>> texture_coords,
                           std::span<const int32_t> indices, bool reverse, uint8_t attribute8,
                           VertexDataBuilder& builder) {
  const Triangles triangles(points.size(), indices);
  ZUD_RETURN_IF_ERROR(triangles.Check());
  // One index addresses both arrays, so the texture list must be at least as long as the point
  // list; extra values are ignored.
  if (texture_coords.has_value() && texture_coords->size() < points.size()) {
    return Status(kCodeFailure, 0,
                  std::to_string(texture_coords->size()) + " texture coordinates for " +
                      std::to_string(points.size()) + " point coordinates");
  }
  triangles.ForEachCorner(reverse, [&](size_t point) {
    const float x = points[2 * point];
    const float y = points[2 * point + 1];
    if (!texture_coords.has_value()) {
      AppendFloatAttributeVertex(builder, x, y, attribute8);
      return;
    }
    // With texture coordinates the record grows from 12 to 16 bytes and `attribute8` is not
    // stored. The choice is the same for every vertex of a call, so the records it adds have one
    // size.
    uint8_t record[16];
    PutFloat(record, x);
    PutFloat(record + 4, y);
    PutFloat(record + 8, (*texture_coords)[2 * point]);
    PutFloat(record + 12, (*texture_coords)[2 * point + 1]);
    builder.AppendVertexBytes(record, sizeof(record));
  });
  return Status();
}

Status CheckOutline(size_t loop_values, int32_t count) {
  // An odd last value is not a point: 7 values allow a count of up to 3.
  if (count < 0 || static_cast<size_t>(count) > loop_values / 2) {
    return Status(kCodeFailure, 0,
                  "outline of " + std::to_string(count) + " points in a loop of " +
                      std::to_string(loop_values / 2));
  }
  return Status();
}

// Takes `color` as ARGB; its red and blue are swapped when the vertex is written.
Status AddPolygonEdge(std::span<const int32_t> loop, int32_t count, int32_t origin_x,
                      int32_t origin_y, uint32_t color, VertexDataBuilder& builder) {
  return ForEachOutlineVertex(loop, count, origin_x, origin_y, builder, [&](ShortPosition p) {
    AppendColourVertex(builder, p, color);
  });
}

Status AddPolyEdge(std::span<const int32_t> loop, int32_t count, int32_t origin_x,
                   int32_t origin_y, uint8_t attribute8, VertexDataBuilder& builder) {
  return ForEachOutlineVertex(loop, count, origin_x, origin_y, builder, [&](ShortPosition p) {
    AppendAttributeVertex(builder, p, attribute8, kOutlineKind);
  });
}

}  // namespace zud
