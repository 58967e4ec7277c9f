// LineGeometry: 3D polylines given as (longitude, latitude, altitude) vertices and index-pair
// edges, with the GL buffers that draw them as rail strips and discs. The buffers are made on
// the GL thread when the geometry is first drawn; the rest is a plain value of one thread.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_LINE_GEOMETRY_H_
#define ZUD_IMAGERY_VIEWER_RENDER_LINE_GEOMETRY_H_

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "imagery/viewer/gl/gl_buffer.h"

namespace geo_imagery_viewer_lib_render {

// The disc is a fan of its centre and 65 rim points (the first repeated at the end).
inline constexpr int kDiscRimSegments = 64;
inline constexpr int kDiscVertexCount = kDiscRimSegments + 2;
// The height of a line geometry at construction, in metres.
inline constexpr double kLineGeometryHeight = 2.8;

class LineGeometry {
 public:
  // Builds the unit disc; no GL call.
  LineGeometry();
  LineGeometry(const LineGeometry&) = delete;
  LineGeometry& operator=(const LineGeometry&) = delete;

  // Empties the vertices and the edges; the buffers stay.
  void ClearLines();

  std::vector<std::pair<int32_t, int32_t>> edges;
  double height = kLineGeometryHeight;
  // Absent until the geometry is first drawn.
  std::unique_ptr<GlBuffer> discBuffer;
  std::unique_ptr<GlBuffer> stripBuffer;
  // kDiscVertexCount triples: the centre (0, 0, 1), then the rim points (cos a, sin a, 0) for
  // a = 2 pi i / 64, i = 0..64. The third value is the line program's edge coordinate.
  std::vector<float> discVertices;
  // (longitude in degrees, latitude in degrees, altitude in metres).
  std::vector<std::array<double, 3>> vertices;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_LINE_GEOMETRY_H_
