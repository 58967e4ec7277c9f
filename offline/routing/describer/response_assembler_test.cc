// The describer's outcomes and the assembler's bookkeeping: no route, routes that cannot be
// expanded, legs joined at vias, polyline indexes in a response that already holds routes,
// the token and the countries of a trip.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "offline/routing/describer/route_describer.h"
#include "offline/routing/describer/testing/fixture_routes.h"
#include "proto/routing/trip_update_token.pb.h"

namespace zud {
namespace {

using directions::VelkinDirectionsResponseProto;

const directions::DirectionsProto& Directions(const VelkinDirectionsResponseProto& response) {
  return response.directions_response().directions();
}

// Supplies a straight road of three segments, A to D, and the rest of what a describer needs. The
// describer is handed pointers to these members; each test creates it in its own body, so it is
// gone before they are destroyed.
class AssemblerTest : public ::testing::Test {
 protected:
  AssemblerTest()
      : fixture_(roadnet::ParseAsciiMap({"A--B--C--D"}, 100, &at_)), graph_(fixture_.OpenGraph()) {}

  // The order of the letters is the direction of travel, so B to C and C to B are two different
  // segments. at() throws for a letter that is not on the map, where operator[] would quietly add
  // node 0.
  int Segment(char from, char to) const { return fixture_.Between(at_.at(from), at_.at(to)); }

  // The fixed clock makes the creation time in the trip's token a value the tests can compare.
  // Describe writes into `response`, so the response must outlive the describer.
  std::unique_ptr<RouteDescriber> NewDescriber(VelkinDirectionsResponseProto* response) {
    auto describer = std::make_unique<RouteDescriber>(nullptr, &lists_, 0, options_, response,
                                                      graph_.get());
    describer->set_clock([] { return int64_t{1234}; });
    return describer;
  }

