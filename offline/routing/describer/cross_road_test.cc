// The cross road of a maneuver: its angle against a Python model of the same bearings, and
// the choice among a segment's successors over generated tiles.
#include "offline/routing/describer/cross_road.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "offline/routing/describer/testing/python_oracle.h"
#include "offline/routing/describer/testing/route_fixture.h"

namespace zud {
namespace {

// Bearings on the unit sphere as signed turns from the south pole, walks of 10 m on the
// tangent plane, and the angle between the route and a candidate.
const char kModel[] = R"(
import math
R = 6371010.0
def vec(p):
  la, ln = p
  return (math.cos(la) * math.cos(ln), math.cos(la) * math.sin(ln), math.sin(la))
def cross(a, b):
  return (a[1]*b[2]-a[2]*b[1], a[2]*b[0]-a[0]*b[2], a[0]*b[1]-a[1]*b[0])
def dot(a, b): return sum(x*y for x, y in zip(a, b))
def norm(v): return math.sqrt(dot(v, v))
def normalized(x):
  r = math.remainder(x, 2 * math.pi)
  return math.pi if r <= -math.pi else r
def bearing(a, b):
  s, a, b = (0.0, 0.0, -1.0), vec(a), vec(b)
  x, y = cross(s, a), cross(a, b)
  turn = math.atan2(norm(cross(x, y)), dot(x, y))
  if dot(cross(s, a), b) < 0: turn = -turn
  return normalized(-turn)
def ahead(pts, v, w):
  step = 1 if w > v else -1
  walked, c = 0.0, math.cos(pts[v][0])
  i = v
  while i != w:
    j = i + step
    walked += math.hypot((pts[j][0] - pts[i][0]) * R, (pts[j][1] - pts[i][1]) * c * R)
    if walked >= 10.0: return j
    i = j
  return w
def angle(route, cand):
  last = len(cand) - 1
  r = bearing(route[0], route[ahead(route, 0, len(route) - 1)])
  c = bearing(cand[last], cand[ahead(cand, last, 0)])
  if abs(cand[last][0] - route[0][0]) <= 1e-15 and abs(cand[last][1] - route[0][1]) <= 1e-15:
    a = normalized(c - r)
  else:
    k = bearing(cand[last], route[0])
    a = normalized(c - k) + normalized(k - r)
  return abs(a) * 57.29577951308232
)";

// The cases are written in degrees, but both the code under test and the Python model take
// radians. Latitude comes first in each pair.
PointsRadians Radians(const std::vector<std::pair<double, double>>& degrees) {
  PointsRadians out;
  for (const auto& [lat, lng] : degrees) out.emplace_back(lat * M_PI / 180.0, lng * M_PI / 180.0);
  return out;
}

// Writes a Python list of tuples. Seventeen significant digits bring each double back unchanged,
// so both sides work on the same input; Python accepts the trailing comma.
std::string PythonPoints(const PointsRadians& points) {
  std::ostringstream out;
  out.precision(17);
  out << "[";
  for (const auto& [lat, lng] : points) out << "(" << lat << ", " << lng << "), ";
  out << "]";
  return out.str();
}

// One Python program answers for the whole table: the first loop adds a print line per case, and
// the second reads the answers back. Both loops must visit the cases in the same order, or an
// answer is compared with the wrong case.
TEST(CrossRoadTest, AnglesMatchAModelOfTheSameBearings) {
  // The route leaves (47, 8.5) heading east.
  const std::vector<std::pair<double, double>> route = {{47.0, 8.5}, {47.0, 8.501}};
  // In the first row the route leaves at 90 degrees and the candidate's end looks back north at 0,
  // which gives 90. In the third, the candidate's previous vertex lies about 3 m north and 76 m
  // east, which gives about 2.5. In the last, the first edges are only about 1 m long, so a
  // direction taken from them alone would miss the bend that the 10 m walk reaches.
  const struct {
    const char* label;
    std::vector<std::pair<double, double>> route;
    std::vector<std::pair<double, double>> candidate;
    double near;  // the expected angle, roughly; -1 for no estimate
  } cases[] = {
      {"from the north, ending at the start", route, {{47.001, 8.5}, {47.0, 8.5}}, 90},
      {"from the south, ending at the start", route, {{46.999, 8.5}, {47.0, 8.5}}, 90},
      {"almost along the route", route, {{47.00003, 8.501}, {47.0, 8.5}}, 2},
      {"from behind", route, {{47.0, 8.499}, {47.0, 8.5}}, 180},
      {"slanted", route, {{47.001, 8.501 + 0.000468}, {47.0, 8.5}}, -1},
      {"ending away from the route's start", route, {{47.002, 8.5003}, {47.0003, 8.5003}}, -1},
      {"short first edges walked to 10 m", {{47.0, 8.5}, {47.0, 8.50001}, {47.0001, 8.5002}},
       {{47.001, 8.5}, {47.00001, 8.5}, {47.0, 8.5}}, -1},
  };
  std::string program = kModel;
  for (const auto& c : cases) {
    // repr() prints as many digits as the double needs to be read back exactly.
    program += "print(repr(angle(" + PythonPoints(Radians(c.route)) + ", " +
               PythonPoints(Radians(c.candidate)) + ")))\n";
  }
  std::istringstream oracle(RunPython(program));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    double expected = -1;
    // Fails when the program printed fewer numbers than there are cases, for instance because it
    // stopped on an error.
    ASSERT_TRUE(oracle >> expected);
    double degrees = -1;
    ASSERT_TRUE(CrossRoadAngleDegrees(Radians(c.route), Radians(c.candidate), &degrees));
    EXPECT_NEAR(degrees, expected, 1e-9);
    // The model follows the same steps as the code, so a mistake in the method would show in
    // neither. The rough figure is a separate check; 1 degree leaves room for values such as 2
    // against an actual 2.5.
    if (c.near >= 0) {
      EXPECT_NEAR(degrees, c.near, 1.0);
    }
  }
  // One vertex gives no direction, so the call fails whichever of the two polylines is too short.
  double degrees = 0;
  EXPECT_FALSE(CrossRoadAngleDegrees(Radians({{47.0, 8.5}}), Radians(route), &degrees));
  EXPECT_FALSE(CrossRoadAngleDegrees(Radians(route), Radians({{47.0, 8.5}}), &degrees));
}

