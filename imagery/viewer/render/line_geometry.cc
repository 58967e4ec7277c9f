/*
 * Fills the unit disc's fan once at construction, and empties a polyline's vertices and edges
 * together, since edges left behind would index vertices that are gone.
 */
#include "imagery/viewer/render/line_geometry.h"

#include <cmath>

#include "imagery/viewer/gl/math/vector_math.h"

namespace geo_imagery_viewer_lib_render {

LineGeometry::LineGeometry() {
  // 66 triples make 198 floats, so the loop below never reallocates.
  discVertices.reserve(3 * kDiscVertexCount);
  discVertices.insert(discVertices.end(), {0.0f, 0.0f, 1.0f});
  for (int i = 0; i <= kDiscRimSegments; ++i) {
    const double angle = kTwoPi * i / kDiscRimSegments;
    discVertices.push_back(static_cast<float>(std::cos(angle)));
    discVertices.push_back(static_cast<float>(std::sin(angle)));
    discVertices.push_back(0.0f);
  }
}

void LineGeometry::ClearLines() {
  vertices.clear();
  edges.clear();
}

}  // namespace geo_imagery_viewer_lib_render
