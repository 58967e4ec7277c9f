/*
 * Runs the route engine end to end on generated road grids and compares its answers with results
 * worked out another way. A grid is cut into tiles and written to a test store, the engine opens
 * that store through a counting factory, and a Python oracle prices the same trips from the grid's
 * edge list. Subclasses of the engine swap in a recording search or an altered describer, to see
 * how legs are chained or to force a splice to fail. The reroute test feeds a finished directions
 * response back in as the followed trip, so it depends on plain routing working first.
 */
#include "offline/routing/engine/route_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "offline/routing/engine/testing/own_position_lookup.h"
#include "offline/routing/matcher/waypoint_matcher.h"
#include "offline/routing/search/route_search.h"
#include "offline/routing/store/road_graph_test_store.h"
#include "proto/client/compact_polyline.h"
#include "util/geometry/s2latlng.h"
#include "offline/routing/testing/road_hierarchy.h"
#include "offline/routing/testing/road_network.h"

namespace zud {
namespace {

// Level and version go into both the tiles and the dataset metadata, so the two describe the same
// tiling.
constexpr int kLevel = 12;
constexpr int kVersion = 4;

using zud::directions::VelkinDirectionsRequestProto;
using zud::directions::VelkinDirectionsResponseProto;


// A generated grid stored with spatial indexes; the engine's graph factory opens it.
struct EngineStore {
  TestStore store;
  roadnet::RoadNetwork network;
  // Leads from a stored segment id back to the generator's own id. The matcher speaks in stored
  // ids and the oracle in generator ids, so this map is what joins them.
  std::map<RoadSegmentId, int> network_ids;
  // Counts graph openings, so a test can tell whether a request was turned away before the tiles
  // were needed.
  int factory_calls = 0;

  // Without a block threshold and at cost scale 1 unless `options` says otherwise.
  explicit EngineStore(roadnet::RoadNetwork n, roadnet::TileOptions options = PlainOptions())
      : network(std::move(n)) {
    // Set on the by-value copy of the options, whatever the caller chose, and before tiling and
    // metadata so that both see it.
    options.spatial_index = true;
    for (const auto& cell : roadnet::TileNetwork(network, kLevel, kVersion, options)) {
      store.AddTile(cell.cell, kVersion, 1, options.slot_count);
      const TileKey key = PackTileKey(cell.key.cell_id().x(), cell.key.cell_id().y(), 0);
      // The position of a segment in its cell is its index within the tile: with the packed key it
      // forms the stored id, so entry 2 of `segment_ids` becomes segment 2 of that tile.
      for (uint32_t i = 0; i < cell.segment_ids.size(); ++i) {
        network_ids[MakeRoadSegmentId(key, i)] = cell.segment_ids[i];
      }
    }
    // Built from the same adjusted options as the tiles; a different cost scale here would make
    // the engine misread their costs.
    store.AddDataset(roadnet::DatasetMetadata(kLevel, kVersion, options));
  }

  static roadnet::TileOptions PlainOptions() {
    roadnet::TileOptions options;
    options.block_threshold = -1;
    // Zero stands for a dataset that gives no scale, and its durations are checked as if the scale
    // were 1.
    options.cost_scale = 0;
    return options;
  }

  // The lambda captures `this`, so the store must stay in place and outlive the engines that use
  // it. Each call builds a new graph over the same directory.
  RouteEngine::GraphFactory Factory() {
    return [this](std::unique_ptr<RoadGraph>* out) {
      ++factory_calls;
      *out = std::make_unique<RoadGraph>(store.dir(), store.index());
      return Status();
    };
  }

  // The candidates the matcher finds for a point, as oracle points "s<id>:<fraction>".
  std::string OraclePoints(double lat, double lng) {
    // Opens a graph of its own instead of going through Factory(), which leaves `factory_calls`
    // untouched.
    RoadGraph graph(store.dir(), store.index());
    std::vector<LocationList> lists = {{MakeWaypointLocationRecord(lat, lng)}};
    const StatusOr<bool> found = graph.LoadTilesForWaypoints(&lists);
    // An empty string means that the tiles around the point could not be loaded or were not found.
    if (!found.ok() || !found.value()) return "";
    WaypointMatcher matcher(&graph);
    std::string out;
    for (const SearchCandidate& candidate : matcher.Match(lists[0])) {
      // Seventeen significant digits carry a double through text unchanged, so the oracle starts
      // from exactly the fraction the matcher found. Two candidates come out as, for example,
      // "s12:0.5,s40:0.25".
      char text[64];
      // Names the candidate by its first segment; at() throws if that segment was not recorded
      // while tiling.
      std::snprintf(text, sizeof(text), "s%d:%.17g", network_ids.at(candidate.segments[0]),
                    candidate.fraction);
      out += (out.empty() ? "" : ",") + std::string(text);
    }
    return out;
  }

