// S2Polyline: a chain of unit points joined by great-circle edges, as a region (bounds and cell
// intersection; it contains no cell and no point), with projection of a point onto it and the
// point at a fraction of its length. Plain value once built; thread-safe to read.
//
// Byte encoding (5 + 24 n bytes, little-endian):
//   +---------+-----------------+---------------------------------+
//   | version | vertex count n  | n vertices: x, y, z as doubles  |
//   | 1 byte  | 4 bytes         | 24 bytes each                   |
//   +---------+-----------------+---------------------------------+
// with version 1; a reader accepts versions up to 1 and copies the vertices unvalidated.
#ifndef ZUD_UTIL_GEOMETRY_S2POLYLINE_H_
#define ZUD_UTIL_GEOMETRY_S2POLYLINE_H_

#include <vector>

#include "util/geometry/s2error.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2point.h"
#include "util/geometry/s2region.h"

namespace zud {

class S2Polyline final : public S2Region {
 public:
  static constexpr unsigned char kCurrentEncodingVersion = 1;

  // No vertices.
  S2Polyline() = default;
  // The vertices as given; nothing is validated (see IsValid).
  explicit S2Polyline(const std::vector<S2Point>& vertices) : vertices_(vertices) {}
  explicit S2Polyline(const std::vector<S2LatLng>& vertices);

  int num_vertices() const { return static_cast<int>(vertices_.size()); }
  const S2Point& vertex(int k) const { return vertices_[static_cast<size_t>(k)]; }
  const std::vector<S2Point>& vertices() const { return vertices_; }

  // True when every vertex has unit length (within 1.1102230246251565e-15 in its squared norm)
  // and no two neighbours are equal or antipodal; otherwise false with the first failure in
  // `*error` (codes of S2Error).
  bool IsValid(S2Error* error) const;

  // The point of the polyline closest to `point` and, in `*next_vertex`, the index of the
  // vertex after it (the end vertex of its edge, or the one after when it is that vertex).
  // The first of equally near edges wins. Without vertices (which decoded bytes may give) the
  // result is `point` itself with next vertex 0.
  S2Point Project(const S2Point& point, int* next_vertex) const;

  // The point at `fraction` of the polyline's length from its start, with the index of the
  // vertex after it: vertex 0 and 1 for fraction <= 0, the last vertex and n for fraction >= 1.
  // Needs at least one vertex.
  S2Point GetSuffix(double fraction, int* next_vertex) const;

  // S2Region.
  S2Polyline* Clone() const override { return new S2Polyline(*this); }
  S2Cap GetCapBound() const override;
  S2LatLngRect GetRectBound() const override;
  bool Contains(const S2Cell& cell) const override { return false; }
  bool MayIntersect(const S2Cell& cell) const override;
  bool VirtualContainsPoint(const S2Point& p) const override { return false; }
  void Encode(Encoder* encoder) const override;
  // False (the polyline unchanged) on a short buffer, a version above 1 or a count that the
  // bytes left cannot hold.
  bool Decode(Decoder* decoder) override;

 private:
  std::vector<S2Point> vertices_;
};

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2POLYLINE_H_
