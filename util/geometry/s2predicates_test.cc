// Orientation properties and turning angles. Agreement with exact determinants is in
// geometry_exact_test.py.
#include "util/geometry/s2predicates.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "util/geometry/s2latlng.h"

namespace zud {
namespace {

S2Point RandomPoint(std::mt19937_64& gen) {
  std::normal_distribution<double> n;
  return S2Point(n(gen), n(gen), n(gen)).Normalize();
}

TEST(S2PredicatesTest, WorkedExamples) {
  S2Point x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  EXPECT_EQ(S2::RobustCCW(x, y, z), 1);
  EXPECT_EQ(S2::RobustCCW(y, x, z), -1);
  EXPECT_EQ(S2::RobustCCW(x, z, y), -1);
  EXPECT_EQ(S2::RobustCCW(z, y, x), -1);
  EXPECT_EQ(S2::RobustCCW(x, x, z), 0);
  EXPECT_EQ(S2::RobustCCW(x, y, y), 0);
  EXPECT_EQ(S2::ExpensiveCCW(z, y, z), 0);
  S2::CCWStage stage;
  S2::RobustCCW(x, y, z, &stage);
  EXPECT_EQ(stage, S2::kCCWFast);
}

// The orientation of three distinct points is never 0, the same under rotations of the
// arguments and opposite under swaps, at every stage.
void ExpectConsistentOrientation(const S2Point& a, const S2Point& b, const S2Point& c) {
  int s = S2::RobustCCW(a, b, c);
  ASSERT_NE(s, 0);
  ASSERT_EQ(S2::RobustCCW(b, c, a), s);
  ASSERT_EQ(S2::RobustCCW(c, a, b), s);
  ASSERT_EQ(S2::RobustCCW(b, a, c), -s);
  ASSERT_EQ(S2::RobustCCW(a, c, b), -s);
  ASSERT_EQ(S2::RobustCCW(c, b, a), -s);
  ASSERT_EQ(S2::ExpensiveCCW(a, b, c), s);
  ASSERT_EQ(S2::ExactCCW(a, b, c), s);
}

// Three distinct points on one great circle (here the equator, where the determinant is
// exactly zero) still get a non-zero, consistent orientation.
TEST(S2PredicatesTest, CollinearPointsAreOrientedConsistently) {
  std::mt19937_64 gen(31);
  std::uniform_real_distribution<double> lng(-3.14, 3.14);
  for (int n = 0; n < 300; ++n) {
    S2Point a = S2LatLng::FromRadians(0, lng(gen)).ToPoint();
    S2Point b = S2LatLng::FromRadians(0, lng(gen)).ToPoint();
    S2Point c = S2LatLng::FromRadians(0, lng(gen)).ToPoint();
    if (a == b || b == c || a == c) continue;
    ExpectConsistentOrientation(a, b, c);
  }
}

TEST(S2PredicatesTest, RotationsKeepAndSwapsFlipTheSignOfRandomTriples) {
  std::mt19937_64 gen(32);
  for (int n = 0; n < 2000; ++n) {
    S2Point a = RandomPoint(gen), b = RandomPoint(gen);
    // Half the triples nearly collinear: c on the great circle through a and b up to rounding.
    S2Point c = n % 2 ? RandomPoint(gen) : (a + b * std::ldexp(1.0, -(n % 40))).Normalize();
    ExpectConsistentOrientation(a, b, c);
  }
}

TEST(S2PredicatesTest, TurnAngle) {
  S2Point a = S2LatLng::FromDegrees(0, 0).ToPoint();
  S2Point b = S2LatLng::FromDegrees(0, 10).ToPoint();
  S2Point left = S2LatLng::FromDegrees(10, 10).ToPoint();
  S2Point right = S2LatLng::FromDegrees(-10, 10).ToPoint();
  S2Point ahead = S2LatLng::FromDegrees(0, 20).ToPoint();
  EXPECT_NEAR(S2::TurnAngle(a, b, left), M_PI / 2, 1e-12);
  EXPECT_NEAR(S2::TurnAngle(a, b, right), -M_PI / 2, 1e-12);
  EXPECT_NEAR(S2::TurnAngle(a, b, ahead), 0, 1e-12);
  std::mt19937_64 gen(33);
  for (int n = 0; n < 500; ++n) {
    S2Point p = RandomPoint(gen), q = RandomPoint(gen), r = RandomPoint(gen);
    ASSERT_EQ(S2::TurnAngle(p, q, r), -S2::TurnAngle(r, q, p));
  }
}

}  // namespace
}  // namespace zud