  // Writes the network as an edge list, runs the oracle script on it and returns the first line it
  // prints: a whole number, or "none" when there is no route.
  std::string OracleCost(const std::string& from, const std::string& to) {
    const std::string edges = store.dir() + "/edges.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command below reads it.
    std::ofstream(edges) << roadnet::EdgeList(network);
    const std::string command = std::string("/usr/bin/python3 ") + ZUD_ROUTE_ORACLE + " cost " +
                                edges + " " + from + " " + to;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (pipe != nullptr && fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    if (pipe != nullptr) pclose(pipe);
    return output.substr(0, output.find('\n'));
  }
};

// The points become waypoints in the order given. An empty list gives a request with nothing but
// its travel mode, which is what the reroute tests pass.
VelkinDirectionsRequestProto Request(const std::vector<std::pair<double, double>>& points,
                                     int travel_mode = 0) {
  VelkinDirectionsRequestProto request;
  auto* directions = request.mutable_directions_request();
  directions->mutable_options()->mutable_travel_mode_options()->set_travel_mode(
      static_cast<lumo_velkin::directions::TravelMode>(travel_mode));
  for (const auto& [lat, lng] : points) {
    auto* lat_lng = directions->add_waypoints()->mutable_lat_lng();
    lat_lng->set_lat_degrees(lat);
    lat_lng->set_lng_degrees(lng);
  }
  return request;
}

// A point beside the middle of a random segment of the network.
std::pair<double, double> PointNearSegment(const roadnet::RoadNetwork& network, std::mt19937* random) {
  // The generator is seeded by the caller and advances by one draw per point, so a test sees the
  // same points on each run.
  const roadnet::Road& road = network.roads[(*random)() % network.roads.size()];
  const auto& a = network.intersections[road.from];
  const auto& b = network.intersections[road.to];
  // Coordinates are whole numbers of 1e-5 degree, so half the sum times 1e-5 is the midpoint:
  // 4700000 and 4701000 give 47.005. The small offset, about 3 m north and less to the east, puts
  // the point off the road so that it has to be matched.
  return {(a.lat5 + b.lat5) * 0.5e-5 + 0.00003, (a.lng5 + b.lng5) * 0.5e-5 + 0.00002};
}

// Returns a reference into the response, valid only as long as the response is.
const zud::directions::DirectionsProto& Directions(const VelkinDirectionsResponseProto& r) {
  return r.directions_response().directions();
}

// Routes between random points: their durations are the oracle's costs over the dataset's
// cost scale `scale`.
void CheckDurations(const roadnet::RoadNetwork& network, const roadnet::TileOptions& options,
                    double scale) {
  EngineStore s(network, options);
  OwnPositionLookup lookup;
  std::mt19937 random(3);
  // Counts the queries that had a route. The check after the loop needs more than half of the
  // twelve, so the test cannot pass on unreachable pairs alone.
  int routes = 0;
  for (int q = 0; q < 12; ++q) {
    const auto from = PointNearSegment(s.network, &random);
    const auto to = PointNearSegment(s.network, &random);
    // A new engine for each query keeps a result from depending on the queries before it.
    RouteEngine engine(s.Factory(), nullptr);
    VelkinDirectionsResponseProto response;
    ASSERT_TRUE(engine.GetDirections(&lookup, {}, Request({from, to}), &response, nullptr).ok());
    // The oracle receives all candidates of both ends and not one chosen segment, so it has the
    // same choice of start and finish as the engine.
    const std::string cost = s.OracleCost(s.OraclePoints(from.first, from.second),
                                          s.OraclePoints(to.first, to.second));
    SCOPED_TRACE(cost);
    const auto& d = Directions(response);
    EXPECT_EQ(response.field_20(), 2);
    // The two sides must also agree on failure: where the oracle finds no way, the engine still
    // returns an ok Status but reports directions status 4.
    if (cost == "none") {
      EXPECT_EQ(d.status(), 4);
      continue;
    }
    ASSERT_EQ(d.status(), 0);
    ++routes;
    ASSERT_EQ(d.trips_size(), 1);
    ASSERT_EQ(d.polylines_size(), 1);
    // The oracle's cost is divided by the scale before it is compared with the duration. At scale
    // 10 a cost of 1234 gives 123.4, so a duration of 123 or 124 passes and 122 does not.
    const auto& trip = d.trips(0);
    EXPECT_EQ(trip.polyline_index(), 0);
    // The describer sums the travelled share of each segment's cost, the oracle whole costs
    // at the candidates' fractions, each rounded once.
    EXPECT_NEAR(trip.summary().duration().value(), std::stoi(cost) / scale, 1);
    ASSERT_EQ(trip.paths_size(), 1);
    const auto& steps = trip.paths(0).step_group(0).step();
    // A path consists of a departure at the first polyline point and an arrival, maneuver type 30,
    // at the last one. For a polyline of 9 points the arrival index is 8.
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0].polyline_point_index(), 0);
    EXPECT_EQ(steps[1].maneuver_type(), 30);
    EXPECT_EQ(steps[1].polyline_point_index(),
              CompactPolylinePointCount(d.polylines(0)) - 1);
    EXPECT_GT(trip.summary().distance().value(), 0);
  }
  EXPECT_GT(routes, 6);
}

// With and without a block threshold, at cost scales 1 (also when the dataset gives none), 7
// and 10.
TEST(RouteEngineTest, DirectionsDurationsEqualTheOracleCost) {
  // A threshold of -1 turns blocks off and a scale of 0 leaves the scale out of the dataset; the
  // pairs mix both settings.
  const struct {
    int block_threshold;
    int32_t cost_scale;
  } tilings[] = {{-1, 0}, {1000, 1}, {1000, 10}, {-1, 7}};
  for (const auto& tiling : tilings) {
    SCOPED_TRACE(testing::Message() << "threshold " << tiling.block_threshold << ", scale "
                                    << tiling.cost_scale);
    roadnet::TileOptions options;
    options.block_threshold = tiling.block_threshold;
    options.cost_scale = tiling.cost_scale;
    // The grid arguments are the same for each tiling, so a difference in the results can only
    // come from how the tiles are written.
    CheckDurations(roadnet::MakeGrid(7, 2500, 17), options,
                   tiling.cost_scale > 0 ? tiling.cost_scale : 1);
  }
}

// The same over the grid's shortcut hierarchy, with and without a core, its shortcuts naming
// their middle segments or (where the local search finds their paths) blocks of tiles: the
// legs search the shortcuts and the describer walks the unfolded plain route.
TEST(RouteEngineTest, DirectionsOverAHierarchyEqualTheOracleCost) {
  for (int core : {0, 10}) {
    for (bool block_shortcuts : {false, true}) {
      SCOPED_TRACE(testing::Message() << "core " << core << (block_shortcuts ? ", blocks" : ""));
      // Built afresh for each combination because BuildHierarchy changes the network in place.
      roadnet::RoadNetwork network = roadnet::MakeGrid(7, 2500, 17);
      roadnet::HierarchyOptions hierarchy;
      hierarchy.core_size = core;
      // Without this check a hierarchy that came out empty would let the test pass on plain roads
      // alone.
      ASSERT_GT(roadnet::BuildHierarchy(&network, hierarchy).shortcuts, 0);
      // These options are derived from the network, so they must be taken after the hierarchy has
      // been added to it.
      roadnet::TileOptions options = roadnet::HierarchyTileOptions(network);
      options.cost_scale = 10;
      options.block_shortcuts = block_shortcuts;
      CheckDurations(network, options, 10);
    }
  }
}

// Records the sources of every leg.
class RecordingSearch : public RouteSearch {
 public:
  // Borrows the list from the engine that creates the search, so the engine has to outlive it.
  explicit RecordingSearch(std::vector<std::vector<std::pair<RoadSegmentId, double>>>* legs)
      : legs_(legs) {}
  // Opens a new list for the sources that follow, which makes a reset the boundary between two
  // legs.
  void Reset() override {
    RouteSearch::Reset();
    legs_->emplace_back();
  }
  void AddSource(int side, const std::vector<RoadSegmentId>& segments, int32_t origin_cost,
                 int32_t candidate, double fraction) override {
    // Keeps side 0, where a leg starts, and skips the destination side. The emptiness check covers
    // a source added before the first reset, when there is no list to append to.
    if (side == 0 && !legs_->empty()) legs_->back().push_back({segments[0], fraction});
    RouteSearch::AddSource(side, segments, origin_cost, candidate, fraction);
  }
  bool Run(SearchLegResult* result) override {
    const bool found = RouteSearch::Run(result);
    // Stores the last segment of the path with the fraction reached on it, the same pair of values
    // as a recorded source, so the two can be compared directly. An empty path is stored as
    // segment 0.
    arrivals.push_back({result->path.empty() ? 0 : result->path.back(), result->destination_fraction});
    return found;
  }
  // Static because the engine owns the search and the test has no handle on it. All instances
  // share the list, so it must be cleared before each engine runs.
  static std::vector<std::pair<RoadSegmentId, double>> arrivals;

