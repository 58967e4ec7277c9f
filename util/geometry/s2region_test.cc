// Intervals, caps and rectangles: edge cases as tables, encodings, and the cell tests of caps
// and rectangles against dense sampling of the cells.
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "util/coding/coder.h"
#include "util/geometry/r1interval.h"
#include "util/geometry/s1interval.h"
#include "util/geometry/s2cap.h"
#include "util/geometry/s2cell.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {
namespace {

constexpr double kPi = 3.141592653589793;

// A bound of -pi is stored as pi except in the full interval, so a point on the date line has one
// form. An interval with lo > hi runs upward through pi, and its length is hi - lo + 2 pi: (3, -3)
// gives about 0.283. Length -1 tells the empty interval from a single point, whose length is 0.
TEST(S1IntervalTest, ConstructionAndLengths) {
  struct Case {
    double lo, hi;         // constructor arguments
    double want_lo, want_hi;
    double length;
  } cases[] = {
      {-kPi, 0, kPi, 0, kPi},           // -pi turns into pi: everything but the upper half
      {-kPi, kPi, -kPi, kPi, 2 * kPi},  // full stays full
      {kPi, -kPi, kPi, -kPi, -1},       // empty
      {0, -kPi, 0, kPi, kPi},
      {1, 1, 1, 1, 0},
      {3, -3, 3, -3, 2 * kPi - 6},
  };
  for (const Case& c : cases) {
    S1Interval s(c.lo, c.hi);
    EXPECT_EQ(s.lo(), c.want_lo) << c.lo << " " << c.hi;
    EXPECT_EQ(s.hi(), c.want_hi) << c.lo << " " << c.hi;
    EXPECT_DOUBLE_EQ(s.GetLength(), c.length) << c.lo << " " << c.hi;
    EXPECT_TRUE(s.is_valid());
  }
  // The lower half is stored as (pi, 0), so lo exceeds hi and containment must accept points on
  // either side of the wrap.
  S1Interval lower(-kPi, 0);
  EXPECT_TRUE(lower.is_inverted());
  EXPECT_TRUE(lower.Contains(-0.5));
  EXPECT_TRUE(lower.Contains(kPi));
  EXPECT_FALSE(lower.Contains(0.5));
  EXPECT_EQ(S1Interval::Empty().GetLength(), -1);
  EXPECT_EQ(S1Interval::Full().GetLength(), 2 * kPi);
  // The plain mean of 3 and -3 is 0, on the opposite side of the circle; an inverted interval
  // needs its centre moved by pi.
  EXPECT_EQ(S1Interval(3, -3).GetCenter(), kPi);
  EXPECT_EQ(S1Interval(1, 2).GetCenter(), 1.5);
}

// AddPoint extends whichever end is nearer going round the circle, and FromPointPair takes the
// shorter of the two arcs between its points.
TEST(S1IntervalTest, AddPointAndPointPairs) {
  S1Interval s(0, 1);
  s.AddPoint(-kPi);  // nearer from hi
  EXPECT_EQ(s, S1Interval(0, kPi));
  S1Interval t(0, 1);
  // The point is 0.5 below lo but about 4.78 above hi going round, so lo moves.
  t.AddPoint(-0.5);
  EXPECT_EQ(t, S1Interval(-0.5, 1));
  S1Interval e;
  e.AddPoint(2);
  EXPECT_EQ(e, S1Interval(2, 2));
  EXPECT_EQ(S1Interval::FromPointPair(1, -1), S1Interval(-1, 1));
  // Directly from -3 to 3 is 6 radians, through pi only about 0.283, so the result is the inverted
  // interval.
  EXPECT_EQ(S1Interval::FromPointPair(3, -3), S1Interval(3, -3));
  EXPECT_EQ(S1Interval::FromPointPair(-kPi, 3), S1Interval(3, kPi));
}

// Each relation is tried with ordinary, inverted, full and empty operands, since an inverted
// interval needs its own comparisons. The empty interval is contained in others but intersects
// none.
TEST(S1IntervalTest, ContainmentIntersectionUnionAndExpansion) {
  S1Interval a(0, 1), b(2, 3), wrap(3, -3), full = S1Interval::Full(), empty;
  EXPECT_TRUE(full.Contains(wrap));
  EXPECT_FALSE(a.Contains(wrap));
  EXPECT_TRUE(wrap.Contains(S1Interval(3.1, -3.1)));
  EXPECT_TRUE(wrap.Contains(S1Interval(3.1, 3.12)));
  EXPECT_FALSE(empty.Contains(S1Interval(1, 1)));
  EXPECT_TRUE(a.Contains(empty));
  EXPECT_FALSE(a.Intersects(b));
  EXPECT_TRUE(wrap.Intersects(S1Interval(-3.1, 0)));
  EXPECT_FALSE(wrap.Intersects(empty));
  // Disjoint intervals are joined across the smaller gap: 1 to 2 is 1 radian, while 3 up to 0
  // through pi is about 3.28.
  EXPECT_EQ(a.Union(b), S1Interval(0, 3));
  EXPECT_EQ(b.Union(wrap), S1Interval(2, -3));
  EXPECT_EQ(a.Union(S1Interval(0.5, -0.5)), S1Interval(0, -0.5));
  // The second interval leaves out only the stretch between 0.2 and 0.5, which a covers, so
  // nothing remains outside.
  EXPECT_EQ(a.Union(S1Interval(0.5, 0.2)), full);
  EXPECT_EQ(empty.Union(a), a);
  // The gap from -1 to 1 is 2 radians and the one from 2 to -2 through pi about 2.28, so the union
  // passes through 0.
  EXPECT_EQ(S1Interval(1, 2).Union(S1Interval(-2, -1)), S1Interval(-2, 2));

  // An expansion becomes full once length + 2 margin reaches 2 pi: for length 2, margin 2 gives 6
  // and stays an interval, while 2.2 gives 6.4 and does not. Margin -1 leaves length 0, which
  // counts as empty. Full and empty inputs keep their state whatever the margin.
  struct Case {
    S1Interval in;
    double margin;
    S1Interval want;
  } cases[] = {
      {S1Interval(-1, 1), 2, S1Interval(-3, 3)},
      {S1Interval(-1, 1), 2.2, full},    // past the whole circle
      {S1Interval(-1, 1), -1, empty},    // shrunk to nothing
      {S1Interval(-1, 1), -0.5, S1Interval(-0.5, 0.5)},
      {S1Interval(3, -3), 0.5, S1Interval(std::remainder(2.5, 2 * kPi), std::remainder(-2.5, 2 * kPi))},
      {full, -0.1, full},
      {empty, 0.1, empty},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.in.Expanded(c.margin), c.want) << c.in.lo() << " " << c.in.hi() << " " << c.margin;
  }
}

