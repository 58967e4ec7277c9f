#include "offline/routing/describer/path_geometry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace zud {
namespace {

// Runs a Python program (Debian's /usr/bin/python3, standard library only) and returns what
// it prints.
std::string RunPython(const std::string& program) {
  const std::string command = std::string(ZUD_PYTHON3) + " -c '" + program + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

// Great-circle geometry on the unit sphere, as the oracle of the tests below.
const char kSphere[] = R"(
import math
def vec(p):
  la = math.radians(p[0] * 1e-5); ln = math.radians(p[1] * 1e-5)
  return (math.cos(la) * math.cos(ln), math.cos(la) * math.sin(ln), math.sin(la))
def angle(a, b):
  c = (a[1]*b[2]-a[2]*b[1], a[2]*b[0]-a[0]*b[2], a[0]*b[1]-a[1]*b[0])
  return math.atan2(math.sqrt(sum(x*x for x in c)), sum(x*y for x, y in zip(a, b)))
def e5(v):
  lat = math.atan2(v[2], math.hypot(v[0], v[1])); lng = math.atan2(v[1], v[0])
  return (round(math.degrees(lat) * 1e5), round(math.degrees(lng) * 1e5))
def at(points, f):
  vs = [vec(p) for p in points]
  lengths = [angle(vs[i], vs[i + 1]) for i in range(len(vs) - 1)]
  left = f * sum(lengths)
  for i, l in enumerate(lengths):
    if left <= l:
      t = left / l
      a, b = vs[i], vs[i + 1]
      s = math.sin(l)
      return e5(tuple((math.sin((1 - t) * l) * x + math.sin(t * l) * y) / s for x, y in zip(a, b)))
    left -= l
  return e5(vs[-1])
)";

TEST(PathGeometryTest, TrimsAtFractionsLikeGreatCircleInterpolation) {
  const PointsE5 points = {{4700000, 850000}, {4700100, 850000}, {4700100, 850200},
                           {4700300, 850250}};
  std::string program = kSphere;
  program += "pts = [(4700000, 850000), (4700100, 850000), (4700100, 850200), (4700300, 850250)]\n";
  program += "for f in (0.25, 0.75, 0.0, 1.0, 0.5):\n  p = at(pts, f); print(p[0], p[1])\n";
  std::istringstream oracle(RunPython(program));
  std::vector<std::pair<int32_t, int32_t>> expected;
  int32_t lat, lng;
  while (oracle >> lat >> lng) expected.emplace_back(lat, lng);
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
  EXPECT_EQ(TrimPolyline(points, 0.0, 1.0).size(), points.size() + 1);
  // Only the start point when the end fraction does not lie after it.
  EXPECT_EQ(TrimPolyline(points, 0.5, 0.5), PointsE5{expected[4]});
  EXPECT_TRUE(TrimPolyline(PointsE5(), 0.25, 0.75).empty());
}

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
  struct Case {
    double meters_east;
    int32_t side;
  } cases[] = {{1.5, kArrivalUnknown}, {20.0, kArrivalRight}, {-20.0, kArrivalLeft},
               {150.0, kArrivalUnknown}, {2.5, kArrivalRight}};
  for (const Case& c : cases) {
    std::ostringstream program;
    program << "import math\nlat = 47.001\nprint(repr(lat), repr(8.5 + math.degrees("
            << c.meters_east << " / (6371010.0 * math.cos(math.radians(lat))))))\n";
    std::istringstream oracle(RunPython(program.str()));
    double lat = 0, lng = 0;
    ASSERT_TRUE(oracle >> lat >> lng);
    EXPECT_EQ(ArrivalSideOf(north, S2LatLng::FromDegrees(lat, lng)), c.side) << c.meters_east;
  }
  EXPECT_EQ(ArrivalSideOf({{4700000, 850000}}, S2LatLng::FromDegrees(47.0, 8.5002)),
            kArrivalUnknown);
  EXPECT_EQ(ArrivalSideOf({}, S2LatLng::FromDegrees(47.0, 8.5002)), kArrivalUnknown);
}

}  // namespace
}  // namespace zud