 private:
  std::vector<std::vector<std::pair<RoadSegmentId, double>>>* legs_;
};
std::vector<std::pair<RoadSegmentId, double>> RecordingSearch::arrivals;

// Replaces the engine's search through its creation hook; the rest of the engine runs unchanged.
class RecordingEngine : public RouteEngine {
 public:
  using RouteEngine::RouteEngine;
  // One list per reset, including resets that no source followed.
  std::vector<std::vector<std::pair<RoadSegmentId, double>>> legs;

 protected:
  std::unique_ptr<RoadGraphSearch> CreateRouteSearch() override {
    return std::make_unique<RecordingSearch>(&legs);
  }
};

TEST(RouteEngineTest, ThreeWaypointsMakeTwoLegsFromTheArrival) {
  EngineStore s(roadnet::MakeGrid(6, 2500, 5));
  OwnPositionLookup lookup;
  std::mt19937 random(8);
  int checked = 0;
  for (int q = 0; q < 6; ++q) {
    RecordingSearch::arrivals.clear();
    RecordingEngine engine(s.Factory(), nullptr);
    VelkinDirectionsResponseProto response;
    // The elements of a braced list are evaluated from left to right, so the three draws from
    // `random` give the same waypoints on each run.
    const auto request = Request({PointNearSegment(s.network, &random),
                                  PointNearSegment(s.network, &random),
                                  PointNearSegment(s.network, &random)});
    ASSERT_TRUE(engine.GetDirections(&lookup, {}, request, &response, nullptr).ok());
    // Some random triples cannot be routed. They are skipped here, and the count after the loop
    // asks for at least two that could.
    if (Directions(response).status() != 0) continue;
    ++checked;
    // SetGraph resets too: keep the resets that were followed by sources.
    std::erase_if(engine.legs, [](const auto& leg) { return leg.empty(); });
    ASSERT_EQ(engine.legs.size(), 2u);
    ASSERT_EQ(RecordingSearch::arrivals.size(), 2u);
    // The second leg starts from the candidates of the location the first one arrived at,
    // and among them is the segment where it arrived.
    bool from_arrival = false;
    // The comparison of fractions is exact: the next leg has to reuse the matched candidate
    // itself, and a position computed again could differ in the last digits.
    for (const auto& source : engine.legs[1]) {
      from_arrival |= source.first == RecordingSearch::arrivals[0].first &&
                      source.second == RecordingSearch::arrivals[0].second;
    }
    EXPECT_TRUE(from_arrival);
    const auto& trip = Directions(response).trips(0);
    ASSERT_EQ(trip.paths_size(), 2);
    // Each part is rounded on its own.
    EXPECT_NEAR(trip.summary().duration().value(),
                trip.paths(0).summary().duration().value() +
                    trip.paths(1).summary().duration().value(),
                1);
    // The second path departs at the polyline point where the first one arrived, so the shared
    // waypoint is a single point of the polyline.
    EXPECT_EQ(trip.paths(1).step_group(0).step(0).polyline_point_index(),
              trip.paths(0).step_group(0).step(1).polyline_point_index());
  }
  EXPECT_GT(checked, 1);
}

TEST(RouteEngineTest, OutcomesWithoutRoute) {
  EngineStore s(roadnet::MakeGrid(5, 2500, 2));
  const std::pair<double, double> a = {47.0 + 0.00003, 8.5125}, b = {47.05, 8.55};
  // The cases stop at successive stages, which the two counters reveal. A refused travel mode and
  // a single waypoint never reach the lookup, a waypoint of status 2 stops before the graph is
  // opened, and a point outside the tiles gets past both. One lookup serves both waypoints of a
  // request.
  const struct {
    const char* name;
    VelkinDirectionsRequestProto request;
    std::vector<int> statuses;
    bool ok;
    int lookups;
    int factory_calls;
    int limitation;
  } cases[] = {
      {"travel mode 1", Request({a, b}, 1), {}, true, 0, 0, 1},
      {"one waypoint", Request({a}), {}, false, 0, 0, 0},
      {"status-2 waypoint", Request({a, b}), {0, 2}, true, 1, 0, 0},
      {"outside the tiles", Request({a, {10.0, 10.0}}), {}, true, 1, 1, 0},
  };
  for (const auto& c : cases) {
    OwnPositionLookup lookup;
    lookup.statuses = c.statuses;
    // The store is shared by all cases, so its counter has to start from zero for each one.
    s.factory_calls = 0;
    RouteEngine engine(s.Factory(), nullptr);
    VelkinDirectionsResponseProto response;
    const Status status = engine.GetDirections(&lookup, {}, c.request, &response, nullptr);
    EXPECT_EQ(status.ok(), c.ok) << c.name;
    // Only a malformed request is an error of the call itself. The other cases return ok and tell
    // their outcome through the directions status.
    if (!c.ok) {
      EXPECT_EQ(status.canonical_code(), kCodeFailure) << c.name;
      EXPECT_EQ(status.logged_code(), 0) << c.name;
    }
    EXPECT_EQ(lookup.lookups, c.lookups) << c.name;
    EXPECT_EQ(s.factory_calls, c.factory_calls) << c.name;
    // Holds for the failing call too: the response carries status 4 and the requested travel mode
    // even when the engine gives up at once.
    EXPECT_EQ(Directions(response).status(), 4) << c.name;
    EXPECT_EQ(Directions(response).offline_info().limitation(), c.limitation) << c.name;
    EXPECT_EQ(Directions(response).travel_mode(),
              c.request.directions_request().options().travel_mode_options().travel_mode())
        << c.name;
  }
  // Via points are refused; without a lookup nothing can be resolved.
  VelkinDirectionsRequestProto via = Request({a, b});
  via.mutable_directions_request()->add_via_points();
  OwnPositionLookup lookup;
  RouteEngine engine(s.Factory(), nullptr);
  VelkinDirectionsResponseProto response;
  EXPECT_FALSE(engine.GetDirections(&lookup, {}, via, &response, nullptr).ok());
  EXPECT_FALSE(engine.GetDirections(nullptr, {}, Request({a, b}), &response, nullptr).ok());
}

TEST(RouteEngineTest, StatisticsOptionsAndTracking) {
  EngineStore s(roadnet::MakeGrid(5, 2500, 2));
  const auto& x = s.network.intersections;
  // The midpoint of the first two intersections, moved slightly north; the other end lies just
  // short of the last intersection, so the trip crosses the grid.
  const std::pair<double, double> a = {(x[0].lat5 + x[1].lat5) * 0.5e-5 + 0.00003,
                                       (x[0].lng5 + x[1].lng5) * 0.5e-5};
  const std::pair<double, double> b = {x.back().lat5 * 1e-5 - 0.00004, x.back().lng5 * 1e-5 - 0.0005};
  VelkinDirectionsRequestProto request = Request({a, b});
  request.mutable_directions_request()->mutable_options()->mutable_driving_options()->set_field_1(true);
  lumo_zud_offline::common::RequestContext context;
  context.set_event_id("event");
  OwnPositionLookup lookup;
  lumo_zud_offline::routing::GetDirectionsStatsProto stats;
  stats.set_field_410(77);  // cleared by the engine
  // The same request is run with and without statistics, each time on a new engine, so the two
  // responses can be compared.
  VelkinDirectionsResponseProto with_stats, without_stats;
  {
    RouteEngine engine(s.Factory(), nullptr);
    ASSERT_TRUE(engine.GetDirections(&lookup, context, request, &with_stats, &stats).ok());
  }
  {
    RouteEngine engine(s.Factory(), nullptr);
    ASSERT_TRUE(engine.GetDirections(&lookup, context, request, &without_stats, nullptr).ok());
  }
  ASSERT_EQ(Directions(with_stats).status(), 0);
  // A limitation does not rule out a route: this response has status 0 and limitation 2 together.
  EXPECT_EQ(Directions(with_stats).offline_info().limitation(), 2);
  // Collecting statistics must not change the answer, down to the serialized bytes.
  EXPECT_EQ(with_stats.SerializeAsString(), without_stats.SerializeAsString());
  // Both engines share one lookup, so it holds one entry per call. The first counter is 1 both
  // times, which shows that the second engine does not carry on from the first.
  EXPECT_EQ(lookup.annotated, (std::vector<std::string>{"event", "event"}));
  EXPECT_EQ(lookup.first_counters, (std::vector<int>{1, 1}));
  EXPECT_FALSE(stats.has_field_410());
  EXPECT_TRUE(stats.has_total_ms());
  EXPECT_TRUE(stats.has_waypoint_resolution_ms());
  EXPECT_TRUE(stats.has_graph_open_ms());
  EXPECT_TRUE(stats.has_describe_ms());
  EXPECT_TRUE(stats.has_routing_ms());
  EXPECT_EQ(stats.search_stat_0(), 1);  // one leg, one run
  EXPECT_GT(stats.search_stat_1(), 0);  // pushes
  EXPECT_GT(stats.search_stat_3(), 0);  // settled
  EXPECT_GT(stats.graph_stat_10(), 0);  // tile decodings
  EXPECT_GT(stats.graph_stat_11(), 0);  // payload bytes read
}

// Seventeen significant digits are enough for Python to read back the same double.
std::string Exact(double v) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.17g", v);
  return text;
}