// On the line there is no wrap, so a union spans the gap between its operands and lo > hi simply
// means empty. Intervals are closed: (0, 1) and (1, 4) meet at 1.
TEST(R1IntervalTest, EmptyPointsAndUnions) {
  R1Interval e;
  EXPECT_TRUE(e.is_empty());
  EXPECT_EQ(e.Expanded(1), e);
  e.AddPoint(3);
  EXPECT_EQ(e, R1Interval(3, 3));
  e.AddPoint(-1);
  EXPECT_EQ(e, R1Interval(-1, 3));
  EXPECT_EQ(R1Interval().Union(R1Interval(1, 2)), R1Interval(1, 2));
  EXPECT_EQ(R1Interval(0, 1).Union(R1Interval(3, 4)), R1Interval(0, 4));
  EXPECT_TRUE(R1Interval(0, 1).Intersects(R1Interval(1, 4)));
  EXPECT_FALSE(R1Interval(0, 1).Intersects(R1Interval()));
  EXPECT_FALSE(R1Interval().Intersects(R1Interval(0, 1)));
  EXPECT_EQ(R1Interval::FromPointPair(2, -2), R1Interval(-2, 2));
}

// A cap's height is 1 - cos(angle), computed as 2 sin^2(angle / 2): 0 is a single point, 1 a
// hemisphere, 2 the whole sphere, and a negative height the empty cap.
TEST(S2CapTest, AnglesHeightsAndComplements) {
  EXPECT_EQ(S2Cap::Empty().GetAngle().radians(), -1);
  EXPECT_EQ(S2Cap::Full().GetAngle().radians(), kPi);
  EXPECT_EQ(S2Cap::GetHeightForAngle(-0.1), -1);
  EXPECT_EQ(S2Cap::GetHeightForAngle(kPi), 2);
  EXPECT_EQ(S2Cap::GetHeightForAngle(kPi / 2), 2 * std::sin(kPi / 4) * std::sin(kPi / 4));
  EXPECT_TRUE(S2Cap::Full().Complement().is_empty());
  EXPECT_TRUE(S2Cap::Empty().Complement().is_full());
  // The complement takes the opposite axis and height 2 - 0.5 = 1.5. A point at right angles to
  // the axis has height 1, so it lies outside the cap of height 0.5.
  S2Cap c = S2Cap::FromAxisHeight(S2Point(0, 0, 1), 0.5);
  EXPECT_EQ(c.Complement().axis(), S2Point(0, 0, -1));
  EXPECT_EQ(c.Complement().height(), 1.5);
  EXPECT_TRUE(c.Contains(S2Point(0, 0, 1)));
  EXPECT_FALSE(c.Contains(S2Point(1, 0, 0)));
}

