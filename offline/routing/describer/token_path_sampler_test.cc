// Token paths of route parts: waypoint placement, stretch kinds, limits and the written fields,
// over drawn parts and over generated road-graph tiles.
#include "offline/routing/describer/token_path_sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "offline/routing/describer/testing/fake_path.h"
#include "offline/routing/describer/testing/python_oracle.h"
#include "offline/routing/describer/testing/route_fixture.h"
#include "offline/routing/testing/road_network.h"
#include "util/geometry/s2latlng.h"

namespace zud {
namespace {

using corvid::TripRequeryToken_Version3_Path;
using corvid::TripRequeryToken_Version3_TokenWaypoint;

// Chain runs due north from this point along one meridian, so each edge it draws has heading 0 and
// a case can check headings without computing a bearing.
constexpr Degrees kZurich{47.0, 8.0};

// The first entry reads 0 because the start waypoint leaves its distance field unset and the
// getter falls back to 0. Whether the field is present has to be checked separately.
std::vector<int32_t> Distances(const TripRequeryToken_Version3_Path& path) {
  std::vector<int32_t> out;
  for (const TripRequeryToken_Version3_TokenWaypoint& w : path.waypoint()) {
    out.push_back(w.distance_along_path());
  }
  return out;
}

// Entry k is the kind of the stretch from waypoint k to waypoint k + 1, so this list is one
// shorter than the one from Distances.
std::vector<int32_t> Kinds(const TripRequeryToken_Version3_Path& path) {
  std::vector<int32_t> out;
  for (int k = 0; k < path.waypoint_kind_size(); ++k) out.push_back(path.waypoint_kind(k));
  return out;
}

// Segments of `meters` each, northwards one after the other from kZurich, ids 1, 2, ...
std::vector<FakeSegment> Chain(const std::vector<double>& meters) {
  std::vector<FakeSegment> segments;
  Degrees at = kZurich;
  for (size_t k = 0; k < meters.size(); ++k) {
    // The length is also handed to the segment as an argument of its own, which keeps the expected
    // distances at round metres whatever the coordinates of the three points round to.
    const std::vector<Degrees> line = StraightLine(at, 0.0, meters[k], 3);
    segments.emplace_back(static_cast<uint32_t>(k + 1), line, meters[k]);
    // The next segment starts on exactly the last point of this one, so the chain has no gaps.
    at = line.back();
  }
  return segments;
}

// Samples with the default spacing and limits. Each call also checks that there is one kind fewer
// than waypoints, or none of either. The check is an EXPECT because a gtest ASSERT can't be used
// in a function that returns a value.
TripRequeryToken_Version3_Path Sample(FakePath& path) {
  TripRequeryToken_Version3_Path token_path;
  TokenPathSampler(&path).Sample(&token_path);
  EXPECT_EQ(token_path.waypoint_kind_size() + (token_path.waypoint_size() > 0 ? 1 : 0),
            token_path.waypoint_size());
  return token_path;
}

// One chain with its notes and the token path it should give. The lengths are in metres, one per
// segment, and `distances` and `kinds` are compared entry by entry with the output of Distances
// and Kinds.
struct PartCase {
  const char* name;
  std::vector<double> meters;
  // (segment index, note) pairs.
  std::vector<std::pair<int, FakeNote>> notes;
  // Left empty only for the distance limit case, which the loop recognises by this and checks by
  // bounds instead of by a full list.
  std::vector<int32_t> distances;
  // In these cases 0 marks a plain stretch and 1 a stretch that follows a maneuver note. A 2
  // appears only on the last stretch, when a limit forced the end.
  std::vector<int32_t> kinds;
};

// Note patterns name segments by id, which is index + 1.
TEST(TokenPathSamplerTest, PlacesWaypointsAndKindsOfParts) {
  // A stretch of length L is cut into floor(L / 4500) + 1 equal pieces: 10000 m gives 3 pieces of
  // 3333.3 m, 4500 m gives 2 of 2250 m, and 4499 m stays whole. Notes put waypoints at segment
  // middles, so a note over segments 1 and 2 of 1000 m gives 1500 and 2500. With alternatives
  // parting at position 2 (counted from 0), positions 0 to 2 get 1500, 2500 and 3500, the note's
  // end gets 5500, and 4500 is left out.
  const std::vector<PartCase> cases = {
      {"one segment", {3000}, {}, {0, 3000}, {0}},
      {"10 km spaced in three across segments", {5000, 5000}, {}, {0, 3333, 6667, 10000},
       {0, 0, 0}},
      {"exactly the spacing", {4500}, {}, {0, 2250, 4500}, {0, 0}},
      {"just below the spacing", {4499}, {}, {0, 4499}, {0}},
      {"note from segment 0: no waypoint in segment 0", {1000, 1000, 1000},
       {{0, {{1, 2}}}}, {0, 1500, 3000}, {1, 0}},
      {"note ending at the last segment gives the end its kind", {1000, 1000, 1000},
       {{1, {{2, 3}}}}, {0, 1500, 3000}, {0, 1}},
      {"note with only optional items", {1000, 1000, 1000}, {{1, {{2, 3}, {true}}}},
       {0, 3000}, {0}},
      {"note off the path", {1000, 1000, 1000}, {{1, {{2, 9}}}}, {0, 3000}, {0}},
      {"alternatives parting at position 2", std::vector<double>(7, 1000),
       {{1, {{2, 3, 4, 5, 6}}}, {1, {{2, 3, 8, 5, 6}}}},
       {0, 1500, 2500, 3500, 5500, 7000}, {0, 1, 1, 0, 0}},
      {"alternatives parting at position 3", std::vector<double>(7, 1000),
       {{1, {{2, 3, 4, 5, 6}}}, {1, {{2, 3, 4, 8, 6}}}},
       {0, 1500, 2500, 3500, 4500, 5500, 7000}, {0, 1, 1, 1, 1, 0}},
      {"a note beginning inside another and ending no later wins", std::vector<double>(5, 1000),
       {{0, {{1, 2, 3, 4}}}, {1, {{2, 3}}}}, {0, 1500, 2500, 5000}, {0, 1, 0}},
      // 300 km: spaced by 4477.6 m until 250 km are passed, then the end.
      {"distance limit", {300000}, {}, {}, {}},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FakeSegment> segments = Chain(c.meters);
    // The note is stored on the segment its pattern begins with: index 1 goes with a pattern
    // starting at id 2. A new case has to keep the two in step.
    for (const auto& [index, note] : c.notes) segments[index].notes().push_back(note);
    // Fractions 0 and 1 make the part cover the chain from end to end, so the last distance is the
    // sum of the lengths.
    FakePath path(std::move(segments), 0.0, 1.0);
    const TripRequeryToken_Version3_Path token_path = Sample(path);
    if (c.distances.empty()) {
      // The first waypoint at or past 250 km ends the spacing.
      const std::vector<int32_t> d = Distances(token_path);
      // 300000 / 4500 is 66.7, so the plan is 67 pieces of 4477.6 m. Waypoint 55 lies at 246269 m
      // and waypoint 56 at 250746 m, which passes the limit. With the start and the forced end
      // that makes 58.
      ASSERT_EQ(d.size(), 58u);
      EXPECT_LT(d[55], 250000);
      EXPECT_GE(d[56], 250000);
      EXPECT_EQ(d[57], 300000);
      // Stretch 56 runs from the last spaced waypoint to the end of the part, about 49 km in one
      // go, and kind 2 tells it from a normally spaced one.
      EXPECT_EQ(token_path.waypoint_kind(56), 2);
      continue;
    }
    EXPECT_EQ(Distances(token_path), c.distances);
    EXPECT_EQ(Kinds(token_path), c.kinds);
    for (int k = 0; k < token_path.waypoint_size(); ++k) {
      const TripRequeryToken_Version3_TokenWaypoint& w = token_path.waypoint(k);
      // Only waypoints strictly between the first and the last carry the intermediate flag. At
      // both ends the field must be absent, not just false.
      const bool inner = k > 0 && k + 1 < token_path.waypoint_size();
      EXPECT_EQ(w.has_is_via(), inner) << k;
      EXPECT_EQ(w.has_distance_along_path(), k > 0) << k;
      EXPECT_EQ(w.heading(), 0) << k;  // northwards
      // Heading 0 is a real direction, so it has to be present. The value alone could not tell
      // north from an unset field.
      EXPECT_TRUE(w.has_heading()) << k;
      EXPECT_FALSE(w.has_field_4() || w.has_waypoint_flag() || w.has_field_9()) << k;
    }
  }
}

TEST(TokenPathSamplerTest, StopsAtTheWaypointLimitWithAForcedEnd) {
  // One two-segment note per segment: a waypoint in the middle of every segment.
  std::vector<FakeSegment> segments = Chain(std::vector<double>(300, 500));
  // Segment k has id k + 1, so its note names itself and its successor. The last segment has no
  // successor and gets no note.
  for (int k = 0; k + 1 < 300; ++k) segments[k].notes().push_back({{k + 1, k + 2}});
  FakePath path(std::move(segments), 0.0, 1.0);
  const TripRequeryToken_Version3_Path token_path = Sample(path);
  // The start is waypoint 0, and segment 0 gets no other one. The middles of segments 1 to 199
  // then bring the count to the limit of 200, and the forced end is added on top of it.
  ASSERT_EQ(token_path.waypoint_size(), 201);
  const TripRequeryToken_Version3_TokenWaypoint& end = token_path.waypoint(200);
  EXPECT_FALSE(end.has_is_via());
  EXPECT_EQ(end.distance_along_path(), 150000);
  // The last stretch leaps from 99750 m, the middle of segment 199, to the end at 150000 m.
  EXPECT_EQ(token_path.waypoint_kind(199), 2);
  EXPECT_EQ(token_path.waypoint(199).distance_along_path(), 199 * 500 + 250);
}

TEST(TokenPathSamplerTest, WritesPositionsAndHeadings) {
  struct Case {
    const char* name;
    std::vector<Degrees> polyline;
    int32_t lat_e7;  // of the start
    int32_t heading;  // -1: none
  };
  // West and south check the mapping of headings from (-pi, pi] to whole degrees: -90 becomes 270,
  // while 180 stays as it is. The single point has no edge to take a direction from.
  const std::vector<Case> cases = {
      {"due west", StraightLine({0.5, 10.0}, 270.0, 2000.0, 2), 5000000, 270},
      {"due south", StraightLine({0.5, 10.0}, 180.0, 2000.0, 2), 5000000, 180},
      {"single point", {{0.5, 10.0}}, 5000000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three parts are given 2000 m, below the spacing, so each yields just a start and an end.
    // The single point yields both as well, at the same position.
    FakePath path({FakeSegment(1, c.polyline, 2000.0)}, 0.0, 1.0);
    const TripRequeryToken_Version3_Path token_path = Sample(path);
    ASSERT_EQ(token_path.waypoint_size(), 2);
    EXPECT_EQ(token_path.waypoint(0).lat_e7(), c.lat_e7);
    EXPECT_EQ(token_path.waypoint(0).lng_e7(), 100000000);
    for (const TripRequeryToken_Version3_TokenWaypoint& w : token_path.waypoint()) {
      // An unknown heading must leave the field out; a 0 in its place would read as north.
      EXPECT_EQ(w.has_heading(), c.heading >= 0);
      if (c.heading >= 0) {
        EXPECT_EQ(w.heading(), c.heading);
      }
    }
  }
}

TEST(TokenPathSamplerTest, RoundsHalvesToEven) {
  TripRequeryToken_Version3_Path token_path;
  const S2Point origin = S2LatLng::FromDegrees(0.0, 0.0).ToPoint();
  // Rounding halves away from zero would give 1, 3, 359 and 181 here. Ties to even give 0, 2, 0
  // and -178, and the last becomes 182 once 360 is added.
  for (double degrees : {0.5, 2.5, -0.5, -178.5}) {
    AppendTokenWaypoint(origin, false, 0, &token_path, degrees / 57.29577951308232);
  }
  ASSERT_EQ(token_path.waypoint_size(), 4);
  EXPECT_EQ(token_path.waypoint(0).heading(), 0);
  EXPECT_EQ(token_path.waypoint(1).heading(), 2);
  EXPECT_EQ(token_path.waypoint(2).heading(), 0);
  EXPECT_EQ(token_path.waypoint(3).heading(), 182);
  // A small negative heading that rounds to 0 still counts as known and is written.
  EXPECT_TRUE(token_path.waypoint(2).has_heading());
}

TEST(TokenPathSamplerTest, EmptyPolylineGivesAnEmptyTokenPath) {
  std::vector<FakeSegment> segments = Chain({1000, 1000});
  // The segment without points comes last, behind two good ones, so the test also shows that no
  // waypoints of the earlier segments are left in the output.
  segments.emplace_back(9, std::vector<Degrees>{}, 1000.0);
  FakePath path(std::move(segments), 0.0, 1.0);
  TripRequeryToken_Version3_Path token_path;
  TokenPathSampler(&path).Sample(&token_path);
  EXPECT_EQ(token_path.waypoint_size(), 0);
  EXPECT_EQ(token_path.waypoint_kind_size(), 0);
}

TEST(TokenPathSamplerTest, CumulativeDistancesStartAtTheStartFraction) {
  FakePath path(Chain({1000, 2000, 3000}), 0.25, 0.5);
  TokenPathSampler sampler(&path);
  // The part starts at fraction 0.25 of the first segment, so that segment adds only 750 m. The
  // second adds its full 2000 m, giving 2750.
  EXPECT_EQ(sampler.cumulative(), (std::vector<double>{0.0, 750.0, 2750.0}));
  // Fraction 0.1 lies before the part's start at 0.25, and the distance there is held at 0 instead
  // of going negative.
  EXPECT_EQ(sampler.DistanceAt(0, 0.1), 0.0);
  EXPECT_EQ(sampler.DistanceAt(0, 0.75), 500.0);
  // 2750 m up to segment 2 plus half of its 3000 m. This is also the end of the part, and at 4250
  // m it needs no waypoint in between.
  EXPECT_EQ(sampler.DistanceAt(2, 0.5), 4250.0);
  EXPECT_EQ(Distances(Sample(path)), (std::vector<int32_t>{0, 4250}));
}

// The spaced waypoints of a part without notes by great-circle interpolation: the distance of
// each, its position in 1e-7 degree and the bearing of the polyline edge it lies on.
const char kOracle[] = R"(
import math
R = 6371010.0
def vec(p):
  la = math.radians(p[0]); ln = math.radians(p[1])
  return (math.cos(la) * math.cos(ln), math.cos(la) * math.sin(ln), math.sin(la))
def angle(a, b):
  c = (a[1]*b[2]-a[2]*b[1], a[2]*b[0]-a[0]*b[2], a[0]*b[1]-a[1]*b[0])
  return math.atan2(math.sqrt(sum(x*x for x in c)), sum(x*y for x, y in zip(a, b)))
def bearing(a, b):
  p1, l1, p2, l2 = map(math.radians, (a[0], a[1], b[0], b[1]))
  y = math.sin(l2 - l1) * math.cos(p2)
  x = math.cos(p1) * math.sin(p2) - math.sin(p1) * math.cos(p2) * math.cos(l2 - l1)
  return math.degrees(math.atan2(y, x))
def at(points, f):
  vs = [vec(p) for p in points]
  ls = [angle(vs[i], vs[i + 1]) for i in range(len(vs) - 1)]
  left = f * sum(ls)
  for i, l in enumerate(ls):
    if left < l or i == len(ls) - 1:
      t = min(left, l)
      a, b = vs[i], vs[i + 1]
      s = math.sin(l)
      v = [(math.sin(l - t) * x + math.sin(t) * y) / s for x, y in zip(a, b)]
      lat = math.atan2(v[2], math.hypot(v[0], v[1])); lng = math.atan2(v[1], v[0])
      return math.degrees(lat) * 1e7, math.degrees(lng) * 1e7, bearing(points[i], points[i + 1])
    left -= l
def length(points):
  vs = [vec(p) for p in points]
  return sum(angle(vs[i], vs[i + 1]) for i in range(len(vs) - 1)) * R
lengths = [length(s) for s in SEGS]
total = lengths[0] * (1 - START) + sum(lengths[1:-1]) + lengths[-1] * END
n = int(total // 4500.0)
for k in range(n + 2):
  d = total * k / (n + 1)
  left = d + lengths[0] * START
  i = 0
  while i + 1 < len(SEGS) and left > lengths[i]:
    left -= lengths[i]; i += 1
  lat, lng, h = at(SEGS[i], left / lengths[i])
  print("%.3f %.3f %.3f %.3f" % (d, lat, lng, h % 360))
)";

// Builds the same polylines for the sampler and for a Python script that interpolates on the
// sphere by itself, then compares the waypoints one by one. The segments add up to 46 km. Leaving
// out 0.3 of the first and 0.4 of the last gives about 38.9 km, hence 9 pieces of some 4.3 km and
// 10 waypoints.
TEST(TokenPathSamplerTest, AgreesWithGreatCircleInterpolation) {
  // A winding part of five segments, 42 km in all, starting and ending inside segments.
  const std::vector<std::vector<double>> turns = {
      {30.0, 9000.0}, {75.0, 6000.0}, {160.0, 12000.0}, {300.0, 8000.0}, {210.0, 11000.0}};
  std::vector<FakeSegment> segments;
  std::ostringstream segs;
  // Seventeen significant digits bring a double through text unchanged, so both sides work on the
  // same coordinates.
  segs.precision(17);
  segs << "SEGS = [";
  Degrees at{-33.9, 151.2};
  for (size_t k = 0; k < turns.size(); ++k) {
    // Two edges per segment, the second bent by 10 degrees.
    std::vector<Degrees> line = StraightLine(at, turns[k][0], turns[k][1] / 2, 2);
    const std::vector<Degrees> rest = StraightLine(line.back(), turns[k][0] + 10, turns[k][1] / 2, 2);
    // Only the far point is added. The near one equals the end of the first edge, and repeating it
    // would make an edge of length zero, for which the script would divide by sin(0).
    line.push_back(rest.back());
    segs << "[";
    for (const Degrees& p : line) segs << "(" << p.first << "," << p.second << "),";
    segs << "],";
    segments.emplace_back(static_cast<uint32_t>(k + 1), line);
    at = line.back();
  }
  // These must stay equal to the fractions given to FakePath in the next statement.
  segs << "]\nSTART = 0.3\nEND = 0.6\n";
  FakePath path(std::move(segments), 0.3, 0.6);
  const TripRequeryToken_Version3_Path token_path = Sample(path);

  std::istringstream expected(RunPython(segs.str() + kOracle));
  std::vector<std::vector<double>> rows;
  for (double d, lat, lng, h; expected >> d >> lat >> lng >> h;) rows.push_back({d, lat, lng, h});
  // The counts have to match before the loop below uses one index for both lists.
  ASSERT_EQ(static_cast<int>(rows.size()), token_path.waypoint_size());
  // Guards against a comparison that passes because both sides came out empty.
  ASSERT_GT(rows.size(), 5u);
  for (size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    const TripRequeryToken_Version3_TokenWaypoint& w = token_path.waypoint(static_cast<int>(k));
    EXPECT_NEAR(w.distance_along_path(), rows[k][0], 1.0);
    EXPECT_NEAR(w.lat_e7(), rows[k][1], 1.0);
    EXPECT_NEAR(w.lng_e7(), rows[k][2], 1.0);
    // Headings wrap around: 0 against 359.6 differs by 359.6 when subtracted but by 0.4 on the
    // circle, so the smaller of the two ways round is compared.
    double dh = std::fabs(w.heading() - rows[k][3]);
    EXPECT_LE(std::min(dh, 360 - dh), 1.0);
  }
}

// The network segment ids of a drawn network by their end letters.
std::map<std::pair<char, char>, int> SegmentsByLetters(const roadnet::RoadNetwork& network,
                                                       const std::map<char, int>& at) {
  // Turns the letter-to-node map round, so that the two ends of each segment can be named by their
  // letters. A two-way road gives two entries, such as DE and ED.
  std::map<int, char> letter;
  for (const auto& [c, i] : at) letter[i] = c;
  std::map<std::pair<char, char>, int> ids;
  for (const roadnet::Segment& s : roadnet::Segments(network)) {
    ids[{letter[s.from], letter[s.to]}] = s.id;
  }
  return ids;
}

TEST(TiledPartTest, PatternSegmentsOfTileNotes) {
  roadnet::RoadNetwork network = roadnet::ParseAsciiMap({"A-B-C"}, 300);
  // A sign note of road A-B whose pattern names A->B and B->C (tile indexes 0 and 2).
  corvid::RoutileNote note;
  note.set_kind(corvid::ROUTILE_NOTE_KIND_2);
  note.add_field_1(0);
  note.add_field_1(2);
  network.roads[0].notes.push_back(note);
  RouteFixture fixture(network);
  RoadSegmentHandle ab = fixture.Segment(0);
  std::unique_ptr<NoteCursor> cursor = ab.NewNoteCursor(2);
  ASSERT_FALSE(cursor->Done());
  EXPECT_EQ(NotePatternSegments(*cursor), (std::vector<int32_t>{0, 2}));
  // Positions 0 and 1 are filled, and reading past them gives -1, which marks the end of the
  // pattern.
  EXPECT_EQ(cursor->PatternSegment(2), -1);
}

// A -> B -> C -> D, one-way, with maneuver notes from A->B onto B->C.
TEST(TiledPartTest, ReadsManeuverNotesOfTiles) {
  roadnet::RoadNetwork network = roadnet::ParseAsciiMap({"A->B->C->D"}, 300);
  corvid::ManeuverAttributes optional;
  optional.set_name_change(true);
  // A note from segment 0 onto segment 2 whose only item is a name change. Such an item counts as
  // optional, so the note alone must not be found.
  network.maneuvers.push_back({0, {2}, {optional}});
  RouteFixture only_optional(network);
  ExpandedPath path = only_optional.Path({0, 2, 4});
  EXPECT_EQ(FindManeuverNoteEnd(path, 0, path.Size(), nullptr), -1);

  // Adds a second note over the same two segments whose item has no attributes set. That one item
  // is enough to make the search succeed.
  network.maneuvers.push_back({0, {2}, {corvid::ManeuverAttributes()}});
  RouteFixture fixture(network);
  path = fixture.Path({0, 2, 4});
  int32_t last = -1;
  // The result is an index into the path, where B->C is at 1, while `last` receives that segment's
  // index in the tile.
  EXPECT_EQ(FindManeuverNoteEnd(path, 0, path.Size(), &last), 1);
  EXPECT_EQ(last, static_cast<int32_t>(fixture.TileIndex(2)));
  // The note ends at index 1, past the limit of 0.
  EXPECT_EQ(FindManeuverNoteEnd(path, 0, 0, nullptr), -1);
  EXPECT_EQ(FindManeuverNoteEnd(path, 1, path.Size(), nullptr), -1);
  // On a path that turns elsewhere the note does not lie.
  ExpandedPath short_path = fixture.Path({0});
  EXPECT_EQ(FindManeuverNoteEnd(short_path, 0, 1, nullptr), -1);

  TokenPathSampler sampler(&path);
  TripRequeryToken_Version3_Path token_path;
  sampler.Sample(&token_path);
  // The note begins at segment 0: no waypoint there; its end segment gets one of kind 1.
  const std::vector<int32_t> d = Distances(token_path);
  ASSERT_EQ(d.size(), 3u);
  // The distance is rounded with lrint to match the whole metres the waypoint stores.
  EXPECT_EQ(d[1], std::lrint(sampler.DistanceAt(1, 0.5)));
  EXPECT_EQ(Kinds(token_path), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(token_path.waypoint(1).heading(), 90);
}

TEST(TiledPartTest, FlagsPartsThatRepeatAPolyline) {
  struct Case {
    const char* path;
    bool same_direction;
    bool both_directions;
  };
  std::map<char, int> at;
  const roadnet::RoadNetwork network =
      roadnet::ParseAsciiMap({"A->B", "^  |", "|  v", "D<-C", "|   ", "E   "}, 300, &at);
  const std::map<std::pair<char, char>, int> ids = SegmentsByLetters(network, at);
  RouteFixture fixture(network);
  const std::vector<Case> cases = {
      {"ABCD", false, false},
      {"ABCDAB", true, false},
      {"DEDA", false, true},
      {"ABCDEDAB", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<int> segments;
    // Takes the letters in pairs, so ABCD becomes AB, BC and CD. A pair that is no segment of the
    // map makes at() throw.
    for (const char* p = c.path; p[1] != '\0'; ++p) segments.push_back(ids.at({p[0], p[1]}));
    ExpandedPath path = fixture.Path(segments);
    TripRequeryToken_Version3_Path token_path;
    FillTokenPath(path, &token_path);
    // Each flag is written only when true, so presence alone is the answer.
    EXPECT_EQ(token_path.has_path_flag_4(), c.same_direction);
    EXPECT_EQ(token_path.has_path_flag_5(), c.both_directions);
    ASSERT_GE(token_path.waypoint_size(), 2);
    EXPECT_EQ(token_path.waypoint(token_path.waypoint_size() - 1).distance_along_path(),
              std::lrint(TokenPathSampler(&path).DistanceAt(path.Size() - 1, 1.0)));
  }
}

}  // namespace
}  // namespace zud