// The rejoin point by Python's math on a meridian section: the device's projection onto the
// meridian's great circle moved `ahead` north, printed as latitude and longitude in degrees.
std::pair<double, double> PythonRejoin(double lat, double lng, double meridian, double a, double b) {
  // The script removes from the device's unit vector its part along the meridian plane's normal
  // and rescales the rest, which gives the projection. The offset comes from atan2 of cross and
  // dot product, which stays precise for tiny angles. The look-ahead is three times the offset,
  // held between A and B: 30 m off gives 90 m. Moving north along a meridian just adds that angle
  // to the latitude.
  const std::string script =
      "import math\n"
      "R=6371010.0\n"
      "lat,lng,mer,A,B=" + Exact(lat) + "," + Exact(lng) + "," + Exact(meridian) + "," +
      Exact(a) + "," + Exact(b) + "\n"
      "f,l,m=math.radians(lat),math.radians(lng),math.radians(mer)\n"
      "p=(math.cos(f)*math.cos(l),math.cos(f)*math.sin(l),math.sin(f))\n"
      "n=(-math.sin(m),math.cos(m),0.0)\n"
      "d=sum(x*y for x,y in zip(p,n))\n"
      "q=[x-d*y for x,y in zip(p,n)]\n"
      "s=math.sqrt(sum(x*x for x in q)); q=[x/s for x in q]\n"
      "c=(p[1]*q[2]-p[2]*q[1],p[2]*q[0]-p[0]*q[2],p[0]*q[1]-p[1]*q[0])\n"
      "off=math.atan2(math.sqrt(sum(x*x for x in c)),sum(x*y for x,y in zip(p,q)))\n"
      "L=max(A/R,min(3*off,B/R))\n"
      "lq=math.atan2(q[2],math.hypot(q[0],q[1]))\n"
      "print('%.12f %.12f' % (math.degrees(lq+L), mer))\n";
  const std::string path = ::testing::TempDir() + "/rejoin.py";
  // The file is closed when this statement ends, so Python reads the whole script.
  std::ofstream(path) << script;
  FILE* pipe = popen(("/usr/bin/python3 " + path).c_str(), "r");
  // Stays at zero when the script cannot be run or its output cannot be read, and the caller's
  // comparison then fails.
  double out_lat = 0, out_lng = 0;
  if (pipe != nullptr) {
    if (std::fscanf(pipe, "%lf %lf", &out_lat, &out_lng) != 2) out_lat = out_lng = 0;
    pclose(pipe);
  }
  return {out_lat, out_lng};
}

