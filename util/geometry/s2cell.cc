/*
 * Turns a cell id into a face, an orientation and a (u, v) rectangle, and answers geometric
 * questions from that rectangle. Init does the full conversion, while Subdivide derives four
 * children from a filled cell without decoding each child's id. Vertices, edges, point containment
 * and both bounds read face_ and uv_, so the cell must be filled first. Encoding stores the id
 * alone, and Decode rebuilds the rest through Init.
 */
#include "util/geometry/s2cell.h"

#include <cmath>

#include "util/coding/coder.h"
#include "util/geometry/s2.h"
#include "util/geometry/s2cap.h"
#include "util/geometry/s2cellid_internal.h"
#include "util/geometry/s2coords.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {
namespace {

// asin(sqrt(1/3)): the latitude of the corners of the polar faces.
constexpr double kPoleMinLat = 0.6154797086703871;
constexpr double kThreePiOver4 = 3 * S2::kPiOver4;

// The widening of a computed cell bound: two units of rounding.
constexpr double kBoundMargin = 2 * S2::kDblEpsilon;  // 4.440892098500626e-16

}  // namespace

void S2Cell::Init(S2CellId id) {
  id_ = id;
  int i, j, orientation;
  face_ = static_cast<uint8_t>(id.ToFaceIJOrientation(&i, &j, &orientation));
  orientation_ = static_cast<uint8_t>(orientation);
  level_ = static_cast<uint8_t>(id.level());
  int size = 1 << (S2CellId::kMaxLevel - level_);
  int ij[2] = {i, j};
  for (int d = 0; d < 2; ++d) {
    // (i, j) names some leaf inside the cell, not its corner, so the low bits are masked off: at
    // level 28 size is 4, and i = 6 gives the range 4 to 8.
    int lo = ij[d] & -size;
    uv_[d] = R1Interval(S2::STtoUV(lo * (1.0 / S2::kLimitIJ)),
                        S2::STtoUV((lo + size) * (1.0 / S2::kLimitIJ)));
  }
}

// k = 0, 1, 2, 3 selects the u bounds lo, hi, hi, lo and the v bounds lo, lo, hi, hi.
S2Point S2Cell::GetVertexRaw(int k) const {
  return S2::FaceUVtoXYZ(face_, uv_[0].bound((k >> 1) ^ (k & 1)), uv_[1].bound(k >> 1));
}

// Edges 2 and 3 run towards smaller u and v, so their normals are negated to keep pointing inward.
S2Point S2Cell::GetEdgeRaw(int k) const {
  switch (k & 3) {
    case 0: return S2::GetVNorm(face_, uv_[1].lo());
    case 1: return S2::GetUNorm(face_, uv_[0].hi());
    case 2: return -S2::GetVNorm(face_, uv_[1].hi());
    default: return -S2::GetUNorm(face_, uv_[0].lo());
  }
}

bool S2Cell::Subdivide(S2Cell children[4]) const {
  if (is_leaf()) return false;
  int si, ti;
  id_.GetCenterSiTi(&si, &ti);
  double uv_mid[2] = {S2::STtoUV(S2::SiTitoST(static_cast<unsigned>(si))),
                      S2::STtoUV(S2::SiTitoST(static_cast<unsigned>(ti)))};
  S2CellId id = id_.child_begin();
  for (int pos = 0; pos < 4; ++pos, id = id.next()) {
    S2Cell& child = children[pos];
    child.face_ = face_;
    child.level_ = static_cast<uint8_t>(level_ + 1);
    child.orientation_ = static_cast<uint8_t>(orientation_ ^ S2::kPosToOrientation[pos]);
    child.id_ = id;
    // The child keeps the parent's bound on its own side and takes the midpoint on the other. With
    // orientation 0, position 1 gives ij = 1, so u runs from lo to the middle and v from the
    // middle to hi.
    int ij = S2::kPosToIJ[orientation_][pos];
    int i = ij >> 1;
    int j = ij & 1;
    child.uv_[0].set_bound(i, uv_[0].bound(i));
    child.uv_[0].set_bound(1 - i, uv_mid[0]);
    child.uv_[1].set_bound(j, uv_[1].bound(j));
    child.uv_[1].set_bound(1 - j, uv_mid[1]);
  }
  return true;
}

bool S2Cell::Contains(const S2Point& p) const {
  // A point on the opposite side of the sphere projects to the same (u, v), so the sign along the
  // face's axis is tested before projecting; face 4 needs p[1] < 0. The negated comparisons also
  // reject NaN.
  if (face_ < 3 ? !(p[face_] > 0) : !(p[face_ - 3] < 0)) return false;
  double u, v;
  S2::ValidFaceXYZtoUV(face_, p, &u, &v);
  return u >= uv_[0].lo() - S2::kDblEpsilon && u <= uv_[0].hi() + S2::kDblEpsilon &&
         v >= uv_[1].lo() - S2::kDblEpsilon && v <= uv_[1].hi() + S2::kDblEpsilon;
}

