// Extruded roads: polylines turned into triangle strips whose vertices carry a centre-line
// position, an extrusion vector of fixed length (255, longer at caps and mitres) that the
// renderer scales to the road's width, a vertex code and the distance along the road; and
// copies of roads already built with another 8-bit attribute and other widths.
//
// Packed road vertex (12 bytes, 20 with widths), little-endian:
//   0  int16  x = truncate(coord_scale * x), low 16 bits
//   2  int16  y, likewise
//   4  uint16 attribute16
//   6  uint8  attribute8
//   7  uint8  vertex code (no end-cap mark in this layout)
//   8  uint16 PackSignedFloatToUint16(distance * texture_coord_scale)
//   10 uint8  extrusion x: truncate(255 * (x * 0.0013864839 + 0.5)); 11: extrusion y
//   12 4 x uint8 width_high, 16: 4 x uint8 width_low (with widths only)
//
// Float road vertex (20 bytes, 28 with widths):
//   0  float  x = coord_scale * x;  4: y;  8: distance, not scaled
//   12 uint16 attribute16;  14 uint8 attribute8
//   15 uint8  vertex code, + 8 at the end-cap vertices
//   16 uint16 big-endian extrusion x: truncate(65535 * (x * 0.0013864839 + 0.5)); 18: y
//   20 4 x uint8 width_high, 24: 4 x uint8 width_low (with widths only)
//
// 0.0013864839 is 1 / (2 * sqrt(2) * 255): extrusions within +-255 * sqrt(2) map to [0, 1].
// Vertex codes: 0 and 1 cap corners (left, right), 2 and 3 segment ends, 4 and 5 joint sides,
// 6 joint pivot. Cap vertices carry a negative distance: -1 at the start, -(L + 2) at the end.
//
// Arithmetic is single precision in a fixed order (the build turns off contraction), so every
// architecture writes the same bytes. Not thread-safe beyond the builder's own rule.
#ifndef ZUD_MAP_GEOMETRY_EXTRUDED_ROADS_H_
#define ZUD_MAP_GEOMETRY_EXTRUDED_ROADS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "map/geometry/vertex_data_builder.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// The biases of the extrusion encoding (0.5 and 0.5), set up once at load time.
struct GeometryUtilConstants {
  float extrusion_bias_x;
  float extrusion_bias_y;
};
const GeometryUtilConstants& GetGeometryUtilConstants();

// The settings every vertex of one call carries.
struct RoadVertexParams {
  uint16_t attribute16 = 0;
  uint8_t attribute8 = 0;
  bool has_widths = false;
  std::array<uint8_t, 4> width_high = {};
  std::array<uint8_t, 4> width_low = {};
  bool packed = true;  // packed layout; false: float layout
  VertexDataBuilder* builder = nullptr;
};

// How the strips of one call are laid out.
struct RoadStyle {
  int32_t origin_x = 0;  // subtracted from every point
  int32_t origin_y = 0;
  float offset = 0.0f;  // sideways shift of the centre line
  int32_t start_cap = 0;  // 1, 2 and 4 draw a cap; any other value none
  int32_t end_cap = 0;
  bool pivot_twice = false;  // bevel joints write their pivot vertex twice
};

// Clamps `v` to +-131068, adds 131068 and quarters it (in double), at most 65535: 0 and 1 give
// 32767, 4 gives 32768, -1 gives 32766.
uint16_t PackSignedFloatToUint16(float v);

// Packs four widths w into v = truncate((w / 255) * 65535) (negative gives 0), low 16 bits:
// high bytes v >> 8 and low bytes v & 0xff, in width order. 255 gives ff ff, 128.5 gives 81 00.
void PackRoadWidths(std::span<const float, 4> widths, RoadVertexParams* params);

// Bytes of one road vertex in the layout of `packed` and `has_widths`: 12, 20, 20 or 28.
size_t RoadRecordSize(bool packed, bool has_widths);

// Appends the roads of `points` (x, y pairs; an odd last value is ignored) into
// params.builder: road k covers points [breaks[k - 1], breaks[k]), the first starting at 0
// and the last ending at the last point. Each road of two or more points becomes a strip;
// every road, whatever its point count, adds one vertex mark. Returns the road count
// (breaks.size() + 1). An error when `breaks` is not ascending within [0, point count], with
// nothing appended.
StatusOr<int32_t> AddExtrudedRoads(std::span<const int32_t> points,
                                   std::span<const int32_t> breaks, const RoadStyle& style,
                                   const RoadVertexParams& params);

// Appends again the vertices of roads first_road .. first_road + road_count - 1 (numbered by
// the builder's vertex marks, copies included), records of RoadRecordSize(packed, widths !=
// null), with attribute8 replaced and, when `widths` is given, the width words replaced by
// its packed widths; one mark per copied road. An error, with nothing appended, when the roads
// are not among the existing marks or their records are not inside the written bytes.
Status CopyExtrudedRoads(VertexDataBuilder& builder, bool packed, int32_t first_road,
                         int32_t road_count, uint8_t attribute8,
                         const RoadVertexParams* widths);

}  // namespace zud

#endif  // ZUD_MAP_GEOMETRY_EXTRUDED_ROADS_H_