// Spaces the vertices evenly in latitude with both ends included. It divides by `vertices - 1`, so
// at least two are needed.
std::vector<S2Point> Meridian(double lng, double lat0, double lat1, int vertices) {
  std::vector<S2Point> out;
  for (int i = 0; i < vertices; ++i) {
    out.push_back(S2LatLng::FromDegrees(lat0 + (lat1 - lat0) * i / (vertices - 1), lng).ToPoint());
  }
  return out;
}

TEST(RejoinPointTest, LookAheadAgainstPythonMath) {
  // The angle that one metre spans on a sphere of this radius. FindRejoinPoint takes its
  // look-ahead limits as angles, and the Python script uses the same radius.
  const double kMeter = 1.0 / 6371010.0;
  // A section due north along 8.5 degrees east, 0.01 degree (1.1 km) between vertices.
  const std::vector<S2Point> section = Meridian(8.5, 47.0, 47.05, 6);
  const struct {
    double off_meters, a, b;
  } cases[] = {{10, 50, 200}, {100, 50, 200}, {30, 50, 200}};
  for (const auto& c : cases) {
    // Turns an offset in metres into degrees of longitude. A circle of latitude is shorter than
    // the equator by the cosine of the latitude, so 10 m here is about 0.00013 degree.
    const double lng = 8.5 + c.off_meters / (6371010.0 * std::cos(47.0205 * M_PI / 180)) * 180 / M_PI;
    const S2Point device = S2LatLng::FromDegrees(47.0205, lng).ToPoint();
    const RejoinPoint r = FindRejoinPoint(section, device, c.a * kMeter, c.b * kMeter);
    const auto [lat, lng_expected] = PythonRejoin(47.0205, lng, 8.5, c.a, c.b);
    const S2LatLng got = S2LatLng::FromPoint(r.point);
    EXPECT_NEAR(got.lat().degrees(), lat, 1e-9) << c.off_meters;
    EXPECT_NEAR(got.lng().degrees(), lng_expected, 1e-9) << c.off_meters;
    // The device stands level with latitude 47.0205, between vertices 2 and 3. Even 200 m ahead is
    // only about 47.0223, still short of vertex 3 at 47.03, so the next vertex is 3 in all cases.
    EXPECT_EQ(r.vertex_index, 3);
    EXPECT_NEAR(r.heading, 0.0, 1e-6);  // due north
  }
  // 10 m off: 50 m ahead; 100 m off: 3 x 100 capped at 200 m.
  const double lng10 = 8.5 + 10 / (6371010.0 * std::cos(47.0205 * M_PI / 180)) * 180 / M_PI;
  const RejoinPoint near = FindRejoinPoint(section, S2LatLng::FromDegrees(47.0205, lng10).ToPoint(),
                                           50 * kMeter, 200 * kMeter);
  const S2Point projection = S2LatLng::FromDegrees(47.0205, 8.5).ToPoint();
  EXPECT_NEAR(projection.Angle(near.point) / kMeter, 50.0, 0.01);
  // A look-ahead past the end: the last vertex, unknown heading, index = vertex count.
  const RejoinPoint past = FindRejoinPoint(section, S2LatLng::FromDegrees(47.0499, 8.5).ToPoint(),
                                           500 * kMeter, 900 * kMeter);
  // From 47.0499 only about 11 m of the section are left, far less than the 500 m minimum.
  EXPECT_EQ(past.vertex_index, 6);
  EXPECT_TRUE(std::isinf(past.heading));
  EXPECT_LT(past.point.Angle(section.back()), 1e-15);
}

