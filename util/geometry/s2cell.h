// S2Cell: one cell of the cube-face quadtree as a region, with its face, level, orientation
// and its bounds in face coordinates (u, v). Plain value; thread-safe to share.
//
// Byte encoding: the 8 bytes of the cell id in little-endian order.
#ifndef ZUD_UTIL_GEOMETRY_S2CELL_H_
#define ZUD_UTIL_GEOMETRY_S2CELL_H_

#include <cstdint>

#include "util/geometry/r1interval.h"
#include "util/geometry/s2cellid.h"
#include "util/geometry/s2point.h"
#include "util/geometry/s2region.h"

namespace zud {

class S2Cap;
class S2LatLngRect;

class S2Cell final : public S2Region {
 public:
  // An uninitialised cell (face 0, level 0, id 0); Init or Decode gives it a value.
  S2Cell() = default;
  // `id` must be valid.
  explicit S2Cell(S2CellId id) { Init(id); }
  static S2Cell FromFace(int face) { return S2Cell(S2CellId::FromFace(face)); }

  // Sets the cell to the valid `id`.
  void Init(S2CellId id);

  S2CellId id() const { return id_; }
  int face() const { return face_; }
  int level() const { return level_; }
  int orientation() const { return orientation_; }
  bool is_leaf() const { return level_ == S2CellId::kMaxLevel; }
  // Bounds in u (axis 0) and v (axis 1).
  const R1Interval& bound(int axis) const { return uv_[axis]; }

  // Vertex k = 0..3 counter-clockwise from (u lo, v lo): the cube point, and normalised.
  S2Point GetVertexRaw(int k) const;
  S2Point GetVertex(int k) const { return GetVertexRaw(k).Normalize(); }
  // The inward normal of edge k (from vertex k to vertex k + 1), not normalised.
  S2Point GetEdgeRaw(int k) const;
  // The centre of the cell on the sphere.
  S2Point GetCenter() const { return id_.ToPoint(); }

  // Fills `children` with the four children in curve order; false for a leaf.
  bool Subdivide(S2Cell children[4]) const;

  // Whether `p` lies on this cell's face within its bounds widened by DBL_EPSILON.
  bool Contains(const S2Point& p) const;

  // S2Region.
  S2Cell* Clone() const override { return new S2Cell(*this); }
  S2Cap GetCapBound() const override;
  S2LatLngRect GetRectBound() const override;
  bool Contains(const S2Cell& cell) const override { return id_.contains(cell.id_); }
  bool MayIntersect(const S2Cell& cell) const override { return id_.intersects(cell.id_); }
  bool VirtualContainsPoint(const S2Point& p) const override { return Contains(p); }
  void Encode(Encoder* encoder) const override;
  // Reads 8 bytes; false (the cell unchanged) when fewer remain or they are no valid id.
  bool Decode(Decoder* decoder) override;

 private:
  // Latitude and longitude of the vertex with the u bound `i` and the v bound `j`.
  double GetLatitude(int i, int j) const;
  double GetLongitude(int i, int j) const;

  uint8_t face_ = 0;
  uint8_t level_ = 0;
  uint8_t orientation_ = 0;
  S2CellId id_;
  R1Interval uv_[2];
};

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2CELL_H_
