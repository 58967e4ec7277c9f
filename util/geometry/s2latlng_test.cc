// Points, angles, latitude-longitude positions, the robust cross product and the distance to
// an edge. Random agreement with Python's math module is in geometry_oracle_test.py.
#include "util/geometry/s2latlng.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "util/geometry/s1angle.h"
#include "util/geometry/s2.h"
#include "util/geometry/s2point.h"

namespace zud {
namespace {

constexpr double kPi = 3.141592653589793;

// Small integers are exact in a double, so the arithmetic is compared without a tolerance.
TEST(S2PointTest, ArithmeticEqualityAndOrder) {
  S2Point a(1, 2, 3), b(4, 5, 6);
  EXPECT_EQ(a + b, S2Point(5, 7, 9));
  EXPECT_EQ(b - a, S2Point(3, 3, 3));
  EXPECT_EQ(-a, S2Point(-1, -2, -3));
  EXPECT_EQ(a * 2, S2Point(2, 4, 6));
  EXPECT_EQ(a.CrossProd(b), S2Point(-3, 6, -3));
  EXPECT_EQ(a.DotProd(b), 32);
  EXPECT_EQ(S2Point(0, 3, 4).Norm(), 5);
  EXPECT_EQ(S2Point(0, 0, 0).Normalize(), S2Point(0, 0, 0));
  // The last component is the next double above 3, so equality allows no tolerance at all.
  EXPECT_NE(a, S2Point(1, 2, 3.0000000000000004));
  EXPECT_TRUE(S2Point(1, 0, 0) < S2Point(1, 0, 1));
  // x decides alone here, although y and z are larger on the left.
  EXPECT_TRUE(S2Point(0, 9, 9) < S2Point(1, 0, 0));
  EXPECT_FALSE(a < a);
  EXPECT_DOUBLE_EQ(S2Point(1, 0, 0).Angle(S2Point(0, 5, 0)), kPi / 2);
  // The cross product is zero and the dot product -1, and atan2(0, -1) is exactly pi.
  EXPECT_EQ(S2Point(1, 0, 0).Angle(S2Point(-1, 0, 0)), kPi);
}

// Unlike S2LatLng::Normalized, which leaves a longitude of -pi alone, the angle version is
// expected to turn -pi into pi. An input of 7.0 loses one full turn and gives about 0.717.
TEST(S1AngleTest, NormalizedUsesTheIeeeRemainder) {
  struct Case {
    double in, want;
  } cases[] = {
      {-kPi, kPi}, {3 * kPi, kPi}, {-3 * kPi / 2, kPi / 2}, {kPi, kPi}, {0.5, 0.5},
      {-0.5, -0.5}, {7.0, 7.0 - 2 * kPi}, {5 * kPi / 2, kPi / 2},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(S1Angle::Radians(c.in).Normalized().radians(), c.want) << c.in;
  }
  EXPECT_EQ(S1Angle::Degrees(180).radians(), kPi);
  EXPECT_EQ(S1Angle::E7(450000000).degrees(), 45);
  EXPECT_EQ(S1Angle::Degrees(-12.3456789).e7(), -123456789);
}

// A latitude past a pole is clamped, not carried over to the far side: 2.0 gives pi/2 and the
// longitude stays as it was.
TEST(S2LatLngTest, NormalizedAndConversions) {
  struct Case {
    double lat, lng, want_lat, want_lng;
  } cases[] = {
      {2.0, 0, kPi / 2, 0},
      {-2.0, 0, -kPi / 2, 0},
      {std::nan(""), 0, kPi / 2, 0},
      {0.3, 4.0, 0.3, 4.0 - 2 * kPi},
      {0.3, -kPi, 0.3, -kPi},
      {0.3, 3 * kPi, 0.3, std::remainder(3 * kPi, 2 * kPi)},
  };
  for (const Case& c : cases) {
    S2LatLng n = S2LatLng::FromRadians(c.lat, c.lng).Normalized();
    EXPECT_EQ(n.lat().radians(), c.want_lat) << c.lat << " " << c.lng;
    EXPECT_EQ(n.lng().radians(), c.want_lng) << c.lat << " " << c.lng;
    EXPECT_TRUE(n.is_valid());
  }
  EXPECT_FALSE(S2LatLng::FromRadians(2, 0).is_valid());
  EXPECT_EQ(S2LatLng::FromPoint(S2Point(0, 0, 2)).lat().radians(), kPi / 2);
  // atan2 with a positive zero y and a negative x picks pi rather than -pi.
  EXPECT_EQ(S2LatLng::FromPoint(S2Point(-3, 0, 0)).lng().radians(), kPi);
  S2LatLng ll = S2LatLng::FromDegrees(-33.8, 151.2);
  S2LatLng back = S2LatLng::FromPoint(ll.ToPoint());
  EXPECT_NEAR(back.lat().degrees(), -33.8, 1e-13);
  EXPECT_NEAR(back.lng().degrees(), 151.2, 1e-13);
}

TEST(S2LatLngTest, HaversineDistance) {
  S2LatLng a = S2LatLng::FromDegrees(10, 20);
  EXPECT_EQ(a.GetDistance(a).radians(), 0);
  // Antipodes: the haversine term would exceed 1 by rounding; it is capped.
  for (double lat : {0.5, 1.0, 1.3, 0.1}) {
    double d = S2LatLng::FromRadians(lat, 0).GetDistance(S2LatLng::FromRadians(-lat, kPi)).radians();
    // Without the cap, asin of a value above 1 would be NaN, which fails this comparison too.
    EXPECT_LE(d, kPi);
    // asin is steep near 1: a term short by 1e-16 shortens the distance by about 2e-8, so the
    // tolerance is far wider than one rounding.
    EXPECT_NEAR(d, kPi, 1e-7);
  }
  EXPECT_EQ(S2LatLng::FromRadians(0, 0).GetDistance(S2LatLng::FromRadians(0, kPi)).radians(), kPi);
  EXPECT_DOUBLE_EQ(S2LatLng::FromRadians(0, 0).GetDistance(S2LatLng::FromRadians(0.5, 0)).radians(), 0.5);
}

// Parallel inputs have a zero cross product and so no direction; the fallback must still give a
// unit perpendicular, and the same one on each call.
TEST(S2Test, RobustCrossProdFallsBackToOrtho) {
  S2Point a = S2Point(1, 2, 3).Normalize();
  S2Point x = S2::RobustCrossProd(a, a);
  EXPECT_NEAR(x.Norm(), 1, 1e-15);
  EXPECT_NEAR(x.DotProd(a), 0, 1e-15);
  EXPECT_EQ(x, S2::RobustCrossProd(a, a));
  EXPECT_EQ(x, S2::Ortho(a));
  // Exact antipodes also fall back.
  S2Point y = S2::RobustCrossProd(S2Point(1, 0, 0), S2Point(-1, 0, 0));
  EXPECT_EQ(y, S2::Ortho(S2Point(1, 0, 0)));
  EXPECT_NEAR(y.DotProd(S2Point(1, 0, 0)), 0, 1e-15);
  // Otherwise twice the cross product.
  EXPECT_EQ(S2::RobustCrossProd(S2Point(1, 0, 0), S2Point(0, 1, 0)), S2Point(0, 0, 2));
  // Ortho's component choice: the largest component, ties to the later axis, minus one.
  EXPECT_EQ(S2::Ortho(S2Point(0, 0, 1)), S2Point(0, 0, 1).CrossProd(S2Point(0.012, 1, 0.00457)).Normalize());
  // The largest component is x, index 0; one less wraps round to 2, so the helper vector has its 1
  // in z.
  EXPECT_EQ(S2::Ortho(S2Point(1, 0, 0)), S2Point(1, 0, 0).CrossProd(S2Point(0.012, 0.0053, 1)).Normalize());
  // x and y tie, the later axis y (index 1) wins, and one less puts the 1 in x.
  EXPECT_EQ(S2::Ortho(S2Point(1, 1, 0)), S2Point(1, 1, 0).CrossProd(S2Point(1, 0.0053, 0.00457)).Normalize());

  // Nearly equal points keep a perpendicular direction.
  S2Point b = (a + S2Point(1e-15, 0, 0)).Normalize();
  // A plain cross product here would be about 1e-15 long with rounding errors near 1e-16, enough
  // to tilt its direction. The 1e-14 bound below rules that out.
  S2Point c = S2::RobustCrossProd(a, b).Normalize();
  EXPECT_NEAR(c.DotProd(a), 0, 1e-14);
}

// The edge is the quarter of the equator from longitude 0 to 90 degrees. The unit vector along (1,
// 1, 1) projects inside it, so its distance is the asin of its z, 1 / sqrt(3). The vector along
// (-1, -1, 0) is equally far from both ends.
TEST(S2Test, PointToEdgeDistance) {
  S2Point a(1, 0, 0), b(0, 1, 0);
  struct Case {
    S2Point x;
    double want;
  } cases[] = {
      {S2Point(1, 1, 0).Normalize(), 0},                  // on the edge
      {a, 0},                                             // an end point
      {S2Point(0, 0, 1), kPi / 2},                        // above the middle
      {S2Point(1, 1, 1).Normalize(), std::asin(1 / std::sqrt(3.0))},
      {S2Point(1, -1, 0).Normalize(), kPi / 4},           // beyond a: the angle to a
      {S2Point(-1, 1, 0).Normalize(), kPi / 4},           // beyond b: the angle to b
      {S2Point(-1, -1, 0).Normalize(), 3 * kPi / 4},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(S2::GetDistance(c.x, a, b).radians(), c.want, 2e-16 * 8) << c.x.x() << " " << c.x.y() << " " << c.x.z();
  }
  // A degenerate edge is a point.
  EXPECT_NEAR(S2::GetDistance(S2Point(0, 0, 1), a, a).radians(), kPi / 2, 1e-15);
}

}  // namespace
}  // namespace zud
