// The per-segment walk of the path description over generated tiles: polyline, distance and
// time, transition times, the dataset time scale, the arrival side and border crossings.
#include "offline/routing/describer/path_describer.h"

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

using roadnet::Intersection;
using roadnet::RoadNetwork;

// The id of the segment from intersection `from` to `to` (letters of the drawn map).
int SegmentBetween(const RoadNetwork& network, const std::map<char, int>& at, char from, char to) {
  // Road r gives segment 2r from its first to its second end and 2r + 1 back, which a one-way road
  // lacks; without a match the result is -1. A letter missing from the map makes at() throw.
  for (size_t r = 0; r < network.roads.size(); ++r) {
    const roadnet::Road& road = network.roads[r];
    if (road.from == at.at(from) && road.to == at.at(to)) return static_cast<int>(2 * r);
    if (road.to == at.at(from) && road.from == at.at(to) && !road.one_way) {
      return static_cast<int>(2 * r + 1);
    }
  }
  return -1;
}

std::vector<std::pair<int32_t, int32_t>> PointsOf(const directions::CompactPolylineProto& line) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const PolylinePoint& p : DecodeCompactPolyline(line)) out.emplace_back(p.lat_e7, p.lng_e7);
  return out;
}

// A and B lie 600 units of 1e-5 degree apart with two bends between them. The cuts at 25 % and 75
// % fall on the outer legs, so both bends stay: four points with the two cut ends.
TEST(PathDescriberTest, CutsASegmentAtBothFractionsLikeGreatCircleInterpolation) {
  std::map<char, int> at;
  RoadNetwork network = roadnet::ParseAsciiMap({"A-----B"}, 100, &at);
  network.roads[0].shape = {{4700030, 850200}, {4699980, 850400}};
  RouteFixture fixture(network);
  const corvid::RoutileDatasetMetadata dataset = ScaledDataset(10);
  DescribedPath described(fixture.Path({0}, 0.25, 0.75), &dataset);

  // The oracle: the points at 25 % and 75 % of the polyline's great-circle length and the
  // vertices between, rounded to 1e-5 degree.
  std::string program = kGreatCircleModel;
  // These must stay the fixture's own four points: the ends as the map places them, 100 units per
  // character from 47 and 8.5 degrees, and the shape set above. A change to one needs the other.
  program += "pts = [(4700000, 850000), (4700030, 850200), (4699980, 850400), (4700000, 850600)]\n";
  program += "for p in cut(pts, 0.25, 0.75): print(p[0] * 100, p[1] * 100)\n";
  std::istringstream oracle(RunPython(program));
  std::vector<std::pair<int32_t, int32_t>> expected;
  int32_t lat, lng;
  while (oracle >> lat >> lng) expected.emplace_back(lat, lng);
  ASSERT_EQ(expected.size(), 4u);
  const std::vector<std::pair<int32_t, int32_t>> points = PointsOf(described.polyline);
  ASSERT_EQ(points.size(), expected.size());
  for (size_t k = 0; k < points.size(); ++k) {
    // A difference of 100 in 1e-7 degree is one unit of 1e-5, which leaves room for a different
    // rounding.
    EXPECT_NEAR(points[k].first, expected[k].first, 100) << k;
    EXPECT_NEAR(points[k].second, expected[k].second, 100) << k;
  }
  RoadSegmentHandle whole = fixture.Segment(0);
  const StepTotals& totals = described.describer->part_totals();
  EXPECT_NEAR(totals.distance, whole.GetLengthMeters() * 0.5, 1e-3);
  // Cost 60 (10 per character), half of it, at 10 cost units per second.
  EXPECT_DOUBLE_EQ(totals.duration, 3.0);
  ASSERT_EQ(described.describer->plans().size(), 1u);
  EXPECT_EQ(described.describer->plans()[0]->polyline_start, 0);
}