// Heights are compared exactly because the growth factors, each slightly above the true value, are
// what keeps an added point or cap inside after rounding.
TEST(S2CapTest, GrowingUsesItsRoundingFactors) {
  S2Cap c = S2Cap::FromAxisHeight(S2Point(1, 0, 0), 0);
  // The squared chord between the two axes is 2, and half of it is the height 1; the factor just
  // above one half makes the result the next step above 1.
  c.AddPoint(S2Point(0, 1, 0));
  EXPECT_EQ(c.height(), 0.5000000000000001 * 2);
  EXPECT_TRUE(c.Contains(S2Point(0, 1, 0)));

  S2Cap empty;
  // An empty cap has no axis worth keeping, so the point becomes the axis and the height is 0.
  empty.AddPoint(S2Point(0, 0, 1));
  EXPECT_EQ(empty.axis(), S2Point(0, 0, 1));
  EXPECT_EQ(empty.height(), 0);

  S2Cap a = S2Cap::FromAxisHeight(S2Point(1, 0, 0), 0.01);
  S2Cap b = S2Cap::FromAxisAngle(S2Point(0, 1, 0), S1Angle::Radians(0.1));
  S2Cap grown = a;
  grown.AddCap(b);
  // The axis of the grown cap stays put, so its angle must reach the far side of b: pi / 2 + 0.1.
  // The sum is formed from the same operands as the cap's own, as the next check is exact.
  double angle = S2Point(1, 0, 0).Angle(S2Point(0, 1, 0)) + b.GetAngle().radians();
  EXPECT_EQ(grown.height(), 1.0000000000000002 * S2Cap::GetHeightForAngle(angle));
  // An angle of pi or more gives a height just above 2.
  S2Cap opposite = a;
  opposite.AddCap(S2Cap::FromAxisAngle(S2Point(-1, 0, 0), S1Angle::Radians(0.1)));
  EXPECT_EQ(opposite.height(), 1.0000000000000002 * 2);
  // is_full must therefore accept heights above 2, not just 2 itself.
  EXPECT_TRUE(opposite.is_full());
  // Growing by an empty cap changes nothing; an empty cap becomes the other.
  S2Cap same = a;
  same.AddCap(S2Cap::Empty());
  EXPECT_EQ(same.height(), a.height());
  S2Cap from_empty;
  from_empty.AddCap(b);
  EXPECT_EQ(from_empty.height(), b.height());
}