// Has the same 50 m and 200 m look-ahead limits as the geometry test above.
zud::OfflineReroutingParametersProto RerouteParameters() {
  zud::OfflineReroutingParametersProto p;
  p.set_bounds_margin_meters(1500);
  p.set_min_lookahead_meters(50);
  p.set_max_lookahead_meters(200);
  return p;
}

// Coordinates are stored as whole units of 1e-7 degree, cut off towards zero by the cast. Even 180
// degrees becomes 1800000000, which fits in 32 bits.
lumo_zud_offline::common::RequestContext DeviceAt(double lat, double lng) {
  lumo_zud_offline::common::RequestContext context;
  context.mutable_location()->mutable_latlng()->set_latitude_e7(static_cast<int32_t>(lat * 1e7));
  context.mutable_location()->mutable_latlng()->set_longitude_e7(static_cast<int32_t>(lng * 1e7));
  return context;
}

// Rewrites the arrival step of every trip into another maneuver after describing.
class NoArrivalDescriber : public RouteDescriber {
 public:
  // Keeps its own pointer to the response for the rewrite. The base class gets the addresses of
  // `context` and `lists`, so both must outlive the describer.
  NoArrivalDescriber(const lumo_zud_offline::common::RequestContext& context,
                     const std::vector<LocationList>& lists, int32_t units_mode,
                     const zud::directions::Options& options,
                     VelkinDirectionsResponseProto* response, RoadGraph* graph)
      : RouteDescriber(&context, &lists, units_mode, options, response, graph),
        response_(response) {}
  int32_t Describe() override {
    // The base class has to fill the response first, as there are no steps to rewrite before that.
    // Its status is returned unchanged, so the engine goes on as after a normal description.
    const int32_t status = RouteDescriber::Describe();
    for (auto& trip : *response_->mutable_directions_response()->mutable_directions()->mutable_trips()) {
      for (auto& path : *trip.mutable_paths()) {
        for (auto& group : *path.mutable_step_group()) {
          for (auto& step : *group.mutable_step()) {
            if (step.maneuver_type() == 30) {
              step.set_maneuver_type(static_cast<lumo_velkin::directions::ManeuverType>(12));
            }
          }
        }
      }
    }
    return status;
  }