  // Must stay declared before fixture_: members are built in declaration order, and the fixture's
  // initializer has the map parser fill at_. graph_ follows fixture_ because it is opened from it.
  std::map<char, int> at_;
  FixtureNetwork fixture_;
  std::unique_ptr<RoadGraph> graph_;
  const std::vector<LocationList> lists_ = std::vector<LocationList>(3);
  const directions::Options options_;
};

TEST_F(AssemblerTest, WithoutAnyLegThereIsNoTrip) {
  VelkinDirectionsResponseProto response;
  // No assembler was created, so there is no route to write; the 4 is returned and also stored as
  // the response's status.
  EXPECT_EQ(NewDescriber(&response)->Describe(), 4);
  EXPECT_EQ(Directions(response).status(), 4);
  EXPECT_EQ(Directions(response).trips_size(), 0);
}

TEST_F(AssemblerTest, EmptyLegChangesNothingAndViaLegsDropTheirFirstSegment) {
  VelkinDirectionsResponseProto response;
  std::unique_ptr<RouteDescriber> describer = NewDescriber(&response);
  ResponseAssembler* assembler = describer->CreateAssembler();
  // A leg without segments must not open a path, so the assembler still counts as finished.
  assembler->AppendLeg(SearchLegResult());
  EXPECT_TRUE(assembler->finished());
  EXPECT_TRUE(assembler->segments().empty());
  // Two legs without a stop between them join into one path segment at B-C.
  assembler->AppendLeg(fixture_.Leg({Segment('A', 'B'), Segment('B', 'C')}, 0.5, 1.0));
  EXPECT_FALSE(assembler->finished());
  // This leg begins with B-C, the segment that ended the leg before, and the join keeps it once.
  // The fractions at the join, 1.0 and 0.0, disappear: the path keeps the 0.5 of its first leg and
  // the 0.25 of its last.
  assembler->AppendLeg(fixture_.Leg({Segment('B', 'C'), Segment('C', 'D')}, 0.0, 0.25));
  lumo_velkin::directions::WaypointResult waypoint;
  waypoint.mutable_location()->mutable_address()->add_lines("D");
  EXPECT_TRUE(assembler->FinishPath(waypoint));
  ASSERT_EQ(assembler->segments().size(), 1u);
  const PathSegment& segment = assembler->segments()[0];
  EXPECT_EQ(segment.segment_ids,
            std::vector<RoadSegmentId>({fixture_.Id(Segment('A', 'B')),
                                        fixture_.Id(Segment('B', 'C')),
                                        fixture_.Id(Segment('C', 'D'))}));
  EXPECT_EQ(segment.start_fraction, 0.5);
  EXPECT_EQ(segment.end_fraction, 0.25);
  ASSERT_NE(segment.destination, nullptr);
  EXPECT_EQ(segment.destination->lines(0), "D");
  ASSERT_EQ(describer->Describe(), 0);
  const auto& trip = Directions(response).trips(0);
  ASSERT_EQ(trip.paths_size(), 1);
  EXPECT_EQ(trip.paths(0).destination().address().lines(0), "D");
  // Half of A-B, all of B-C and a quarter of C-D, three roads of one length.
  uint32_t index = 0;
  RoadGraphTile* tile = LookupSegment(graph_.get(), fixture_.Id(Segment('A', 'B')), &index);
  ASSERT_NE(tile, nullptr);
  const double length = RoadSegmentHandle(tile, index).GetLengthMeters();
  // 0.5 + 1 + 0.25 = 1.75 lengths. The summary holds whole meters, hence the tolerance of 1.
  EXPECT_NEAR(trip.summary().distance().value(), 1.75 * length, 1);
}

TEST_F(AssemblerTest, TripPointsAtItsPolylineAfterEarlierRoutes) {
  VelkinDirectionsResponseProto response;
  auto* directions = response.mutable_directions_response()->mutable_directions();
  // Two polylines but one trip are there beforehand, so an index wrongly taken from the number of
  // trips (1) can be told from the right one (2).
  directions->add_polylines();
  directions->add_polylines();
  directions->add_trips();
  std::unique_ptr<RouteDescriber> describer = NewDescriber(&response);
  ResponseAssembler* assembler = describer->CreateAssembler();
  assembler->AppendLeg(fixture_.Leg({Segment('A', 'B')}));
  assembler->FinishPath(lumo_velkin::directions::WaypointResult());
  ASSERT_EQ(describer->Describe(), 0);
  ASSERT_EQ(Directions(response).trips_size(), 2);
  EXPECT_EQ(Directions(response).trips(1).polyline_index(), 2);
  EXPECT_EQ(Directions(response).polylines_size(), 3);
}

TEST_F(AssemblerTest, TokenCarriesTheClockAndOnePathPerPart) {
  VelkinDirectionsResponseProto response;
  std::unique_ptr<RouteDescriber> describer = NewDescriber(&response);
  ResponseAssembler* assembler = describer->CreateAssembler();
  assembler->AppendLeg(fixture_.Leg({Segment('A', 'B')}));
  assembler->FinishPath(lumo_velkin::directions::WaypointResult());
  // Turning back on B-C: the second part runs along that road both ways.
  assembler->AppendLeg(fixture_.Leg({Segment('B', 'C'), Segment('C', 'B')}));
  assembler->FinishPath(lumo_velkin::directions::WaypointResult());
  // And on to C again: also twice the same way.
  assembler->AppendLeg(fixture_.Leg({Segment('B', 'C'), Segment('C', 'B'), Segment('B', 'C')}));
  assembler->FinishPath(lumo_velkin::directions::WaypointResult());
  ASSERT_EQ(describer->Describe(), 0);
  const auto& trip = Directions(response).trips(0);
  EXPECT_EQ(trip.paths_size(), 3);
  lumo_directions::TripUpdateToken update;
  // The token is wrapped twice: the update token holds the bytes of an envelope, whose payload
  // holds the bytes of version 3. An outer layer has to be parsed before the next can be read.
  ASSERT_TRUE(update.ParseFromString(trip.update_token()));
  corvid::EncodedTripRequeryToken encoded;
  ASSERT_TRUE(encoded.ParseFromString(update.requery_token()));
  corvid::TripRequeryToken::Version3 token;
  ASSERT_TRUE(token.ParseFromString(encoded.payload()));
  EXPECT_EQ(token.creation_time(), 1234);
  ASSERT_EQ(token.path_size(), 3);
  // Flag 5 goes with a road used in both directions, flag 4 with a segment used twice the same
  // way. The first part does neither, the second only turns back, and the third does both with
  // B-C, C-B, B-C.
  EXPECT_FALSE(token.path(0).has_path_flag_4() || token.path(0).has_path_flag_5());
  EXPECT_TRUE(token.path(1).path_flag_5());
  EXPECT_FALSE(token.path(1).has_path_flag_4());
  EXPECT_TRUE(token.path(2).path_flag_4());
  EXPECT_TRUE(token.path(2).path_flag_5());
  for (int p = 0; p < token.path_size(); ++p) {
    SCOPED_TRACE(p);
    const corvid::TripRequeryToken::Version3::Path& path = token.path(p);
    ASSERT_GE(path.waypoint_size(), 2);
    EXPECT_EQ(path.waypoint_kind_size(), path.waypoint_size() - 1);
    // The part's end, whole metres along it.
    const int32_t meters = trip.paths(p).summary().distance().value();
    EXPECT_NEAR(path.waypoint(path.waypoint_size() - 1).distance_along_path(), meters, 1);
    // The start has no distance at all, rather than a 0, so a reader has to check for presence.
    EXPECT_FALSE(path.waypoint(0).has_distance_along_path());
  }
  ASSERT_EQ(trip.region_codes_size(), 1);
  EXPECT_EQ(trip.region_codes(0), "CH");
}

// A -- B in the US, B -- C in Canada, under a dataset that writes guidance events for the US
// and its territories only.
TEST(GuidanceEventsTest, OnlyForPartsWithinTheListedCountries) {
  std::map<char, int> at;
  roadnet::RoadNetwork network = roadnet::ParseAsciiMap({"A--B--C"}, 100, &at);
  network.countries = {"US", "CA"};
  // A road's country is an index into the list above, so 1 makes the second road Canadian. It is
  // set before the fixture is built from the network.
  network.roads[1].country = 1;
  FixtureNetwork fixture(network);
  corvid::PDataDescriberConfig config;
  config.set_supported_regions("US,PR,VI");
  fixture.SetDescriberConfig(config);
  const int ab = fixture.Between(at.at('A'), at.at('B'));
  const int bc = fixture.Between(at.at('B'), at.at('C'));
  struct Case {
    std::vector<int> segments;
    bool events;
  };
  // One segment outside the list is enough to silence the whole part: with A-B and B-C no event is
  // expected, not even on the steps within the US.
  for (const Case& c : {Case{{ab}, true}, Case{{ab, bc}, false}}) {
    SCOPED_TRACE(c.segments.size());
    const DescribedRoute route = DescribeFixtureRoute(fixture, {fixture.Leg(c.segments)});
    ASSERT_EQ(route.status, 0);
    int events = 0;
    for (const auto& group : Directions(route.response).trips(0).paths(0).step_group()) {
      for (const auto& step : group.step()) events += step.guidance_event_size();
    }
    EXPECT_EQ(events > 0, c.events);
  }
}

TEST_F(AssemblerTest, RouteThatCannotBeExpandedIsNotWrittenButEarlierRoutesStay) {
  VelkinDirectionsResponseProto response;
  std::unique_ptr<RouteDescriber> describer = NewDescriber(&response);
  ResponseAssembler* good = describer->CreateAssembler();
  good->AppendLeg(fixture_.Leg({Segment('A', 'B')}));
  good->FinishPath(lumo_velkin::directions::WaypointResult());
  ResponseAssembler* bad = describer->CreateAssembler();
  SearchLegResult leg = fixture_.Leg({Segment('A', 'B')});
  leg.path[0] = MakeRoadSegmentId(PackTileKey(1, 1, 0), 0);  // a tile that is not stored
  bad->AppendLeg(leg);
  bad->FinishPath(lumo_velkin::directions::WaypointResult());
  // One route that fails turns the returned and the stored status to 4, although the good route
  // before it stays written. Counting the polylines as well shows that the failed route leaves
  // nothing half-written.
  EXPECT_EQ(describer->Describe(), 4);
  EXPECT_EQ(Directions(response).status(), 4);
  EXPECT_EQ(Directions(response).trips_size(), 1);
  EXPECT_EQ(Directions(response).polylines_size(), 1);
}

}  // namespace
}  // namespace zud