TEST(S2CapTest, RectBounds) {
  // Reaching a pole: all longitudes.
  S2Cap polar = S2Cap::FromAxisAngle(S2LatLng::FromDegrees(80, 10).ToPoint(), S1Angle::Degrees(15));
  // 80 + 15 degrees passes the pole, so the upper latitude stops at 90 degrees; the lower one is
  // 80 - 15 = 65.
  S2LatLngRect r = polar.GetRectBound();
  EXPECT_TRUE(r.lng().is_full());
  EXPECT_EQ(r.lat().hi(), kPi / 2);
  EXPECT_NEAR(r.lat().lo(), S1Angle::Degrees(65).radians(), 1e-15);
  // Around the equator, the longitude span is the cap's angle.
  S2Cap eq = S2Cap::FromAxisAngle(S2Point(1, 0, 0), S1Angle::Radians(0.2));
  // The half-width in longitude is asin(sin(angle) / cos(latitude)); at latitude 0 the cosine is 1
  // and it equals the angle, 0.2.
  S2LatLngRect e = eq.GetRectBound();
  EXPECT_NEAR(e.lng().hi(), 0.2, 1e-15);
  EXPECT_NEAR(e.lng().lo(), -0.2, 1e-15);
  EXPECT_NEAR(e.lat().hi(), 0.2, 1e-15);
  // Across +-pi.
  S2LatLngRect w = S2Cap::FromAxisAngle(S2Point(-1, 0, 0), S1Angle::Radians(0.2)).GetRectBound();
  // The axis has longitude pi, so the bounds fall near 2.94 and -2.94 and lo exceeds hi.
  EXPECT_TRUE(w.lng().is_inverted());
  EXPECT_TRUE(S2Cap::Empty().GetRectBound().is_empty());
  EXPECT_TRUE(S2Cap::Full().GetRectBound().is_full());
}

TEST(S2CapTest, EncodeIsUnimplementedAndDecodeFails) {
  S2Cap cap = S2Cap::FromAxisHeight(S2Point(1, 0, 0), 0.1);
  char bytes[64] = {1};
  Decoder decoder(bytes, sizeof(bytes));
  EXPECT_FALSE(cap.Decode(&decoder));
  Encoder encoder;
  // EXPECT_DEATH runs the call in a child process, so the abort ends only that process, and then
  // matches its error output.
  EXPECT_DEATH(cap.Encode(&encoder), "Unimplemented");
}

TEST(S2LatLngRectTest, CapBounds) {
  // A thin rectangle about the equator: the cap about its centre.
  S2LatLngRect thin(R1Interval(-0.01, 0.01), S1Interval(0, 0.5));
  // The centre lies 0.25 radians from the ends, for a height of about 1 - cos(0.25) = 0.031.
  S2Cap mid = thin.GetCapBound();
  EXPECT_EQ(mid.axis(), S2LatLng::FromRadians(0, 0.25).ToPoint());
  EXPECT_LT(mid.height(), 0.1);
  // All longitudes: the cap about the pole.
  S2LatLngRect band(R1Interval(0.5, 1.0), S1Interval::Full());
  S2Cap pole = band.GetCapBound();
  EXPECT_EQ(pole.axis(), S2Point(0, 0, 1));
  EXPECT_EQ(pole.height(), S2Cap::GetHeightForAngle(kPi / 2 - 0.5));
  // The rectangle lies in the southern hemisphere, so the south pole serves. A cap there needs an
  // angle of pi / 2 - 1.0, about 0.57, while one about the centre would need about 1.04 to reach
  // the corners across the pole.
  S2LatLngRect south(R1Interval(-1.2, -1.0), S1Interval(-3, 3));
  EXPECT_EQ(south.GetCapBound().axis(), S2Point(0, 0, -1));
  EXPECT_TRUE(S2LatLngRect::Empty().GetCapBound().is_empty());
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(mid.Contains(thin.GetVertex(k).ToPoint()));
    // The pole cap's edge runs along the rectangle's edge latitude, so its corners are
    // inside up to a rounding.
    S2LatLng inward = S2LatLng::FromRadians(south.GetVertex(k).lat().radians() - 1e-15,
                                            south.GetVertex(k).lng().radians());
    EXPECT_TRUE(south.GetCapBound().Contains(inward.ToPoint()));
  }
}

