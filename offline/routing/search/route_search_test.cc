#include "offline/routing/search/route_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/testing/road_network.h"

namespace zud {
namespace {

constexpr int kLevel = 12;
constexpr int kVersion = 5;

// A store of a tiled network with its road graph, and the network ids of its segments.
struct SearchStore {
  TestStore store;
  roadnet::RoadNetwork network;
  std::unique_ptr<RoadGraph> graph;
  std::map<int, RoadSegmentId> ids;
  std::map<RoadSegmentId, int> network_ids;
  std::map<int, roadnet::Segment> segments;

  explicit SearchStore(roadnet::RoadNetwork n) : network(std::move(n)) {
    for (const auto& cell : roadnet::TileNetwork(network, kLevel, kVersion)) {
      store.AddTile(cell.cell, kVersion, 1);
    }
    store.AddDataset(kVersion, kLevel, 1);
    graph = std::make_unique<RoadGraph>(store.dir(), store.index());
    int32_t layer = 0;
    FixtureCheck(graph->AddDataset(kVersion, &layer));
    for (const auto& cell : roadnet::TileNetwork(network, kLevel, kVersion)) {
      const TileKey key = PackTileKey(cell.key.cell_id().x(), cell.key.cell_id().y(),
                                      static_cast<uint32_t>(layer));
      for (uint32_t i = 0; i < cell.segment_ids.size(); ++i) {
        ids[cell.segment_ids[i]] = MakeRoadSegmentId(key, i);
        network_ids[MakeRoadSegmentId(key, i)] = cell.segment_ids[i];
      }
    }
    for (const roadnet::Segment& s : roadnet::Segments(network)) segments[s.id] = s;
  }

