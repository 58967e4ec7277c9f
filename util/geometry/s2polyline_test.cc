// Polylines and the edge operations under them: projection and suffixes, validity, bounds,
// cell intersection, crossings and the encoding.
#include "util/geometry/s2polyline.h"

#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "util/coding/coder.h"
#include "util/geometry/s2cap.h"
#include "util/geometry/decode_test_util_internal.h"
#include "util/geometry/s2cell.h"
#include "util/geometry/s2edgeutil.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {
namespace {

constexpr double kPi = 3.141592653589793;

S2Polyline FromDegrees(std::initializer_list<std::pair<double, double>> points) {
  std::vector<S2LatLng> lls;
  for (auto [lat, lng] : points) lls.push_back(S2LatLng::FromDegrees(lat, lng));
  return S2Polyline(lls);
}

TEST(S2PolylineTest, Project) {
  S2Polyline line = FromDegrees({{0, 0}, {0, 10}, {0, 20}});
  int next;
  // On the second edge, below it.
  S2Point p = line.Project(S2LatLng::FromDegrees(-1, 15).ToPoint(), &next);
  EXPECT_EQ(next, 2);
  EXPECT_NEAR(S2LatLng::FromPoint(p).lng().degrees(), 15, 1e-12);
  EXPECT_NEAR(S2LatLng::FromPoint(p).lat().degrees(), 0, 1e-12);
  // Beyond the last vertex: the last vertex and n.
  EXPECT_EQ(line.Project(S2LatLng::FromDegrees(0, 30).ToPoint(), &next), line.vertex(2));
  EXPECT_EQ(next, 3);
  // Before the first vertex: vertex 0, next 1.
  EXPECT_EQ(line.Project(S2LatLng::FromDegrees(0, -5).ToPoint(), &next), line.vertex(0));
  EXPECT_EQ(next, 1);
  // A point whose feet lie inside three edges at equal distances: the earliest edge.
  S2Polyline zig(std::vector<S2Point>{S2Point(1, 0, 0), S2Point(0, 1, 0), S2Point(0, 0, 1),
                                      S2Point(1, 0, 0)});
  S2Point equidistant = S2Point(1, 1, 1).Normalize();
  zig.Project(equidistant, &next);
  EXPECT_EQ(next, 1);
  // One vertex.
  S2Polyline single = FromDegrees({{3, 4}});
  EXPECT_EQ(single.Project(S2Point(0, 0, 1), &next), single.vertex(0));
  EXPECT_EQ(next, 1);
  // No vertices (as decoded bytes may give): the point itself, no crash.
  EXPECT_EQ(S2Polyline().Project(S2Point(0, 0, 1), &next), S2Point(0, 0, 1));
  EXPECT_EQ(next, 0);
}

TEST(S2PolylineTest, GetSuffix) {
  // Quarter circles of length pi/2 each, so the fractions land exactly on vertices.
  S2Polyline line(std::vector<S2Point>{S2Point(1, 0, 0), S2Point(0, 1, 0), S2Point(-1, 0, 0)});
  struct Case {
    double fraction;
    S2Point point;
    int next;
  } cases[] = {
      {-1, S2Point(1, 0, 0), 1},
      {0, S2Point(1, 0, 0), 1},
      {0.5, S2Point(0, 1, 0), 2},  // exactly on vertex 1
      {1, S2Point(-1, 0, 0), 3},
      {2, S2Point(-1, 0, 0), 3},
  };
  for (const Case& c : cases) {
    int next;
    S2Point p = line.GetSuffix(c.fraction, &next);
    EXPECT_NEAR((p - c.point).Norm(), 0, 1e-15) << c.fraction;
    EXPECT_EQ(next, c.next) << c.fraction;
  }
  int next;
  S2Point quarter = line.GetSuffix(0.25, &next);
  EXPECT_NEAR((quarter - S2Point(1, 1, 0).Normalize()).Norm(), 0, 1e-15);
  EXPECT_EQ(next, 1);
  // The end is the last vertex even when the summed lengths round differently.
  S2Polyline route = FromDegrees({{0, 0}, {0.1, 0.3}, {0.25, 0.31}, {0.7, 0.9}});
  EXPECT_EQ(route.GetSuffix(1, &next), route.vertex(3));
  EXPECT_EQ(next, 4);
}

TEST(S2PolylineTest, IsValidReportsTheFirstFailure) {
  struct Case {
    std::vector<S2Point> vertices;
    bool valid;
    int code;
    std::string text;
  } cases[] = {
      {{S2Point(1, 0, 0), S2Point(0, 1, 0)}, true, 0, ""},
      {{S2Point(1, 0, 0), S2Point(1, 0, 0)}, false, 2, "Vertices 0 and 1 are identical"},
      {{S2Point(0, 1, 0), S2Point(1, 0, 0), S2Point(-1, 0, 0)}, false, 3,
       "Vertices 1 and 2 are antipodal"},
      {{S2Point(1, 0, 0), S2Point(0, 2, 0), S2Point(0, 2, 0)}, false, 1,
       "Vertex 1 is not unit length"},
      {{S2Point(1, 0, 0), S2Point(1 + 1e-15, 0, 0)}, false, 1, "Vertex 1 is not unit length"},
      {{}, true, 0, ""},
  };
  for (const Case& c : cases) {
    S2Error error;
    EXPECT_EQ(S2Polyline(c.vertices).IsValid(&error), c.valid) << c.text;
    EXPECT_EQ(error.code(), c.code) << c.text;
    EXPECT_EQ(error.text(), c.text);
  }
}

TEST(S2PolylineTest, RectBounds) {
  // Along a meridian: the latitudes of the ends, widened by two roundings.
  S2Polyline meridian = S2Polyline(std::vector<S2LatLng>{S2LatLng::FromRadians(-1, 0.5),
                                                        S2LatLng::FromRadians(1, 0.5)});
  S2LatLngRect r = meridian.GetRectBound();
  double lat0 = S2LatLng::FromPoint(meridian.vertex(0)).lat().radians();
  double lat1 = S2LatLng::FromPoint(meridian.vertex(1)).lat().radians();
  EXPECT_EQ(r.lat().lo(), lat0 - 4.440892098500626e-16);
  EXPECT_EQ(r.lat().hi(), lat1 + 4.440892098500626e-16);
  EXPECT_NEAR(lat1, 1, 1e-15);
  EXPECT_EQ(r.lng().lo(), r.lng().hi());
  EXPECT_NEAR(r.lng().lo(), 0.5, 1e-15);
  // Antipodal neighbours: the full rectangle.
  S2Polyline antipodal(std::vector<S2Point>{S2Point(1, 0, 0), S2Point(-1, 0, 0)});
  EXPECT_TRUE(antipodal.GetRectBound().is_full());
  // An edge between two points at 45 degrees bulges towards the pole in between.
  S2Polyline arc = FromDegrees({{45, -60}, {45, 60}});
  S2LatLngRect bulge = arc.GetRectBound();
  S2Point middle = (arc.vertex(0) + arc.vertex(1)).Normalize();
  EXPECT_GE(bulge.lat().hi(), S2LatLng::FromPoint(middle).lat().radians());
  EXPECT_LT(bulge.lat().hi(), S2LatLng::FromPoint(middle).lat().radians() + 1e-14);
  EXPECT_TRUE(S2Polyline().GetRectBound().is_empty());
  // Random chains: every point along every edge lies in the bound.
  std::mt19937_64 gen(41);
  std::normal_distribution<double> n;
  for (int k = 0; k < 300; ++k) {
    std::vector<S2Point> v;
    S2Point p(n(gen), n(gen), n(gen));
    for (int i = 0; i < 4; ++i) v.push_back((p + S2Point(n(gen), n(gen), n(gen)) * 0.5).Normalize());
    S2Polyline line(v);
    S2LatLngRect bound = line.GetRectBound();
    S2Cap cap = line.GetCapBound();
    for (int i = 1; i < 4; ++i) {
      for (int s = 0; s <= 50; ++s) {
        double t = v[i - 1].Angle(v[i]) * s / 50;
        S2Point q = S2::InterpolateAtDistance(t, v[i - 1], v[i]);
        // Interpolated points may round past the vertex longitudes, which get no margin.
        ASSERT_TRUE(bound.Expanded(S2LatLng::FromRadians(0, 1e-12)).VirtualContainsPoint(q))
            << k << " edge " << i << " step " << s << " lat " << S2LatLng::FromPoint(q).lat().radians()
            << " lng " << S2LatLng::FromPoint(q).lng().radians() << " bound " << bound.lat().lo()
            << " " << bound.lat().hi() << " " << bound.lng().lo() << " " << bound.lng().hi();
        ASSERT_TRUE(cap.Contains(q) || (q - cap.axis()).Norm2() <= 2 * cap.height() + 1e-15);
      }
    }
  }
}

TEST(S2PolylineTest, EdgeOperations) {
  S2Point a(1, 0, 0), b(0, 1, 0), c(0, 0, 1);
  // Crossings: a shared vertex, the diagonals of a small square, disjoint edges.
  EXPECT_EQ(S2::RobustCrossing(a, b, a, c), 0);
  EXPECT_EQ(S2::RobustCrossing(a, b, c, b), 0);
  S2Point p00 = S2LatLng::FromDegrees(0, 0).ToPoint(), p11 = S2LatLng::FromDegrees(1e-5, 1e-5).ToPoint();
  S2Point p01 = S2LatLng::FromDegrees(0, 1e-5).ToPoint(), p10 = S2LatLng::FromDegrees(1e-5, 0).ToPoint();
  EXPECT_EQ(S2::RobustCrossing(p00, p11, p01, p10), 1);
  EXPECT_EQ(S2::RobustCrossing(p00, p01, p10, p11), -1);
  // Collinear but apart along the same great circle: beyond one end.
  EXPECT_EQ(S2::RobustCrossing(a, (a + b).Normalize(), b, (b - a).Normalize()), -1);
  // The crosser over a chain answers edge by edge.
  S2::EdgeCrosser crosser(p00, p11, p01);
  EXPECT_EQ(crosser.RobustCrossing(p10), 1);
  EXPECT_EQ(crosser.RobustCrossing(S2LatLng::FromDegrees(2e-5, 0).ToPoint()), -1);
  EXPECT_EQ(crosser.RobustCrossing(p00), 0);

  // Closest points and interpolation.
  EXPECT_NEAR((S2::GetClosestPoint(S2Point(1, 1, 1).Normalize(), a, b) - S2Point(1, 1, 0).Normalize()).Norm(), 0, 2e-16);
  EXPECT_EQ(S2::GetClosestPoint(S2Point(1, -1, 0).Normalize(), a, b), a);
  EXPECT_EQ(S2::GetClosestPoint(S2Point(-1, 1, 0.1).Normalize(), a, b), b);
  S2Point mid = S2::InterpolateAtDistance(kPi / 4, a, b);
  EXPECT_NEAR((mid - S2Point(1, 1, 0).Normalize()).Norm(), 0, 2e-16);
  EXPECT_EQ(S2::InterpolateAtDistance(0, a, b), a);
}

TEST(S2PolylineTest, MayIntersectCells) {
  S2Cell cell(S2CellId::FromLatLng(S2LatLng::FromDegrees(10, 10)).parent(8));
  S2LatLng center = S2LatLng::FromPoint(cell.GetCenter());
  double lat = center.lat().degrees(), lng = center.lng().degrees();
  EXPECT_TRUE(FromDegrees({{lat, lng}, {lat + 5, lng}}).MayIntersect(cell));        // vertex inside
  EXPECT_TRUE(FromDegrees({{lat - 5, lng}, {lat + 5, lng}}).MayIntersect(cell));    // passes through
  EXPECT_FALSE(FromDegrees({{lat + 2, lng}, {lat + 5, lng}}).MayIntersect(cell));
  EXPECT_FALSE(S2Polyline().MayIntersect(cell));
  EXPECT_FALSE(FromDegrees({{lat, lng}}).Contains(cell));
  EXPECT_FALSE(FromDegrees({{lat, lng}}).VirtualContainsPoint(cell.GetCenter()));
}

TEST(S2PolylineTest, EncodingRoundTripsAndBadBytesFail) {
  S2Polyline line = FromDegrees({{1, 2}, {3, 4}, {-5, 6}});
  Encoder encoder;
  line.Encode(&encoder);
  ASSERT_EQ(encoder.length(), 5u + 24 * 3);
  std::string bytes(encoder.base(), encoder.length());
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes.substr(1, 4), std::string("\x03\x00\x00\x00", 4));
  S2Polyline back;
  Decoder decoder(bytes.data(), bytes.size());
  ASSERT_TRUE(back.Decode(&decoder));
  EXPECT_EQ(back.vertices(), line.vertices());
  EXPECT_EQ(decoder.avail(), 0u);

  ExpectDecodeRefuses(FromDegrees({{7, 7}}),
                      {
                          {"empty", ""},
                          {"header cut", bytes.substr(0, 4)},
                          {"one byte short", bytes.substr(0, bytes.size() - 1)},
                          {"version 2", WithByte(bytes, 0, 2)},
                          {"count past the bytes", WithByte(bytes, 1, 4)},
                          {"huge count", WithByte(bytes, 4, '\x7f')},
                          {"negative count", WithByte(bytes, 4, '\x80')},
                      },
                      [](const S2Polyline& a, const S2Polyline& b) { return a.vertices() == b.vertices(); });
  std::string none("\x01\x00\x00\x00\x00", 5);
  Decoder d(none.data(), none.size());
  EXPECT_TRUE(back.Decode(&d));
  EXPECT_EQ(back.num_vertices(), 0);
}

}  // namespace
}  // namespace zud
