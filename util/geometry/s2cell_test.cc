/*
 * Checks cells against independent routes to the same answer. Random ids are built into cells and
 * subdivided, with each child compared to a cell made directly from its id, and the bounds are
 * tested both against exact expected values and against points sampled inside the cell. The
 * encoding test covers a round trip and the rejected inputs, which must leave the cell as it was.
 * Fixed generator seeds make the random ids repeat from run to run.
 */
#include "util/geometry/s2cell.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "util/coding/coder.h"
#include "util/geometry/s2cap.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {
namespace {

constexpr double kPi = 3.141592653589793;
// Has to equal kBoundMargin in s2cell.cc, because the rectangle test compares with exact equality.
constexpr double kMargin = 4.440892098500626e-16;

// Picks a random leaf and climbs to a level from 0 to max_level inclusive. Callers that need
// children pass 29, since a level 30 cell has none.
S2CellId RandomCell(std::mt19937_64& gen, int max_level = 30) {
  int face = static_cast<int>(gen() % 6);
  int i = static_cast<int>(gen() % S2CellId::kMaxSize);
  int j = static_cast<int>(gen() % S2CellId::kMaxSize);
  return S2CellId::FromFaceIJ(face, i, j).parent(static_cast<int>(gen() % (max_level + 1)));
}

// A point of the cell at fractions (a, b) of its u and v ranges.
S2Point PointAt(const S2Cell& cell, double a, double b) {
  // Fraction 0 gives the low bound exactly, while fraction 1 computes lo + (hi - lo), which may
  // differ from hi by rounding.
  double u = cell.bound(0).lo() + a * (cell.bound(0).hi() - cell.bound(0).lo());
  double v = cell.bound(1).lo() + b * (cell.bound(1).hi() - cell.bound(1).lo());
  return S2::FaceUVtoXYZ(cell.face(), u, v).Normalize();
}

TEST(S2CellTest, InitMatchesTheId) {
  std::mt19937_64 gen(11);
  for (int n = 0; n < 1000; ++n) {
    S2CellId id = RandomCell(gen);
    S2Cell cell(id);
    ASSERT_EQ(cell.id(), id);
    ASSERT_EQ(cell.face(), id.face());
    ASSERT_EQ(cell.level(), id.level());
    ASSERT_TRUE(cell.Contains(id.ToPoint()));
    ASSERT_TRUE(cell.Contains(cell.GetCenter()));
    // The vertices sit right on the bounds, and normalising and projecting back can move them
    // slightly outside, which the widening in Contains absorbs.
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(cell.Contains(cell.GetVertex(k)));
  }
  S2Cell face1 = S2Cell::FromFace(1);
  EXPECT_EQ(face1.bound(0), R1Interval(-1, 1));
  EXPECT_EQ(face1.bound(1), R1Interval(-1, 1));
  // This is the point opposite the face's centre, which projects to (0, 0) within the bounds, so
  // only the sign test can reject it.
  EXPECT_FALSE(face1.Contains(S2Point(0, -1, 0)));
}

TEST(S2CellTest, SubdivideGivesChildrenInsideTheParent) {
  std::mt19937_64 gen(12);
  for (int n = 0; n < 500; ++n) {
    S2Cell parent(RandomCell(gen, 29));
    S2Cell children[4];
    ASSERT_TRUE(parent.Subdivide(children));
    S2CellId id = parent.id().child_begin();
    for (int k = 0; k < 4; ++k, id = id.next()) {
      const S2Cell& child = children[k];
      ASSERT_EQ(child.id(), id);
      // The same as a cell built from the child's id.
      S2Cell direct(id);
      ASSERT_EQ(child.orientation(), direct.orientation());
      ASSERT_EQ(child.level(), direct.level());
      for (int d = 0; d < 2; ++d) {
        // Subdivide gets its inner bounds from the centre coordinates and Init from masked leaf
        // coordinates, so the comparison allows a few units of rounding.
        ASSERT_DOUBLE_EQ(child.bound(d).lo(), direct.bound(d).lo());
        ASSERT_DOUBLE_EQ(child.bound(d).hi(), direct.bound(d).hi());
      }
      ASSERT_TRUE(parent.Contains(child));
      ASSERT_TRUE(child.Contains(child.GetCenter()));
      ASSERT_TRUE(parent.Contains(child.GetCenter()));
      for (int v = 0; v < 4; ++v) ASSERT_TRUE(parent.Contains(child.GetVertex(v)));
    }
  }
  // FromFaceIJ returns a level 30 id, for which Subdivide must refuse.
  S2Cell leaf(S2CellId::FromFaceIJ(4, 7, 9));
  S2Cell children[4];
  EXPECT_FALSE(leaf.Subdivide(children));
}

TEST(S2CellTest, FaceRectBoundsAreTheFixedRectangles) {
  // e is the widening of whole-face latitudes; longitudes aren't widened. The latitude bound at a
  // pole stays at pi/2 in the table because a latitude can't go past it.
  const double q = kPi / 4, t = 3 * kPi / 4, e = 2.220446049250313e-16;
  const double pole = 0.6154797086703871;
  struct Case {
    int face;
    double lat_lo, lat_hi, lng_lo, lng_hi;
  } cases[] = {
      {0, -q - e, q + e, -q, q},         {1, -q - e, q + e, q, t},
      {2, pole - e, kPi / 2, -kPi, kPi}, {3, -q - e, q + e, t, -t},
      {4, -q - e, q + e, -t, -q},        {5, -kPi / 2, -pole + e, -kPi, kPi},
  };
  for (const Case& c : cases) {
    S2LatLngRect r = S2Cell::FromFace(c.face).GetRectBound();
    EXPECT_EQ(r.lat().lo(), c.lat_lo) << c.face;
    EXPECT_EQ(r.lat().hi(), c.lat_hi) << c.face;
    EXPECT_EQ(r.lng().lo(), c.lng_lo) << c.face;
    EXPECT_EQ(r.lng().hi(), c.lng_hi) << c.face;
  }
  // Face 3's longitudes wrap through +-pi.
  EXPECT_TRUE(S2Cell::FromFace(3).GetRectBound().lng().is_inverted());
  EXPECT_TRUE(S2Cell::FromFace(3).GetRectBound().Contains(S2LatLng::FromRadians(0, kPi)));
}

TEST(S2CellTest, RectBoundIsTheVertexBoundWidenedByTwoRoundings) {
  // A cell away from the poles and from +-pi: its latitude extremes are at vertices.
  S2Cell cell(S2CellId::FromLatLng(S2LatLng::FromDegrees(20, 30)).parent(10));
  // Starting values of 10 and -10 lie outside every latitude and longitude in radians, so the
  // first vertex replaces them.
  double lat_lo = 10, lat_hi = -10, lng_lo = 10, lng_hi = -10;
  for (int k = 0; k < 4; ++k) {
    S2LatLng ll = S2LatLng::FromPoint(cell.GetVertexRaw(k));
    lat_lo = std::min(lat_lo, ll.lat().radians());
    lat_hi = std::max(lat_hi, ll.lat().radians());
    lng_lo = std::min(lng_lo, ll.lng().radians());
    lng_hi = std::max(lng_hi, ll.lng().radians());
  }
  S2LatLngRect r = cell.GetRectBound();
  // Exact equality works because GetRectBound takes its extremes from these same unnormalised
  // vertices before adding the margin.
  EXPECT_EQ(r.lat().lo(), lat_lo - kMargin);
  EXPECT_EQ(r.lat().hi(), lat_hi + kMargin);
  EXPECT_EQ(r.lng().lo(), lng_lo - kMargin);
  EXPECT_EQ(r.lng().hi(), lng_hi + kMargin);

  // A cell touching the pole has all longitudes.
  S2LatLngRect polar = S2Cell(S2CellId::FromPoint(S2Point(0, 0, 1)).parent(3)).GetRectBound();
  // The face centre is the pole, and this level 3 cell has a corner there. A longitude means
  // nothing at that corner, so the vertex longitudes alone would not bound the cell.
  EXPECT_TRUE(polar.lng().is_full());
  EXPECT_EQ(polar.lat().hi(), kPi / 2);
}

TEST(S2CellTest, BoundsHoldSampledPointsOfTheCell) {
  std::mt19937_64 gen(13);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int n = 0; n < 400; ++n) {
    // The first 100 cells stay at levels 0 to 3, so that whole faces and large cells, where edges
    // bulge most in latitude, are well represented.
    S2Cell cell(RandomCell(gen, n < 100 ? 3 : 30));
    S2LatLngRect rect = cell.GetRectBound();
    S2Cap cap = cell.GetCapBound();
    // Samples 0 to 3 are the corners (0, 0), (1, 0), (0, 1) and (1, 1), samples 4 to 7 lie on the
    // low v edge, and the rest fall anywhere in the cell.
    for (int s = 0; s < 50; ++s) {
      // Edges and corners included.
      double a = s < 4 ? (s & 1) : unit(gen), b = s < 4 ? (s >> 1) : s < 8 ? 0 : unit(gen);
      S2Point p = PointAt(cell, a, b);
      ASSERT_TRUE(rect.VirtualContainsPoint(p)) << cell.id().ToString();
      ASSERT_TRUE(cap.Contains(p)) << cell.id().ToString();
    }
  }
}