  // The oracle's first line (cost or "none") and its unique route, if any.
  std::pair<std::string, std::string> Oracle(const std::string& from, const std::string& to) {
    const std::string edges = store.dir() + "/edges.txt";
    std::ofstream(edges) << roadnet::EdgeList(network);
    const std::string command =
        std::string("/usr/bin/python3 ") + ZUD_ROUTE_ORACLE + " cost " + edges + " " + from + " " + to;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (pipe != nullptr && fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    if (pipe != nullptr) pclose(pipe);
    std::istringstream lines(output);
    std::string cost, route;
    std::getline(lines, cost);
    std::getline(lines, route);
    return {cost, route};
  }

  std::string Route(const SearchLegResult& result) {
    std::string out;
    for (RoadSegmentId id : result.path) {
      out += (out.empty() ? "s" : " s") + std::to_string(network_ids.at(id));
    }
    return out;
  }
};

std::string Point(int segment, double fraction) {
  char text[64];
  std::snprintf(text, sizeof(text), "s%d:%.17g", segment, fraction);
  return text;
}

TEST(SearchLabelTest, CostWordPacksAndSaturates) {
  SearchLabel label;
  EXPECT_EQ(label.cost(), kLabelUnreached);
  label.set_side(1);
  label.set_origin(true);
  label.set_low_block(true);
  const struct {
    int64_t in;
    int32_t out;
  } cases[] = {{0, 0}, {-5, -5}, {12345, 12345}, {0xFFFFE, 0xFFFFE}, {0xFFFFF, kLabelUnreached},
               {0x7FFFFFFF, kLabelUnreached}, {-(1 << 20), -(1 << 20)}, {-(1 << 20) - 7, -(1 << 20)},
               {int64_t{1} << 40, kLabelUnreached}};
  for (const auto& c : cases) {
    label.set_cost(c.in);
    EXPECT_EQ(label.cost(), c.out) << c.in;
    EXPECT_EQ(label.side(), 1);
    EXPECT_TRUE(label.origin());
    EXPECT_FALSE(label.stalled());
    EXPECT_TRUE(label.low_block());
  }
  label.set_cost(10);
  label.set_stalled(true);
  EXPECT_EQ(label.effective_cost(), 9);
  EXPECT_EQ(label.word, 10u | (1u << 21) | (1u << 22) | (1u << 23) | (1u << 24));
}

TEST(RectanglesOverlapTest, Table) {
  const struct {
    TileRect a, b;
    bool overlap;
  } cases[] = {
      {{0, 0, 32768, 32768}, {10, 10, 11, 11}, true},
      {{0, 0, 0, 0}, {10, 10, 11, 11}, false},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, false},
      {{0, 0, 10, 10}, {5, 9, 20, 20}, true},
      {{30000, 0, 100, 10}, {50, 0, 60, 10}, true},   // wrapping x
      {{30000, 0, 100, 10}, {200, 0, 300, 10}, false},
      {{0, 0, 10, 10}, {0, 10, 10, 20}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(RectanglesOverlap(c.a, c.b), c.overlap);
}

// Random sources and destinations on a grid over several tiles: the total minus both origin
// costs equals the oracle's cost, the path equals its route when that is unique, and
// unreachable pairs are no route on both sides.
void CheckAgainstOracle(SearchStore& s, uint32_t seed, int queries) {
  std::mt19937 random(seed);
  std::vector<int> segment_ids;
  for (const auto& [id, unused] : s.segments) segment_ids.push_back(id);
  std::set<TileKey> tiles;
  for (const auto& [id, unused] : s.network_ids) tiles.insert(SegmentTileKey(id));
  EXPECT_GT(tiles.size(), 1u);
  RouteSearch search;
  search.SetGraph(s.graph.get());
  int routes = 0;
  for (int q = 0; q < queries; ++q) {
    const int src = segment_ids[random() % segment_ids.size()];
    const int dst = segment_ids[random() % segment_ids.size()];
    const double fs = (random() % 5) / 4.0;
    const double fd = (random() % 5) / 4.0;
    const int32_t os = static_cast<int32_t>(random() % 50);
    const int32_t od = static_cast<int32_t>(random() % 50);
    search.Reset();
    search.AddSource(0, {s.ids.at(src)}, os, 3, fs);
    search.AddSource(1, {s.ids.at(dst)}, od, 4, fd);
    SearchLegResult result;
    const bool found = search.Run(&result);
    const auto [cost, route] = s.Oracle(Point(src, fs), Point(dst, fd));
    SCOPED_TRACE(Point(src, fs) + " -> " + Point(dst, fd));
    if (cost == "none") {
      EXPECT_FALSE(found);
      EXPECT_TRUE(result.path.empty());
      continue;
    }
    ASSERT_TRUE(found);
    ++routes;
    EXPECT_EQ(std::to_string(result.total - os - od), cost);
    EXPECT_EQ(result.source_candidate, 3);
    EXPECT_EQ(result.destination_candidate, 4);
    EXPECT_EQ(result.source_fraction, fs);
    EXPECT_EQ(result.destination_fraction, fd);
    if (!route.empty()) {
      EXPECT_EQ(s.Route(result), route);
    }
    EXPECT_EQ(search.GetStats()->runs, 1);
  }
  EXPECT_GT(routes, queries / 2);
}

TEST(RouteSearchTest, GridMatchesOracle) {
  SearchStore s(roadnet::MakeGrid(7, 2500, 11));
  CheckAgainstOracle(s, 1, 25);
}

TEST(RouteSearchTest, RandomGeometricMatchesOracle) {
  SearchStore s(roadnet::MakeRandomGeometric(40, 3, 15000, 5));
  CheckAgainstOracle(s, 2, 20);
}

// The edge cases of one leg on a small grid.
TEST(RouteSearchTest, EdgeCases) {
  SearchStore s(roadnet::MakeGrid(4, 2500, 3));
  const int seg = s.segments.begin()->first;
  const RoadSegmentId id = s.ids.at(seg);
  const int32_t c = s.segments.at(seg).cost;
  RouteSearch search;
  search.SetGraph(s.graph.get());
  auto part = [c](double f) { return static_cast<int32_t>(std::llrint(f * c)); };

  // Source before destination on one segment: a direct meeting.
  search.Reset();
  search.AddSource(0, {id}, 7, 0, 0.25);
  search.AddSource(1, {id}, 9, 1, 0.75);
  SearchLegResult direct;
  ASSERT_TRUE(search.Run(&direct));
  EXPECT_EQ(direct.total, 7 + 9 + part(0.75) - part(0.25));
  EXPECT_EQ(direct.path, std::vector<RoadSegmentId>{id});
  EXPECT_EQ(direct.meeting_index, 0);

  // Run again without Reset: the same result, nothing searched again.
  const SearchStats before = *search.GetStats();
  SearchLegResult again;
  ASSERT_TRUE(search.Run(&again));
  EXPECT_EQ(again.total, direct.total);
  EXPECT_EQ(again.path, direct.path);
  EXPECT_EQ(search.GetStats()->runs, 2);
  EXPECT_EQ(search.GetStats()->settled, before.settled);
  EXPECT_EQ(search.GetStats()->pushes, before.pushes);

  // Destination behind the source: no direct meeting; the route leaves and comes back.
  search.Reset();
  search.AddSource(0, {id}, 0, 0, 0.75);
  search.AddSource(1, {id}, 0, 1, 0.25);
  SearchLegResult behind;
  const bool behind_found = search.Run(&behind);
  const auto [behind_cost, unused] = s.Oracle(Point(seg, 0.75), Point(seg, 0.25));
  if (behind_cost == "none") {
    EXPECT_FALSE(behind_found);
  } else {
    ASSERT_TRUE(behind_found);
    EXPECT_EQ(std::to_string(behind.total), behind_cost);
    EXPECT_GT(behind.path.size(), 1u);
  }

  // A missing first segment only counts missing; an empty list adds nothing.
  search.Reset();
  search.AddSource(0, {MakeRoadSegmentId(SegmentTileKey(id), 100000)}, 0, 0, 0.0);
  search.AddSource(0, {}, 0, 0, 0.0);
  EXPECT_EQ(search.GetStats()->missing, 1);
  search.AddSource(1, {id}, 0, 1, 0.5);
  SearchLegResult none;
  EXPECT_FALSE(search.Run(&none));
  EXPECT_TRUE(none.path.empty());

  // A source origin cost that takes the path to 1,048,575 or more: the sums saturate at
  // unreached instead of wrapping to cheap costs, and the leg is no route.
  const RoadSegmentId other = s.ids.at(std::next(s.segments.begin(), 5)->first);
  search.Reset();
  search.AddSource(0, {id}, kLabelUnreached - 20, 0, 0.25);
  search.AddSource(1, {other}, 0, 1, 0.75);
  SearchLegResult saturated;
  EXPECT_FALSE(search.Run(&saturated));
  EXPECT_TRUE(saturated.path.empty());
}

// On a grid of equal costs, many meetings tie: the result is the same whatever order the
// candidates are added in.
TEST(RouteSearchTest, EqualCostTiesIgnoreSourceOrder) {
  roadnet::RoadNetwork network = roadnet::MakeGrid(6, 2500, 8);
  for (roadnet::Road& road : network.roads) road.cost = 10;
  network.turn_cost = 0;
  SearchStore s(network);
  std::vector<int> segment_ids;
  for (const auto& [id, unused] : s.segments) segment_ids.push_back(id);
  std::mt19937 random(9);
  for (int q = 0; q < 10; ++q) {
    std::vector<std::pair<int, std::pair<int, double>>> candidates;  // side, (segment, fraction)
    for (int k = 0; k < 6; ++k) {
      candidates.push_back({k % 2, {segment_ids[random() % segment_ids.size()], (random() % 3) / 2.0}});
    }
    std::vector<SearchLegResult> results;
    for (int order = 0; order < 4; ++order) {
      RouteSearch search;
      search.SetGraph(s.graph.get());
      for (int k = 0; k < 6; ++k) {
        const auto& c = candidates[k];
        search.AddSource(c.first, {s.ids.at(c.second.first)}, 0, k, c.second.second);
      }
      results.emplace_back();
      search.Run(&results.back());
      std::shuffle(candidates.begin(), candidates.end(), random);
    }
    for (size_t r = 1; r < results.size(); ++r) {
      EXPECT_EQ(results[r].total, results[0].total);
      EXPECT_EQ(results[r].path, results[0].path);
      EXPECT_EQ(results[r].source_fraction, results[0].source_fraction);
      EXPECT_EQ(results[r].destination_fraction, results[0].destination_fraction);
    }
  }
}

// An empty rectangle keeps the search in its origin tiles; arcs inside them are followed.
TEST(RouteSearchTest, EmptyRectangleStaysInOriginTiles) {
  SearchStore s(roadnet::MakeGrid(7, 2500, 11));
  RouteSearch search;
  search.SetGraph(s.graph.get());
  std::mt19937 random(4);
  std::vector<int> segment_ids;
  for (const auto& [id, unused] : s.segments) segment_ids.push_back(id);
  int crossing = 0, inside = 0;
  for (int q = 0; q < 30; ++q) {
    const int src = segment_ids[random() % segment_ids.size()];
    const int dst = segment_ids[random() % segment_ids.size()];
    search.Reset();
    search.AddSource(0, {s.ids.at(src)}, 0, 0, 0.5);
    search.AddSource(1, {s.ids.at(dst)}, 0, 1, 0.5);
    SearchLegResult full;
    const bool found_full = search.Run(&full);
    search.Reset();
    search.SetSearchBounds(PackRectCorner(0, 0), PackRectCorner(0, 0));
    EXPECT_EQ(search.search_rect(), TileRect());
    search.AddSource(0, {s.ids.at(src)}, 0, 0, 0.5);
    search.AddSource(1, {s.ids.at(dst)}, 0, 1, 0.5);
    SearchLegResult confined;
    const bool found = search.Run(&confined);
    const std::set<TileKey> origin_tiles = {SegmentTileKey(s.ids.at(src)),
                                            SegmentTileKey(s.ids.at(dst))};
    // Arcs between tiles are not followed, so a route that changes tile at all is lost.
    bool leaves = false;
    for (RoadSegmentId id : full.path) leaves |= SegmentTileKey(id) != SegmentTileKey(s.ids.at(src));
    for (const SearchLabel& label : search.labels()) {
      EXPECT_TRUE(origin_tiles.count(SegmentTileKey(label.segment)));
    }
    if (found_full && !leaves) {
      ++inside;
      ASSERT_TRUE(found);
      EXPECT_EQ(confined.total, full.total);
    }
    if (found) {
      for (RoadSegmentId id : confined.path) EXPECT_TRUE(origin_tiles.count(SegmentTileKey(id)));
    }
    if (leaves) ++crossing;
  }
  EXPECT_GT(inside, 0);
  EXPECT_GT(crossing, 0);
}

}  // namespace
}  // namespace zud
