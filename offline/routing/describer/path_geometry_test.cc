/*
 * Checks the geometry functions against values computed apart from S2: a Python program run
 * through RunPython prints the expected points or places the destinations, and the C++ results
 * must match. The fractions of a path are checked by hand-worked numbers, as they need no sphere.
 */
#include "offline/routing/describer/path_geometry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "offline/routing/describer/testing/python_oracle.h"

namespace zud {
namespace {


// The comparison is exact in E5 units, so both sides must round to the same 1e-5 degree. The model
// is asked for five fractions in a fixed order, and the indices into `expected` follow it: 0.25,
// 0.75, 0.0, 1.0, 0.5.
TEST(PathGeometryTest, TrimsAtFractionsLikeGreatCircleInterpolation) {
  const PointsE5 points = {{4700000, 850000}, {4700100, 850000}, {4700100, 850200},
                           {4700300, 850250}};
  std::string program = kGreatCircleModel;
  program += "pts = [(4700000, 850000), (4700100, 850000), (4700100, 850200), (4700300, 850250)]\n";
  program += "for f in (0.25, 0.75, 0.0, 1.0, 0.5):\n  p = at(pts, f); print(p[0], p[1])\n";
  std::istringstream oracle(RunPython(program));
  std::vector<std::pair<int32_t, int32_t>> expected;
  int32_t lat, lng;
  while (oracle >> lat >> lng) expected.emplace_back(lat, lng);
  // Fails at once when Python printed too little, before the indices below are used.
  ASSERT_EQ(expected.size(), 5u);
  const PointsE5 middle = TrimPolyline(points, 0.25, 0.75);
  ASSERT_GE(middle.size(), 2u);
  EXPECT_EQ(middle.front(), expected[0]);
  EXPECT_EQ(middle.back(), expected[1]);
  // The vertices strictly between the two cuts.
  for (size_t k = 1; k + 1 < middle.size(); ++k) {
    EXPECT_TRUE(middle[k] == points[1] || middle[k] == points[2]) << k;
  }
  EXPECT_EQ(TrimPolyline(points, 0.0, 1.0).front(), expected[2]);
  EXPECT_EQ(TrimPolyline(points, 0.0, 1.0).back(), expected[3]);
  // One more than the input: the start, the three later vertices, then the point at 1.0, which
  // repeats the last vertex.
  EXPECT_EQ(TrimPolyline(points, 0.0, 1.0).size(), points.size() + 1);
  // Only the start point when the end fraction does not lie after it.
  EXPECT_EQ(TrimPolyline(points, 0.5, 0.5), PointsE5{expected[4]});
  EXPECT_TRUE(TrimPolyline(PointsE5(), 0.25, 0.75).empty());
}

// A single segment loses both ends, 1.0 - 0.25 - 0.25 = 0.5. Of three segments the first loses its
// start, the last its end, and the middle one stays whole.
TEST(PathGeometryTest, SharesAndEndFractions) {
  ExpandedPath one({RoadSegmentHandle()}, 0.25, 0.75);
  EXPECT_DOUBLE_EQ(SegmentShare(one, 0), 0.5);
  EXPECT_DOUBLE_EQ(SegmentEndFraction(one, 0), 0.75);
  ExpandedPath three({RoadSegmentHandle(), RoadSegmentHandle(), RoadSegmentHandle()}, 0.25, 0.5);
  EXPECT_DOUBLE_EQ(SegmentShare(three, 0), 0.75);
  EXPECT_DOUBLE_EQ(SegmentShare(three, 1), 1.0);
  EXPECT_DOUBLE_EQ(SegmentShare(three, 2), 0.5);
  EXPECT_DOUBLE_EQ(SegmentEndFraction(three, 0), 1.0);
  EXPECT_DOUBLE_EQ(SegmentEndFraction(three, 2), 0.5);
}

TEST(PathGeometryTest, ArrivalSideByDistanceAndSide) {
  // A northbound segment; destinations east (right) or west (left) of its middle, placed with
  // Python's math on the sphere of the describer's earth radius.
  const PointsE5 north = {{4700000, 850000}, {4700200, 850000}};
  // 1.5 and 150 fall outside the range of 2 m to 100 m, and 2.5 lies just inside it. The segment
  // is about 222 m long, so destinations beside its middle project to its inside and not to a
  // vertex.
  struct Case {
    double meters_east;
    int32_t side;
  } cases[] = {{1.5, kArrivalUnknown}, {20.0, kArrivalRight}, {-20.0, kArrivalLeft},
               {150.0, kArrivalUnknown}, {2.5, kArrivalRight}};
  for (const Case& c : cases) {
    std::ostringstream program;
    // Meters become degrees of longitude on the parallel at 47.001, whose radius is smaller by the
    // cosine of the latitude: 20 m east gives about 0.000264 degree.
    program << "import math\nlat = 47.001\nprint(repr(lat), repr(8.5 + math.degrees("
            << c.meters_east << " / (6371010.0 * math.cos(math.radians(lat))))))\n";
    std::istringstream oracle(RunPython(program.str()));
    double lat = 0, lng = 0;
    ASSERT_TRUE(oracle >> lat >> lng);
    EXPECT_EQ(ArrivalSideOf(north, S2LatLng::FromDegrees(lat, lng)), c.side) << c.meters_east;
  }
  // One point or none has no direction, so there is no side to tell.
  EXPECT_EQ(ArrivalSideOf({{4700000, 850000}}, S2LatLng::FromDegrees(47.0, 8.5002)),
            kArrivalUnknown);
  EXPECT_EQ(ArrivalSideOf({}, S2LatLng::FromDegrees(47.0, 8.5002)), kArrivalUnknown);
}

}  // namespace
}  // namespace zud
