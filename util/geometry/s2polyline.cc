/*
 * Works on a chain of vertices joined by great-circle edges. Edge i runs from vertex i - 1 to
 * vertex i, so loops over the chain's edges start at 1 and a single vertex has none. Project and
 * GetSuffix return a point with next_vertex, the index of the first vertex after it, which moves
 * on by one when the point equals the end of its edge. Bounds and cell tests feed the vertices in
 * order to helpers that remember the previous one.
 */
#include "util/geometry/s2polyline.h"

#include <cmath>
#include <cstring>

#include "util/coding/coder.h"
#include "util/geometry/s2.h"
#include "util/geometry/s2cap.h"
#include "util/geometry/s2cell.h"
#include "util/geometry/s2edgeutil.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {
namespace {

// Five roundings of the squared norm.
constexpr double kUnitLengthError = 1.1102230246251565e-15;
constexpr size_t kVertexBytes = 3 * sizeof(double);

}  // namespace

S2Polyline::S2Polyline(const std::vector<S2LatLng>& vertices) {
  vertices_.reserve(vertices.size());
  for (const S2LatLng& ll : vertices) vertices_.push_back(ll.ToPoint());
}

// Stops at the first failure and writes to error only then, so the return value alone tells
// whether error was set.
bool S2Polyline::IsValid(S2Error* error) const {
  for (int i = 0; i < num_vertices(); ++i) {
    if (std::fabs(vertex(i).Norm2() - 1) > kUnitLengthError) {
      error->Init(S2Error::kNotUnitLength, "Vertex %d is not unit length", i);
      return false;
    }
  }
  for (int i = 1; i < num_vertices(); ++i) {
    // Only neighbours are compared, so a chain may come back to an earlier vertex.
    if (vertex(i - 1) == vertex(i)) {
      error->Init(S2Error::kDuplicateVertices, "Vertices %d and %d are identical", i - 1, i);
      return false;
    }
    // Opposite points are joined by infinitely many shortest arcs, so no single edge is defined.
    if (vertex(i - 1) == -vertex(i)) {
      error->Init(S2Error::kAntipodalVertices, "Vertices %d and %d are antipodal", i - 1, i);
      return false;
    }
  }
  return true;
}

S2Point S2Polyline::Project(const S2Point& point, int* next_vertex) const {
  if (vertices_.empty()) {
    *next_vertex = 0;
    return point;
  }
  if (num_vertices() == 1) {
    *next_vertex = 1;
    return vertex(0);
  }
  double min_distance = 10;  // more than any angle
  int min_index = -1;
  for (int i = 1; i < num_vertices(); ++i) {
    double d = S2::GetDistance(point, vertex(i - 1), vertex(i)).radians();
    // The strict comparison keeps the earlier edge on a tie. If vertex 1 is nearest and its two
    // edges tie, min_index is 1, and the equality test below then makes next_vertex 2.
    if (d < min_distance) {
      min_distance = d;
      min_index = i;
    }
  }
  if (min_index < 0) min_index = 1;  // every distance NaN: the first edge
  S2Point closest = S2::GetClosestPoint(point, vertex(min_index - 1), vertex(min_index));
  *next_vertex = min_index + (closest == vertex(min_index) ? 1 : 0);
  return closest;
}

S2Point S2Polyline::GetSuffix(double fraction, int* next_vertex) const {
  if (vertices_.empty()) {
    *next_vertex = 0;
    return S2Point();
  }
  if (fraction <= 0) {
    *next_vertex = 1;
    return vertex(0);
  }
  // A NaN fraction fails this test and the one above, and so gives the last vertex.
  if (fraction < 1) {
    double length = 0;
    for (int i = 1; i < num_vertices(); ++i) length += vertex(i - 1).Angle(vertex(i));
    double target = fraction * length;
    for (int i = 1; i < num_vertices(); ++i) {
      double d = vertex(i - 1).Angle(vertex(i));
      // With edges of length 1 and 2 and fraction 0.5, target starts at 1.5, drops to 0.5 after
      // the first edge, and stops 0.5 along the second.
      if (target < d) {
        S2Point p = S2::InterpolateAtDistance(target, vertex(i - 1), vertex(i));
        *next_vertex = i + (p == vertex(i) ? 1 : 0);
        return p;
      }
      target -= d;
    }
  }
  *next_vertex = num_vertices();
  // Also reached for a single vertex, or when rounding leaves target no smaller than the last
  // edge.
  return vertex(num_vertices() - 1);
}

S2Cap S2Polyline::GetCapBound() const { return GetRectBound().GetCapBound(); }

S2LatLngRect S2Polyline::GetRectBound() const {
  S2::RectBounder bounder;
  for (const S2Point& v : vertices_) bounder.AddPoint(v);
  return bounder.GetBound();
}

bool S2Polyline::MayIntersect(const S2Cell& cell) const {
  if (vertices_.empty()) return false;
  for (const S2Point& v : vertices_) {
    // Needed for a chain lying wholly inside the cell, which crosses none of its sides.
    if (cell.Contains(v)) return true;
  }
  S2Point cell_vertices[4];
  for (int k = 0; k < 4; ++k) cell_vertices[k] = cell.GetVertex(k);
  for (int k = 0; k < 4; ++k) {
    // Starting at vertex 0 lets each later call add one edge; & 3 joins corner 3 back to corner 0.
    S2::EdgeCrosser crosser(cell_vertices[k], cell_vertices[(k + 1) & 3], vertex(0));
    for (int i = 1; i < num_vertices(); ++i) {
      // A shared vertex gives 0 and counts as touching.
      if (crosser.RobustCrossing(vertex(i)) >= 0) return true;
    }
  }
  return false;
}

void S2Polyline::Encode(Encoder* encoder) const {
  // One version byte and a four-byte count, then 24 bytes a vertex: two vertices take 53.
  encoder->Ensure(5 + kVertexBytes * vertices_.size());
  encoder->Put8(kCurrentEncodingVersion);
  encoder->Put32(static_cast<uint32_t>(vertices_.size()));
  for (const S2Point& v : vertices_) {
    for (int c = 0; c < 3; ++c) {
      uint64_t bits;
      double d = v[c];
      std::memcpy(&bits, &d, sizeof(bits));
      encoder->Put64(bits);
    }
  }
}

bool S2Polyline::Decode(Decoder* decoder) {
  // The header is read through a copy, so a refusal leaves the caller's decoder where it was.
  Decoder header = *decoder;
  uint8_t version;
  uint32_t count;
  if (!header.Get8(&version) || !header.Get32(&count)) return false;
  if (version > kCurrentEncodingVersion) return false;
  // The count is checked against the bytes left before anything is allocated.
  if (count > header.avail() / kVertexBytes) return false;
  *decoder = header;
  std::vector<S2Point> vertices(count);
  for (S2Point& v : vertices) {
    for (int c = 0; c < 3; ++c) {
      uint64_t bits;
      // Cannot run short, as the count was checked: 50 bytes left admit at most 2 vertices.
      decoder->Get64(&bits);
      std::memcpy(&v[c], &bits, sizeof(double));
    }
  }
  vertices_ = std::move(vertices);
  return true;
}

}  // namespace zud