// Two roads in a row, A-B in FR and B-C in BE, each of cost 40, with a turn cost of 7 to tell
// transition time from segment time.
class TwoRoadsTest : public ::testing::Test {
 protected:
  TwoRoadsTest() : network_(roadnet::ParseAsciiMap({"A---B---C"}, 100, &at_)) {
    network_.turn_cost = 7;
    network_.countries = {"FR", "BE"};
    network_.roads[1].country = 1;
    ab_ = SegmentBetween(network_, at_, 'A', 'B');
    bc_ = SegmentBetween(network_, at_, 'B', 'C');
  }

  // Must be declared before network_, whose initializer fills it: members are built in declaration
  // order, and an at_ built later would be filled before its own construction.
  std::map<char, int> at_;
  RoadNetwork network_;
  int ab_ = -1;
  int bc_ = -1;
};

TEST_F(TwoRoadsTest, WritesTheJointOnceAndAddsTheConnectingArcsTime) {
  RouteFixture fixture(network_);
  const corvid::RoutileDatasetMetadata dataset = ScaledDataset(10);
  DescribedPath joined(fixture.Path({ab_, bc_}), &dataset);
  // Both segments contribute B at 85040000, yet the line has it once: three points, not four.
  EXPECT_EQ(PointsOf(joined.polyline),
            (std::vector<std::pair<int32_t, int32_t>>{
                {470000000, 85000000}, {470000000, 85040000}, {470000000, 85080000}}));
  // Two segments of cost 40 and the turn of cost 7.
  EXPECT_DOUBLE_EQ(joined.describer->part_totals().duration, 8.7);
  EXPECT_EQ(joined.describer->country_codes(), (std::set<std::string>{"BE", "FR"}));

  // No arc leads from B-C to A-B: no transition time, and the gap is written as it is.
  DescribedPath apart(fixture.Path({bc_, ab_}), &dataset);
  // Only 40 + 40 at 10 cost units per second. The line then holds B, C, A and B.
  EXPECT_DOUBLE_EQ(apart.describer->part_totals().duration, 8.0);
  EXPECT_EQ(PointsOf(apart.polyline).size(), 4u);
}

TEST_F(TwoRoadsTest, TimeScaleMissingZeroOrNegativeCountsAsOne) {
  corvid::RoutileDatasetMetadata no_item;
  const corvid::RoutileDatasetMetadata zero = ScaledDataset(0);
  const corvid::RoutileDatasetMetadata negative = ScaledDataset(-4);
  const corvid::RoutileDatasetMetadata four = ScaledDataset(4);
  // Null and no_item stop at the first check of DatasetTimeScale, zero and negative at its last;
  // both ways give 1.
  const struct {
    const corvid::RoutileDatasetMetadata* dataset;
    int32_t scale;
  } cases[] = {{nullptr, 1}, {&no_item, 1}, {&zero, 1}, {&negative, 1}, {&four, 4}};
  RouteFixture fixture(network_);
  for (const auto& c : cases) {
    EXPECT_EQ(DatasetTimeScale(c.dataset), c.scale);
    DescribedPath described(fixture.Path({ab_}), c.dataset);
    EXPECT_DOUBLE_EQ(described.describer->part_totals().duration, 40.0 / c.scale);
  }
}