TEST(S2LatLngRectTest, Expansion) {
  S2LatLngRect r(R1Interval(1.4, 1.5), S1Interval(0, 1));
  // 1.5 + 0.2 passes pi / 2 and is cut there, while the lower edge moves freely to 1.2.
  S2LatLngRect up = r.Expanded(S2LatLng::FromRadians(0.2, 0.1));
  EXPECT_EQ(up.lat(), R1Interval(1.2, kPi / 2));  // clamped at the pole
  EXPECT_EQ(up.lng(), S1Interval(-0.1, 1.1));
  EXPECT_TRUE(S2LatLngRect::Empty().Expanded(S2LatLng::FromRadians(0.1, 0.1)).is_empty());
  // Latitude 0.1 wide shrinks by 0.2 and longitude 1 wide by 1.2; either one running out empties
  // the whole rectangle.
  EXPECT_TRUE(r.Expanded(S2LatLng::FromRadians(-0.1, 0)).is_empty());
  EXPECT_TRUE(r.Expanded(S2LatLng::FromRadians(0, -0.6)).is_empty());

  // By distance: points at the distance from the corners stay inside; shrinking moves in.
  S2LatLngRect box(R1Interval(0.1, 0.3), S1Interval(0.2, 0.5));
  // Latitudes grow by exactly the distance, so the top edge is at 0.35, between the accepted
  // 0.3499 and the rejected 0.36.
  S2LatLngRect grown = box.ExpandedByDistance(S1Angle::Radians(0.05));
  EXPECT_TRUE(grown.Contains(S2LatLng::FromRadians(0.3499, 0.35)));
  EXPECT_TRUE(grown.Contains(S2LatLng::FromRadians(0.2, 0.1501)));
  EXPECT_FALSE(grown.Contains(S2LatLng::FromRadians(0.36, 0.35)));
  S2LatLngRect shrunk = box.ExpandedByDistance(S1Angle::Radians(-0.05));
  EXPECT_NEAR(shrunk.lat().lo(), 0.15, 1e-15);
  EXPECT_NEAR(shrunk.lat().hi(), 0.25, 1e-15);
  // Meridians converge away from the equator, so moving in by 0.05 takes more than 0.05 of
  // longitude; latitudes need no such correction.
  EXPECT_GT(shrunk.lng().lo(), 0.25);
  EXPECT_LT(shrunk.lng().hi(), 0.45);
  EXPECT_TRUE(box.ExpandedByDistance(S1Angle::Radians(-0.2)).is_empty());
  EXPECT_TRUE(S2LatLngRect::Empty().ExpandedByDistance(S1Angle::Radians(0.1)).is_empty());
  // A polar cap of all longitudes keeps its pole when shrunk.
  S2LatLngRect cap(R1Interval(1.0, kPi / 2), S1Interval::Full());
  // The pole is not an edge of this region; its only boundary is the parallel at 1.0, so shrinking
  // raises the lower latitude alone.
  EXPECT_EQ(cap.ExpandedByDistance(S1Angle::Radians(-0.1)).lat().hi(), kPi / 2);
}

TEST(S2LatLngRectTest, DistanceToPoints) {
  S2LatLngRect r(R1Interval(0.1, 0.3), S1Interval(0.2, 0.5));
  EXPECT_EQ(r.GetDistance(S2LatLng::FromRadians(0.2, 0.3)).radians(), 0);
  // With the longitude inside the range, the distance is the latitude difference to the nearer
  // edge: 0.5 - 0.3 here, 0.1 + 0.1 below.
  EXPECT_DOUBLE_EQ(r.GetDistance(S2LatLng::FromRadians(0.5, 0.3)).radians(), 0.2);
  EXPECT_DOUBLE_EQ(r.GetDistance(S2LatLng::FromRadians(-0.1, 0.3)).radians(), 0.2);
  // West of the rectangle the nearest point lies on the edge at longitude 0.2.
  S2LatLng west = S2LatLng::FromRadians(0.2, 0.1);
  double want = S2::GetDistance(west.ToPoint(), S2LatLng::FromRadians(0.1, 0.2).ToPoint(),
                                S2LatLng::FromRadians(0.3, 0.2).ToPoint())
                    .radians();
  EXPECT_EQ(r.GetDistance(west).radians(), want);
  // Across +-pi the nearer edge is lng.lo.
  S2LatLngRect wrap(R1Interval(0, 0.1), S1Interval(3, -3));
  // Longitude -2.9 is 0.1 from hi and 2.9 is 0.1 from lo. At latitude 0.05 that step shrinks by
  // cos(0.05); the tolerance covers the great circle's small departure from the parallel.
  EXPECT_NEAR(wrap.GetDistance(S2LatLng::FromRadians(0.05, -2.9)).radians(), 0.1 * std::cos(0.05), 1e-4);
  EXPECT_NEAR(wrap.GetDistance(S2LatLng::FromRadians(0.05, 2.9)).radians(), 0.1 * std::cos(0.05), 1e-4);
}