// A road carrying this note has to be passed over by ChooseCrossRoad(), even when it has a name
// and meets the route at a right angle.
corvid::RoutileNote FerryNote() {
  corvid::RoutileNote note;
  note.set_kind(static_cast<corvid::RoutileNoteKind>(NoteKindCode(5)));
  return note;
}

//        N                 the route's segment A-B; from B roads lead north to N, south to S
//        |                 and on east to C
//   A----B----C
//        |
//        S
TEST(CrossRoadTest, ChoosesANamedRoadNearestARightAngle) {
  // An empty name leaves that road unnamed, which rules it out as a choice. In the row where both
  // have names, south wins over east because it is 0 degrees away from a right angle and east is
  // 90 away.
  struct Case {
    const char* label;
    std::string north, south, east;
    bool north_ferry;
    std::string chosen;  // empty: none
    // A road from B back to a point 22 m north of A, meeting the route at about 3 degrees.
    std::string back = "";
  };
  const Case cases[] = {
      {"the road to the north", "North Rd", "", "", false, "North Rd"},
      {"sharing the route's names", "Main St", "", "", false, ""},
      {"a ferry", "North Rd", "", "", true, ""},
      {"unnamed roads only", "", "", "", false, ""},
      {"straight on meets the route at 180 degrees", "", "", "East Rd", false, "East Rd"},
      {"south beats east", "", "South Rd", "East Rd", false, "South Rd"},
      {"doubling back below 10 degrees", "", "", "", false, "", "West Rd"},
      {"doubling back loses to a right angle", "North Rd", "", "", false, "North Rd", "West Rd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::map<char, int> at;
    roadnet::RoadNetwork network =
        roadnet::ParseAsciiMap({"     N     ", "     |     ", "A----B----C", "     |     ",
                                "     S     "},
                               100, &at);
    // Finds a road whichever way round the map parser stored it. The reference points into
    // network.roads, so each use has to come before the push_back below, which may move the
    // elements.
    auto road = [&](char from, char to) -> roadnet::Road& {
      for (roadnet::Road& r : network.roads) {
        if ((r.from == at[from] && r.to == at[to]) || (r.from == at[to] && r.to == at[from])) {
          return r;
        }
      }
      return network.roads.front();
    };
    road('A', 'B').name = "Main St";
    road('B', 'N').name = c.north;
    road('B', 'S').name = c.south;
    road('B', 'C').name = c.east;
    if (c.north_ferry) road('B', 'N').notes = {FerryNote()};
    if (!c.back.empty()) {
      // Copied, because growing network.intersections may move the element it comes from.
      const roadnet::Intersection a = network.intersections[static_cast<size_t>(at['A'])];
      // 20 units of 0.00001 degrees of latitude are about 22 m.
      network.intersections.push_back({a.lat5 + 20, a.lng5});
      roadnet::Road back;
      back.from = at['B'];
      // The index of the intersection just appended, so this has to follow the push_back above.
      back.to = static_cast<int>(network.intersections.size()) - 1;
      back.cost = 50;
      back.name = c.back;
      network.roads.push_back(back);
    }
    // Built once names, notes and the extra road are in place.
    RouteFixture fixture(network);
    int ab = -1;
    for (size_t r = 0; r < network.roads.size(); ++r) {
      // A road has two segment ids, 2 * r along its stored direction and 2 * r + 1 against it. The
      // one leading from A to B is needed, as the side roads are successors only at B.
      if (network.roads[r].from == at['A'] && network.roads[r].to == at['B']) ab = 2 * r;
      if (network.roads[r].to == at['A'] && network.roads[r].from == at['B']) ab = 2 * r + 1;
    }
    ASSERT_GE(ab, 0);
    RoadSegmentHandle segment = fixture.Segment(ab);
    NameCache cache;
    RoadNameSet out;
    const bool chosen = ChooseCrossRoad(segment, &cache, &out);
    EXPECT_EQ(chosen, !c.chosen.empty());
    if (chosen) {
      // With one name per road, exactly one must be left once the route's "Main St" is removed.
      ASSERT_EQ(out.names().size(), 1u);
      EXPECT_EQ((*out.names().begin())->text(), c.chosen);
    }
  }
}

}  // namespace
}  // namespace zud