S2Cap S2Cell::GetCapBound() const {
  S2Point center =
      S2::FaceUVtoXYZ(face_, uv_[0].GetCenter(), uv_[1].GetCenter()).Normalize();
  // The cap starts as the centre alone and grows to reach each vertex. The cell's edges are
  // great-circle arcs, so a cap below a hemisphere that holds the vertices holds the whole cell.
  S2Cap cap = S2Cap::FromAxisHeight(center, 0);
  for (int k = 0; k < 4; ++k) cap.AddPoint(GetVertex(k));
  return cap;
}

double S2Cell::GetLatitude(int i, int j) const {
  return S2LatLng::Latitude(S2::FaceUVtoXYZ(face_, uv_[0].bound(i), uv_[1].bound(j)));
}

double S2Cell::GetLongitude(int i, int j) const {
  return S2LatLng::Longitude(S2::FaceUVtoXYZ(face_, uv_[0].bound(i), uv_[1].bound(j)));
}

S2LatLngRect S2Cell::GetRectBound() const {
  // A whole face straddles u = 0 and v = 0, so its vertices don't give the extremes: face 0
  // reaches latitude pi/4 at an edge midpoint, above its corners.
  if (level_ == 0) {
    // Whole faces: fixed rectangles, the latitudes widened by one rounding.
    R1Interval lat;
    S1Interval lng = S1Interval::Full();
    switch (face_) {
      case 0:
        lat = R1Interval(-S2::kPiOver4, S2::kPiOver4);
        lng = S1Interval(-S2::kPiOver4, S2::kPiOver4);
        break;
      case 1:
        lat = R1Interval(-S2::kPiOver4, S2::kPiOver4);
        lng = S1Interval(S2::kPiOver4, kThreePiOver4);
        break;
      case 2:
        lat = R1Interval(kPoleMinLat, S2::kPiOver2);
        break;
      case 3:
        lat = R1Interval(-S2::kPiOver4, S2::kPiOver4);
        lng = S1Interval(kThreePiOver4, -kThreePiOver4);
        break;
      case 4:
        lat = R1Interval(-S2::kPiOver4, S2::kPiOver4);
        lng = S1Interval(-kThreePiOver4, -S2::kPiOver4);
        break;
      default:
        lat = R1Interval(-S2::kPiOver2, -kPoleMinLat);
        break;
    }
    return S2LatLngRect(lat, lng).Expanded(S2LatLng::FromRadians(S2::kDblEpsilon, 0));
  }
  // The latitude extremes lie at the vertices nearest and farthest from the face's u = 0 and
  // v = 0 lines; which ones depends on the signs of the bounds and the direction of each axis.
  double u = uv_[0].lo() + uv_[0].hi();
  double v = uv_[1].lo() + uv_[1].hi();
  // From level 1 down, a cell stays on one side of each centre line, so neither sum is zero. On
  // face 0, where v runs along z, u in [0.2, 0.4] and v in [0.1, 0.3] give i = 0 and j = 1, the
  // northernmost vertex; the opposite vertex is the southernmost.
  int i = (S2::GetUAxis(face_).z() == 0 ? (u < 0) : (u > 0)) ? 1 : 0;
  int j = (S2::GetVAxis(face_).z() == 0 ? (v < 0) : (v > 0)) ? 1 : 0;
  R1Interval lat = R1Interval::FromPointPair(GetLatitude(i, j), GetLatitude(1 - i, 1 - j));
  S1Interval lng = S1Interval::FromPointPair(GetLongitude(i, 1 - j), GetLongitude(1 - i, j));
  // Widening comes before the polar closure, so a latitude that the margin carries to a pole also
  // gets all longitudes.
  return S2LatLngRect(lat, lng)
      .Expanded(S2LatLng::FromRadians(kBoundMargin, kBoundMargin))
      .PolarClosure();
}

void S2Cell::Encode(Encoder* encoder) const {
  encoder->Ensure(sizeof(uint64_t));
  encoder->Put64(id_.id());
}

bool S2Cell::Decode(Decoder* decoder) {
  if (decoder->avail() < sizeof(uint64_t)) return false;
  uint64_t id;
  decoder->Get64(&id);
  // Only a well-formed id names a cell: a face above 5 or a misplaced final bit would index
  // past the face tables.
  if (!S2CellId(id).is_valid()) return false;
  Init(S2CellId(id));
  return true;
}

}  // namespace zud