TEST(S2LatLngRectTest, EncodingAndValidity) {
  S2LatLngRect r(R1Interval(-0.5, 0.25), S1Interval(3, -3));
  Encoder encoder;
  r.Encode(&encoder);
  // One version byte and four doubles of 8 bytes, the low latitude first.
  ASSERT_EQ(encoder.length(), 33u);
  EXPECT_EQ(encoder.base()[0], 1);
  double lat_lo;
  // The double starts at offset 1, which need not be aligned, so its bytes are copied out.
  std::memcpy(&lat_lo, encoder.base() + 1, 8);
  EXPECT_EQ(lat_lo, -0.5);
  S2LatLngRect back;
  Decoder decoder(encoder.base(), encoder.length());
  ASSERT_TRUE(back.Decode(&decoder));
  EXPECT_EQ(back, r);

  // Takes the bounds in stored order: latitude lo and hi, then longitude lo and hi.
  auto encode = [](unsigned char version, double a, double b, double c, double d) {
    std::string bytes(1, static_cast<char>(version));
    for (double x : {a, b, c, d}) bytes.append(reinterpret_cast<const char*>(&x), 8);
    return bytes;
  };
  // Latitude and longitude must be empty together or not at all, hence the refusal of empty
  // longitudes beside real latitudes. Version 0 is read like version 1.
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"valid", encode(1, 0.1, 0.2, 1, 2), true},
      {"version 0", encode(0, 0.1, 0.2, 1, 2), true},
      {"version 2", encode(2, 0.1, 0.2, 1, 2), false},
      {"one byte short", encode(1, 0.1, 0.2, 1, 2).substr(0, 32), false},
      {"empty longitudes", encode(1, 0.1, 0.2, kPi, -kPi), false},
      {"latitude past the pole", encode(1, 0.1, 2, 1, 2), false},
      {"longitude past pi", encode(1, 0.1, 0.2, 1, 4), false},
      {"NaN", encode(1, std::nan(""), 0.2, 1, 2), false},
      {"empty", encode(1, 1, 0, kPi, -kPi), true},
      {"minus pi turned into pi", encode(1, 0, 1, -kPi, 0), true},
  };
  for (const Case& c : cases) {
    // Starting from a known point rectangle shows that a failed decode leaves the object as it
    // was.
    S2LatLngRect rect(R1Interval(0, 0), S1Interval(0, 0));
    Decoder d(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(rect.Decode(&d), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(rect, S2LatLngRect(R1Interval(0, 0), S1Interval(0, 0))) << c.name;
    }
  }
}

// Cell tests of caps and rectangles against points sampled densely over each cell: "contains"
// must hold for every sample, and any sample inside means "may intersect".
class SampledCell {
 public:
  // Lays a 17 by 17 grid over the cell's (u, v) bounds, edges and corners included, as a cell most
  // easily pokes out of a region there.
  explicit SampledCell(const S2Cell& cell) {
    for (int a = 0; a <= kSteps; ++a) {
      for (int b = 0; b <= kSteps; ++b) {
        double u = cell.bound(0).lo() + (cell.bound(0).hi() - cell.bound(0).lo()) * a / kSteps;
        double v = cell.bound(1).lo() + (cell.bound(1).hi() - cell.bound(1).lo()) * b / kSteps;
        // Row-major, so the last index is 16 * 17 + 16 = 288. Points are scaled to unit length
        // because they are compared as points on the sphere.
        points_[a * (kSteps + 1) + b] = S2::FaceUVtoXYZ(cell.face(), u, v).Normalize();
      }
    }
  }
  template <typename Inside>
  void Count(Inside inside, int* in, int* out) const {
    *in = *out = 0;
    // The conditional yields one of the two counters itself, not a copy, so the two always add up
    // to the number of samples.
    for (const S2Point& p : points_) ++(inside(p) ? *in : *out);
  }

 private:
  static constexpr int kSteps = 16;
  S2Point points_[(kSteps + 1) * (kSteps + 1)];
};

// Three independent normal values have no preferred direction, so the normalized vector is uniform
// over the sphere.
S2Point RandomPoint(std::mt19937_64& gen) {
  std::normal_distribution<double> n;
  return S2Point(n(gen), n(gen), n(gen)).Normalize();
}