TEST(S2CellTest, EncodingRoundTripsAndShortOrBadBytesFail) {
  S2Cell cell(S2CellId::FromLatLng(S2LatLng::FromDegrees(-33, 151)).parent(12));
  Encoder encoder;
  cell.Encode(&encoder);
  ASSERT_EQ(encoder.length(), 8u);
  uint64_t raw;
  std::memcpy(&raw, encoder.base(), 8);
  EXPECT_EQ(raw, cell.id().id());  // little-endian host
  S2Cell decoded;
  Decoder decoder(encoder.base(), encoder.length());
  ASSERT_TRUE(decoded.Decode(&decoder));
  EXPECT_EQ(decoded.id(), cell.id());
  EXPECT_EQ(decoded.bound(0), cell.bound(0));
  EXPECT_EQ(decoder.avail(), 0u);

  S2Cell unchanged(S2CellId::FromFace(2));
  Decoder seven(encoder.base(), 7);
  EXPECT_FALSE(unchanged.Decode(&seven));
  EXPECT_EQ(unchanged.id(), S2CellId::FromFace(2));
  // The length is checked before anything is read, so a short input consumes no bytes.
  EXPECT_EQ(seven.avail(), 7u);

  // In turn: no final 1 bit at all, face 6 (top bits 110), face 7 (top bits 111), and a final bit
  // at odd position 1.
  for (uint64_t bad : {uint64_t{0}, uint64_t{0xd000000000000000ULL}, uint64_t{0xffffffffffffffffULL},
                       uint64_t{0x1000000000000002ULL}}) {
    Decoder d(&bad, sizeof(bad));
    EXPECT_FALSE(unchanged.Decode(&d)) << std::hex << bad;
    EXPECT_EQ(unchanged.id(), S2CellId::FromFace(2));
  }
}

}  // namespace
}  // namespace zud