 private:
  VelkinDirectionsResponseProto* response_;
};

// Puts the altered describer in place of the usual one, while matching and searching stay as they
// are.
class NoArrivalEngine : public RouteEngine {
 public:
  using RouteEngine::RouteEngine;

 protected:
  std::unique_ptr<RouteDescriber> CreateDescriber(
      const lumo_zud_offline::common::RequestContext& context,
      const std::vector<LocationList>& lists, int32_t units_mode,
      const zud::directions::Options& options, VelkinDirectionsResponseProto* response,
      RoadGraph* graph) override {
    return std::make_unique<NoArrivalDescriber>(context, lists, units_mode, options, response,
                                                graph);
  }
};

TEST(RouteEngineRerouteTest, SplicesTheFollowedTrip) {
  roadnet::RoadNetwork network = roadnet::MakeGrid(6, 1000, 21);
  // Opens all roads both ways, so no one-way road can cut the device off from the trip. It has to
  // happen before the store is built, since the store tiles its own copy of the network.
  for (roadnet::Road& road : network.roads) road.one_way = false;
  EngineStore store(network);
  OwnPositionLookup lookup;
  const auto& x = store.network.intersections;
  // Followed trips: two waypoints (one path) and four (three paths) across the grid.
  auto near = [&x](int i) { return std::pair{x[i].lat5 * 1e-5 + 0.00002, x[i].lng5 * 1e-5 + 0.0004}; };
  VelkinDirectionsResponseProto one_path, three_paths;
  {
    RouteEngine engine(store.Factory(), nullptr);
    ASSERT_TRUE(engine.GetDirections(&lookup, {}, Request({near(0), near(34)}), &one_path, nullptr).ok());
  }
  {
    RouteEngine engine(store.Factory(), nullptr);
    ASSERT_TRUE(engine.GetDirections(&lookup, {}, Request({near(0), near(14), near(20), near(34)}),
                                     &three_paths, nullptr)
                    .ok());
  }
  ASSERT_EQ(Directions(one_path).status(), 0);
  ASSERT_EQ(Directions(three_paths).status(), 0);
  ASSERT_EQ(Directions(three_paths).trips(0).paths_size(), 3);

  int spliced_trips = 0;
  for (const VelkinDirectionsResponseProto* followed : {&one_path, &three_paths}) {
    const auto& d = Directions(*followed);
    const auto points = DecodeCompactPolyline(d.polylines(0));
    // The device is placed by the second vertex, and a third one guarantees that some of the trip
    // is still ahead of it.
    ASSERT_GE(points.size(), 3u);
    // The device 30 m off the second vertex of the route.
    const auto device = DeviceAt(points[1].lat_e7 * 1e-7 + 0.00027, points[1].lng_e7 * 1e-7);
    RouteEngine engine(store.Factory(), nullptr);
    VelkinDirectionsResponseProto response;
    // The request names no waypoints: the start comes from the device's location and the
    // destinations from trip 0 of the followed response.
    const Status status = engine.GetReroute(device, RerouteParameters(), Request({}), *followed, 0,
                                            &response, nullptr);
    ASSERT_TRUE(status.ok());
    const auto& n = Directions(response);
    ASSERT_EQ(n.status(), 0);
    ++spliced_trips;
    ASSERT_EQ(n.trips_size(), 1);
    const auto& trip = n.trips(0);
    // The new leg takes over the front of the trip without adding a path, so one path stays one
    // and three stay three.
    EXPECT_EQ(trip.paths_size(), d.trips(0).paths_size());
    // The device position, then the followed trip's waypoints from the second on.
    ASSERT_EQ(n.waypoint_results_size(), d.waypoint_results_size());
    // Waypoint kind 3 marks the entry made from the device's position, which replaces the followed
    // trip's origin.
    EXPECT_EQ(n.waypoint_results(0).location().query().waypoint_kind(), 3);
    for (int w = 1; w < d.waypoint_results_size(); ++w) {
      EXPECT_EQ(n.waypoint_results(w).SerializeAsString(), d.waypoint_results(w).SerializeAsString());
    }
    // The spliced polyline ends where the followed one does, and every step points into it.
    // (Section vertices are written back truncated to 1e-7 degree: within one unit.)
    const auto spliced = DecodeCompactPolyline(n.polylines(0));
    EXPECT_NEAR(spliced.back().lat_e7, points.back().lat_e7, 1);
    EXPECT_NEAR(spliced.back().lng_e7, points.back().lng_e7, 1);
    for (const auto& path : trip.paths()) {
      for (const auto& group : path.step_group()) {
        for (const auto& step : group.step()) {
          EXPECT_LT(step.polyline_point_index(), static_cast<int>(spliced.size()));
        }
      }
    }
    // The trip still has to end in an arrival, whether its last path is the new leg's or one taken
    // over from the followed trip.
    const auto& last_group = trip.paths(trip.paths_size() - 1).step_group(0);
    EXPECT_EQ(last_group.step(last_group.step_size() - 1).maneuver_type(), 30);
    EXPECT_FALSE(trip.has_update_token());
    // The trip's totals are its paths' (with one path too: not only the new leg's).
    int64_t meters = 0, seconds = 0;
    for (const auto& path : trip.paths()) {
      meters += path.summary().distance().value();
      seconds += path.summary().duration().value();
    }
    EXPECT_EQ(trip.summary().distance().value(), meters) << d.trips(0).paths_size() << " paths";
    EXPECT_EQ(trip.summary().duration().value(), seconds) << d.trips(0).paths_size() << " paths";
    // The describer's text names the main roads of what it described: the new leg's text
    // would misname the whole trip, so the spliced trip has none (the followed one had).
    ASSERT_TRUE(d.trips(0).summary().has_text());
    EXPECT_FALSE(trip.summary().has_text()) << d.trips(0).paths_size() << " paths";
    EXPECT_EQ(trip.summary().notices_size(), 0) << d.trips(0).paths_size() << " paths";
  }
  EXPECT_EQ(spliced_trips, 2);

  // A trip index equal to the trip count fails and writes only the opening fields.
  {
    RouteEngine engine(store.Factory(), nullptr);
    VelkinDirectionsResponseProto response;
    const Status status =
        engine.GetReroute(DeviceAt(47.0, 8.5), RerouteParameters(), Request({}), one_path, 1,
                          &response, nullptr);
    EXPECT_EQ(status.canonical_code(), kCodeFailure);
    EXPECT_EQ(status.logged_code(), 0);
    EXPECT_EQ(Directions(response).status(), 4);
    EXPECT_EQ(Directions(response).waypoint_results_size(), 0);
    EXPECT_EQ(Directions(response).trips_size(), 0);
  }
  // A new leg whose last step is not an arrival cannot be spliced.
  {
    // Uses the same device position and followed trip as the one-path splice that succeeded above,
    // so the changed arrival step is the only thing that can make this call fail.
    const auto points = DecodeCompactPolyline(Directions(one_path).polylines(0));
    NoArrivalEngine engine(store.Factory(), nullptr);
    VelkinDirectionsResponseProto response;
    const Status status = engine.GetReroute(
        DeviceAt(points[1].lat_e7 * 1e-7 + 0.00027, points[1].lng_e7 * 1e-7), RerouteParameters(),
        Request({}), one_path, 0, &response, nullptr);
    EXPECT_EQ(status.canonical_code(), kCodeFailure);
    EXPECT_EQ(status.logged_code(), 0);
  }
}

}  // namespace
}  // namespace zud