TEST(RegionCellTest, CapsAgreeWithSampling) {
  std::mt19937_64 gen(21);
  int contained = 0, disjoint = 0, crossing = 0;
  for (int n = 0; n < 3000; ++n) {
    S2Point axis = RandomPoint(gen);
    // The exponent runs from 0 to -2.997, spreading the angles evenly over orders of magnitude so
    // that small caps are as common as large ones.
    double angle = std::pow(10, -3.0 * (gen() % 1000) / 1000.0) * kPi;  // 0.001 pi to pi
    S2Cap cap = S2Cap::FromAxisAngle(axis, S1Angle::Radians(angle));
    int level = 1 + static_cast<int>(gen() % 10);
    // Cells near the cap's boundary are the interesting ones.
    S2Point near = (axis + (RandomPoint(gen) * std::sin(angle))).Normalize();
    // Half of the cells are drawn from the whole sphere, which supplies plenty of disjoint cases.
    S2Cell cell(S2CellId::FromPoint(gen() % 2 ? near : RandomPoint(gen)).parent(level));
    SampledCell samples(cell);
    int in, out;
    samples.Count([&](const S2Point& p) { return cap.Contains(p); }, &in, &out);
    bool contains = cap.Contains(cell), may = cap.MayIntersect(cell);
    // Samples can only refute an answer. Denying containment or reporting a possible intersection
    // is allowed even when the samples suggest otherwise, since both tests may be conservative.
    if (contains) {
      ASSERT_EQ(out, 0) << "false contains at " << cell.id().ToString();
    }
    if (in > 0) {
      ASSERT_TRUE(may) << "missed intersection at " << cell.id().ToString();
    }
    ASSERT_TRUE(!contains || may);
    contained += contains;
    disjoint += !may;
    crossing += in > 0 && out > 0;
  }
  // The cases reached every outcome.
  EXPECT_GT(contained, 100);
  // Without these minimums the loop could pass while hardly ever testing an outcome.
  EXPECT_GT(disjoint, 100);
  EXPECT_GT(crossing, 100);
}

TEST(RegionCellTest, RectanglesAgreeWithSampling) {
  std::mt19937_64 gen(22);
  std::uniform_real_distribution<double> lat(-kPi / 2, kPi / 2), lng(-kPi, kPi);
  int contained = 0, disjoint = 0;
  std::uniform_real_distribution<double> unit(0, 1);
  for (int n = 0; n < 3000; ++n) {
    double size = std::pow(10, -3 * unit(gen));  // 0.001 to 1 radian
    S2LatLng corner = S2LatLng::FromRadians(lat(gen), lng(gen));
    S2LatLngRect rect = S2LatLngRect::FromPoint(corner);
    // The second corner lies within size / 2 of the first in each coordinate, on either side, so
    // the rectangle can also cross pi.
    rect.AddPoint(S2LatLng::FromRadians(corner.lat().radians() + size * (unit(gen) - 0.5),
                                        corner.lng().radians() + size * (unit(gen) - 0.5))
                      .Normalized());
    if (gen() % 4 == 0) rect = S2LatLngRect(rect.lat(), S1Interval::Full());
    S2LatLng near = S2LatLng::FromRadians(
        rect.GetCenter().lat().radians() + size * (unit(gen) - 0.5),
        rect.GetCenter().lng().radians() + size * (unit(gen) - 0.5));
    // Ties the cell size to the rectangle: size 1 gives levels 0 to 7, and size 0.001 starts from
    // level 9, as log2(1000) is about 9.97.
    int level = static_cast<int>(-std::log2(size)) + static_cast<int>(gen() % 8);
    S2Cell cell(S2CellId::FromLatLng(near.Normalized()).parent(std::min(level, 30)));
    SampledCell samples(cell);
    int in, out;
    samples.Count([&](const S2Point& p) { return rect.VirtualContainsPoint(p); }, &in, &out);
    bool contains = rect.Contains(cell), may = rect.MayIntersect(cell);
    if (contains) {
      ASSERT_EQ(out, 0) << "false contains at " << cell.id().ToString();
    }
    if (in > 0) {
      ASSERT_TRUE(may) << "missed intersection at " << cell.id().ToString();
    }
    // Counted from the answers rather than the samples, so the minimums below fail if either test
    // turns always cautious.
    contained += contains;
    disjoint += !may;
  }
  EXPECT_GT(contained, 50);
  EXPECT_GT(disjoint, 50);
}

}  // namespace
}  // namespace zud
