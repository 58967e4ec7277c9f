// Waypoint matching by tile density: microseconds per waypoint through the tiles' spatial
// indexes (counter "nodes" = index nodes visited per waypoint), beside a brute-force scan that
// projects the waypoint onto every segment of its tile (counter "segments" = segments scanned,
// the tile's density). Grids of 24 x 24 intersections at three spacings (0.03, 0.01 and 0.003
// degrees) give sparse to dense level-12 tiles.
#include <benchmark/benchmark.h>

#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "offline/routing/matcher/waypoint_matcher.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/testing/road_network.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2polyline.h"

namespace zud {
namespace {

constexpr int kLevel = 12;
constexpr int kVersion = 2;
constexpr int kGrid = 24;

struct Fixture {
  TestStore store;
  std::unique_ptr<RoadGraph> graph;
  int32_t layer = 0;
  std::vector<WaypointLocationRecord> locations;
};

// Builds one store and graph per spacing on first use and keeps them in a static map, so both
// benchmarks at a spacing time the same tiles and the same 256 waypoints. Later calls return the
// stored fixture, which keeps setup cost out of repeated runs.
Fixture& GetFixture(int spacing5) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  std::unique_ptr<Fixture>& f = fixtures[spacing5];
  if (f != nullptr) return *f;
  f = std::make_unique<Fixture>();
  const roadnet::RoadNetwork network = roadnet::MakeGrid(kGrid, spacing5, 3);
  roadnet::TileOptions options;
  options.spatial_index = true;
  for (const auto& cell : roadnet::TileNetwork(network, kLevel, kVersion, options)) {
    f->store.AddTile(cell.cell, kVersion, 1);
  }
  f->store.AddDataset(kVersion, kLevel, 1);
  f->graph = std::make_unique<RoadGraph>(f->store.dir(), f->store.index());
  FixtureCheck(f->graph->AddDataset(kVersion, &f->layer));
  // The fixed seed draws the same waypoints on every run, so timings stay comparable.
  std::mt19937 random(7);
  // 24 intersections a side span 23 gaps: spacing 3000 gives 23 * 3000 * 1e-5 = 0.69 degrees.
  const double extent = (kGrid - 1) * spacing5 * 1e-5;
  std::uniform_real_distribution<double> lat(47.0, 47.0 + extent), lng(8.5, 8.5 + extent);
  for (int k = 0; k < 256; ++k) {
    WaypointLocationRecord r = MakeWaypointLocationRecord(lat(random), lng(random));
    // Record coordinates count 2^15 columns and rows, so a shift by 15 - 12 = 3 gives the level-12
    // tile: 16384 becomes 2048. The layer is known only after AddDataset, so the keys are packed
    // here.
    r.tile = PackTileKey(static_cast<uint32_t>(r.x >> (15 - kLevel)),
                         static_cast<uint32_t>(r.y >> (15 - kLevel)),
                         static_cast<uint32_t>(f->layer));
    f->locations.push_back(r);
  }
  return *f;
}

void BM_MatchWaypoint(benchmark::State& state) {
  Fixture& f = GetFixture(static_cast<int>(state.range(0)));
  WaypointMatcher matcher(f.graph.get());
  size_t k = 0;
  int64_t waypoints = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(matcher.Match({f.locations[k++ % f.locations.size()]}));
    ++waypoints;
  }
  // The matcher outlives the whole loop, so its running node total divided by the waypoints gives
  // the mean per match.
  state.counters["nodes"] =
      static_cast<double>(matcher.nodes_visited()) / static_cast<double>(waypoints);
}

void BM_BruteForceTileScan(benchmark::State& state) {
  Fixture& f = GetFixture(static_cast<int>(state.range(0)));
  size_t k = 0;
  int64_t segments = 0, waypoints = 0;
  std::vector<std::pair<double, double>> points;
  std::vector<S2Point> vertices;
  for (auto _ : state) {
    const WaypointLocationRecord& loc = f.locations[k++ % f.locations.size()];
    const S2Point p = S2LatLng::FromRadians(loc.latitude, loc.longitude).ToPoint();
    RoadGraphTile* tile = f.graph->GetTile(loc.tile);
    double best = std::numeric_limits<double>::infinity();
    // A waypoint whose tile is absent scans nothing, yet still counts as a waypoint and lowers the
    // mean number of segments.
    for (uint32_t i = 0; tile != nullptr && i < tile->local_segment_count(); ++i) {
      points.clear();
      RoadSegmentHandle(tile, i).GetPolyline(&points);
      // A projection needs an edge, so shorter polylines are skipped and left out of the segment
      // count.
      if (points.size() < 2) continue;
      vertices.clear();
      for (const auto& [lat, lng] : points) vertices.push_back(S2LatLng::FromRadians(lat, lng).ToPoint());
      int next;
      best = std::min(best, p.Angle(S2Polyline(vertices).Project(p, &next)));
      ++segments;
    }
    benchmark::DoNotOptimize(best);
    ++waypoints;
  }
  state.counters["segments"] = static_cast<double>(segments) / static_cast<double>(waypoints);
}

// The arguments are grid spacings in units of 1e-5 degrees, 3000 being 0.03. Both benchmarks take
// the same three, so their rows can be compared pairwise.
BENCHMARK(BM_MatchWaypoint)->ArgName("spacing5")->Arg(3000)->Arg(1000)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForceTileScan)->ArgName("spacing5")->Arg(3000)->Arg(1000)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zud