TEST_F(TwoRoadsTest, ArrivalSideNeedsTwoSegmentsTwoListsAndOneCandidate) {
  RouteFixture fixture(network_);
  // Beside the middle of B-C (heading east): south is to the right.
  auto beside = [](double meters_south) {
    WaypointLocationRecord record;
    // Metres over the earth's radius is the angle in radians south of 47 degrees, the latitude of
    // B-C. Longitude 8.506 is halfway between B at 8.504 and C at 8.508.
    record.latitude = 47.0 * M_PI / 180.0 - meters_south / kEarthRadiusMeters;
    record.longitude = 8.506 * M_PI / 180.0;
    return record;
  };
  const WaypointLocationRecord start = beside(0.0);
  // The first two cases differ only in the side. At 1.5 m from the road no side is given. Two
  // candidates, a single list or a single segment fail the conditions in AppendSegmentPolyline, so
  // the side keeps its initial value.
  const struct {
    std::vector<std::vector<WaypointLocationRecord>> lists;
    bool one_segment;
    int32_t side;
  } cases[] = {
      {{{start}, {beside(20.0)}}, false, kArrivalRight},
      {{{start}, {beside(-20.0)}}, false, kArrivalLeft},
      {{{start}, {beside(1.5)}}, false, kArrivalUnknown},
      {{{start}, {beside(20.0), beside(-20.0)}}, false, kArrivalUnknown},
      {{{beside(20.0)}}, false, kArrivalUnknown},
      {{{start}, {beside(20.0)}}, true, kArrivalUnknown},
  };
  for (const auto& c : cases) {
    DescribedPath described(c.one_segment ? fixture.Path({bc_}) : fixture.Path({ab_, bc_}),
                            nullptr, &c.lists);
    EXPECT_EQ(described.describer->arrival_side(), c.side);
  }
}

// Sets a country name and no secondary name, so in the border test every change of border names is
// a change of country.
corvid::RoutileNote BorderNote(const std::string& country) {
  corvid::RoutileNote note;
  note.set_kind(corvid::ROUTILE_NOTE_KIND_3);
  note.mutable_border_location_name()->add_name()->set_text(country);
  return note;
}

TEST(PathDescriberBordersTest, CrossingsAndTheWayBack) {
  std::map<char, int> at;
  RoadNetwork network = roadnet::ParseAsciiMap({"A---B---C---D"}, 100, &at);
  network.countries = {"FR", "BE"};
  network.roads[1].country = 1;
  network.roads[0].notes = {BorderNote("France")};
  network.roads[1].notes = {BorderNote("Belgium")};
  network.roads[2].notes = {BorderNote("France")};
  RouteFixture fixture(network);
  const int ab = SegmentBetween(network, at, 'A', 'B');
  const int bc = SegmentBetween(network, at, 'B', 'C');
  const int cd = SegmentBetween(network, at, 'C', 'D');

  DescribedPath into(fixture.Path({ab, bc}), nullptr);
  ASSERT_EQ(into.describer->plans()[0]->crossings.size(), 1u);
  const BorderCrossing& crossing = into.describer->plans()[0]->crossings[0];
  // The crossing is filed under A-B, the last segment before the border, because AddBorderCrossing
  // looks ahead to B-C.
  EXPECT_EQ(crossing.segment, 0);
  EXPECT_EQ(crossing.from.names.name(0).text(), "France");
  EXPECT_EQ(crossing.to.names.name(0).text(), "Belgium");
  EXPECT_EQ(crossing.to.country_code, "BE");
  const StepNoteInput notes = into.describer->StepNoteInputOf(0);
  EXPECT_TRUE(notes.crosses_country_border);
  ASSERT_EQ(notes.borders.size(), 1u);

  // France, Belgium and France again: the two crossings cancel.
  DescribedPath back(fixture.Path({ab, bc, cd}), nullptr);
  // At A-B the plan gains France to Belgium, at B-C Belgium to France; the last destination equals
  // the first origin, so the count goes from 2 to 0.
  EXPECT_TRUE(back.describer->plans()[0]->crossings.empty());
  EXPECT_FALSE(back.describer->StepNoteInputOf(0).crosses_country_border);
}

TEST(PathDescriberPolylineTest, LongitudeStepAcrossTheAntimeridianIsSmall) {
  directions::CompactPolylineProto polyline;
  CompactPolylineWriter writer(&polyline);
  writer.Append(0, 1799999999);
  writer.Append(0, -1799999999);
  ASSERT_EQ(polyline.lng_deltas_size(), 2);
  // The plain difference is -3599999998, which does not fit in 32 bits; adding a full turn of
  // 3600000000 leaves 2.
  EXPECT_EQ(polyline.lng_deltas(1), 2);
}

}  // namespace
}  // namespace zud
