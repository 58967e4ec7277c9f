#include "offline/routing/search/route_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "offline/routing/search/path_expander.h"
#include "offline/routing/search/search_test_store_internal.h"
#include "offline/routing/search/shortcut_search.h"
#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/testing/block_shortcuts.h"
#include "offline/routing/testing/road_hierarchy.h"
#include "offline/routing/testing/road_network.h"
#include "offline/routing/tile/packed_arc.h"
#include "offline/routing/tile/packed_arc_record.h"

namespace zud {
namespace {

using search_testing::kLevel;
using search_testing::Point;
using search_testing::SearchStore;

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
  struct Query {
    double fs, fd;
    int32_t os, od;
    bool found;
    SearchLegResult result;
    std::vector<RoadSegmentId> expanded;
  };
  std::vector<Query> runs;
  std::vector<std::pair<std::string, std::string>> points;
  for (int q = 0; q < queries; ++q) {
    const int src = segment_ids[random() % segment_ids.size()];
    const int dst = segment_ids[random() % segment_ids.size()];
    Query run;
    run.fs = (random() % 5) / 4.0;
    run.fd = (random() % 5) / 4.0;
    run.os = static_cast<int32_t>(random() % 50);
    run.od = static_cast<int32_t>(random() % 50);
    // A point on a segment with twins lies on each of them, at the first one's part.
    auto candidate = [&s](int id, double f, std::vector<RoadSegmentId>* ids) {
      std::string text = Point(id, f);
      ids->push_back(s.ids.at(id));
      for (int twin : s.Twins(id)) {
        text += "," + Point(twin, f);
        ids->push_back(s.ids.at(twin));
      }
      return text;
    };
    std::vector<RoadSegmentId> sources, destinations;
    points.push_back({candidate(src, run.fs, &sources), candidate(dst, run.fd, &destinations)});
    search.Reset();
    search.AddSource(0, sources, run.os, 3, run.fs);
    search.AddSource(1, destinations, run.od, 4, run.fd);
    run.found = search.Run(&run.result);
    EXPECT_EQ(search.GetStats()->runs, 1);
    // Shortcut arcs on the path unfold to the plain route.
    if (run.found) {
      EXPECT_TRUE(PathExpander::ExpandAll(s.graph.get(), run.result.path, &run.expanded));
    }
    runs.push_back(std::move(run));
  }
  const auto answers = s.Oracles(points);
  int routes = 0;
  for (int q = 0; q < queries; ++q) {
    const Query& run = runs[q];
    const auto& [cost, route] = answers[q];
    SCOPED_TRACE(points[q].first + " -> " + points[q].second);
    if (cost == "none") {
      EXPECT_FALSE(run.found);
      EXPECT_TRUE(run.result.path.empty());
      continue;
    }
    ASSERT_TRUE(run.found);
    ++routes;
    EXPECT_EQ(std::to_string(run.result.total - run.os - run.od), cost);
    EXPECT_EQ(run.result.source_candidate, 3);
    EXPECT_EQ(run.result.destination_candidate, 4);
    EXPECT_EQ(run.result.source_fraction, run.fs);
    EXPECT_EQ(run.result.destination_fraction, run.fd);
    if (!route.empty()) {
      SearchLegResult expanded;
      expanded.path = run.expanded;
      EXPECT_EQ(s.Route(expanded), route);
    }
  }
  EXPECT_GT(routes, queries / 2);
}

// The tilings a dataset may have: the block threshold at 1000 (every block low) or unset
// (none low), one block per tile or three (arcs from later blocks to earlier ones are stored
// at their targets).
struct Tiling {
  int block_threshold;
  int slot_count;
};
constexpr Tiling kTilings[] = {{1000, 1}, {-1, 1}, {1000, 3}, {-1, 3}};

roadnet::TileOptions OptionsOf(const Tiling& tiling) {
  roadnet::TileOptions options;
  options.block_threshold = tiling.block_threshold;
  options.slot_count = tiling.slot_count;
  return options;
}

TEST(RouteSearchTest, GridMatchesOracle) {
  const struct {
    const char* name;
    roadnet::RoadNetwork network;
  } cases[] = {
      {"grid", roadnet::MakeGrid(7, 2500, 11)},
      {"zero costs", roadnet::MakeZeroCostGrid(7, 13)},
  };
  for (const auto& c : cases) {
    for (const Tiling& tiling : kTilings) {
      SCOPED_TRACE(testing::Message() << c.name << ", threshold " << tiling.block_threshold
                                      << ", slots " << tiling.slot_count);
      SearchStore s(c.network, OptionsOf(tiling));
      CheckAgainstOracle(s, 1, 20);
    }
  }
}

TEST(RouteSearchTest, RandomGeometricMatchesOracle) {
  for (const Tiling& tiling : kTilings) {
    SCOPED_TRACE(testing::Message() << "threshold " << tiling.block_threshold << ", slots "
                                    << tiling.slot_count);
    SearchStore s(roadnet::MakeRandomGeometric(40, 3, 15000, 5), OptionsOf(tiling));
    CheckAgainstOracle(s, 2, 20);
  }
}

// A 10 x 10 grid with turn costs `turn` and `u_turn` and every `restrict_every`-th turn
// restricted, closed when `closed`.
roadnet::RoadNetwork TurnGrid(uint32_t seed, int32_t turn, int32_t u_turn, size_t restrict_every,
                              bool closed) {
  roadnet::RoadNetwork network = roadnet::MakeGrid(10, 2500, seed);
  network.turn_cost = turn;
  network.u_turn_cost = u_turn;
  const std::vector<roadnet::Arc> arcs = roadnet::Arcs(network);
  for (size_t k = 0; k < arcs.size(); k += restrict_every) {
    network.restricted_turns.insert({arcs[k].from_segment, arcs[k].to_segment});
  }
  network.closed_restrictions = closed;
  return network;
}

// Networks with a shortcut hierarchy (no core, and a core searched as a plain graph), also with
// turn costs other than the default (turns of cost 0 among them) and restricted turns left out
// or tiled as closed arcs: the two-way search over the shortcuts, with its stall test and
// the stop rules of the core's low blocks, then the path expander give the oracle's cost and
// route on the plain network. Searches settle fewer labels than over the same network without
// the hierarchy, and some legs meet only in a tile that holds neither end.
TEST(RouteSearchTest, HierarchyMatchesOracle) {
  const struct {
    const char* name;
    roadnet::RoadNetwork network;
    int core_size;
  } cases[] = {
      {"grid", roadnet::MakeGrid(10, 2500, 23), 0},
      {"grid with a core", roadnet::MakeGrid(10, 2500, 29), 12},
      {"random geometric", roadnet::MakeRandomGeometric(80, 4, 25000, 31), 0},
      {"random geometric with a core", roadnet::MakeRandomGeometric(80, 4, 25000, 37), 10},
      {"restricted turns", TurnGrid(71, 7, 2, 5, false), 0},
      {"closed turns", TurnGrid(73, 3, 50, 4, true), 0},
      {"closed turns with a core", TurnGrid(79, 0, 5, 6, true), 12},
      {"zero costs", roadnet::MakeZeroCostGrid(10, 83), 0},
      {"zero costs with a core", roadnet::MakeZeroCostGrid(10, 89), 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    roadnet::RoadNetwork network = c.network;
    roadnet::HierarchyOptions options;
    options.core_size = c.core_size;
    const roadnet::HierarchyStats stats = roadnet::BuildHierarchy(&network, options);
    EXPECT_GT(stats.shortcuts, 0);
    EXPECT_EQ(stats.core, c.core_size);
    SearchStore s(network, roadnet::HierarchyTileOptions(network));
    SearchStore plain(c.network);
    CheckAgainstOracle(s, 41, 30);

    std::vector<int> segment_ids;
    for (const auto& [id, unused] : s.segments) segment_ids.push_back(id);
    std::mt19937 random(43);
    int64_t settled[2] = {0, 0};
    int meetings_elsewhere = 0;
    for (int q = 0; q < 30; ++q) {
      const int src = segment_ids[random() % segment_ids.size()];
      const int dst = segment_ids[random() % segment_ids.size()];
      SearchLegResult results[2];
      SearchStore* stores[2] = {&s, &plain};
      for (int k = 0; k < 2; ++k) {
        RouteSearch search;
        search.SetGraph(stores[k]->graph.get());
        search.AddSource(0, {stores[k]->ids.at(src)}, 0, 0, 1.0);
        search.AddSource(1, {stores[k]->ids.at(dst)}, 0, 1, 0.0);
        search.Run(&results[k]);
        settled[k] += search.GetStats()->settled;
      }
      EXPECT_EQ(results[0].total, results[1].total);
      if (results[0].path.empty()) continue;
      const TileKey meeting = SegmentTileKey(results[0].path[results[0].meeting_index]);
      if (meeting != SegmentTileKey(s.ids.at(src)) && meeting != SegmentTileKey(s.ids.at(dst))) {
        ++meetings_elsewhere;
      }
    }
    EXPECT_LT(settled[0], settled[1]);
    EXPECT_GT(meetings_elsewhere, 0);
  }
}

// The segments of an expanded route, as network ids; empty when the expansion fails.
std::vector<int> ExpandedIds(SearchStore& s, const std::vector<RoadSegmentId>& route) {
  std::vector<RoadSegmentId> out;
  if (!PathExpander::ExpandAll(s.graph.get(), route, &out)) return {};
  std::vector<int> ids;
  for (RoadSegmentId id : out) ids.push_back(s.network_ids.at(id));
  return ids;
}

// A hierarchy whose shortcuts name a block of a tile where the expander's local search finds
// their path, the others their middle segment. Every tile record of a shortcut carries the form
// decided for it (block shortcuts in medium records, and in long ones where the costs are
// large); every shortcut expands to the path it stands for; routes over them match the oracle;
// and each block shortcut, written one block too low, no longer expands to its path.
TEST(RouteSearchTest, HierarchyBlockShortcutsExpandToTheirPaths) {
  const struct {
    const char* name;
    roadnet::RoadNetwork network;
    int core_size;
    int32_t cost_factor;  // long records hold costs of 2^14 and more
  } cases[] = {
      {"grid", roadnet::MakeGrid(10, 2500, 23), 0, 1},
      {"grid with a core", roadnet::MakeGrid(10, 2500, 29), 12, 1},
      {"random geometric", roadnet::MakeRandomGeometric(80, 4, 25000, 31), 0, 1},
      {"grid of large costs", roadnet::MakeGrid(9, 2500, 47), 0, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    roadnet::RoadNetwork network = c.network;
    for (roadnet::Road& road : network.roads) road.cost *= c.cost_factor;
    roadnet::HierarchyOptions hierarchy;
    hierarchy.core_size = c.core_size;
    roadnet::BuildHierarchy(&network, hierarchy);
    roadnet::TileOptions options = roadnet::HierarchyTileOptions(network);
    options.block_shortcuts = true;
    const roadnet::BlockShortcuts blocks(network, kLevel, options.slot_count);
    const size_t total = network.shortcuts.size();
    // Most shortcuts of these small networks stay inside one tile.
    ASSERT_GT(4 * blocks.count(), static_cast<int64_t>(total));
    EXPECT_LT(blocks.count(), static_cast<int64_t>(total));
    testing::Test::RecordProperty(std::string("block shortcuts of ") + c.name,
                                  std::to_string(blocks.count()) + " of " + std::to_string(total));
    SearchStore s(network, options);

    // The records: a field of 0 to 254 exactly where the shortcut took the block form.
    std::map<std::pair<int, int>, size_t> shortcut_of;
    for (size_t k = 0; k < total; ++k) {
      shortcut_of[{network.shortcuts[k].chain.front(), network.shortcuts[k].chain.back()}] = k;
    }
    std::set<size_t> seen_as_block;
    int block_records[2] = {0, 0};  // medium, long
    for (const auto& [id, unused] : s.segments) {
      uint32_t index;
      RoadGraphTile* tile = LookupSegment(s.graph.get(), s.ids.at(id), &index);
      ASSERT_NE(tile, nullptr);
      for (int direction = 0; direction < 2; ++direction) {
        for (ArcIterator it(tile, index, direction); !it.done(); it.Next()) {
          if (it.owner() != -1 || !PackedArcRecord::HasFlagField(it.arc())) continue;
          RoadSegmentId other;
          ASSERT_TRUE(tile->ResolveSegment(PackedArcRecord::IndexField(it.arc()), &other));
          const int other_id = s.network_ids.at(other);
          const auto found = shortcut_of.find(direction == 0 ? std::make_pair(id, other_id)
                                                             : std::make_pair(other_id, id));
          ASSERT_NE(found, shortcut_of.end());
          const int block = blocks.blocks()[found->second];
          const uint32_t value = PackedArcRecord::FlagField(it.arc());
          if (block < 0) {
            EXPECT_GT(value, 254u);
            continue;
          }
          EXPECT_EQ(value, static_cast<uint32_t>(block));
          seen_as_block.insert(found->second);
          ++block_records[(static_cast<uint8_t>(it.arc()[0]) & 3) == 2 ? 0 : 1];
        }
      }
    }
    EXPECT_EQ(static_cast<int64_t>(seen_as_block.size()), blocks.count());
    EXPECT_GT(block_records[c.cost_factor > 1 ? 1 : 0], 0);

    // Each shortcut alone expands to its path.
    for (size_t k = 0; k < total; ++k) {
      const std::vector<int> chain = blocks.Chain(k);
      ASSERT_GE(chain.size(), 3u);
      EXPECT_EQ(ExpandedIds(s, {s.ids.at(chain.front()), s.ids.at(chain.back())}), chain)
          << "shortcut " << k << ", block " << blocks.blocks()[k];
    }
    CheckAgainstOracle(s, 53, 30);

    // Routes that the search finds over block shortcuts.
    std::set<std::pair<int, int>> block_pairs;
    for (size_t k = 0; k < total; ++k) {
      if (blocks.blocks()[k] >= 0) {
        block_pairs.insert({network.shortcuts[k].chain.front(), network.shortcuts[k].chain.back()});
      }
    }
    std::vector<int> segment_ids;
    for (const auto& [id, unused] : s.segments) segment_ids.push_back(id);
    std::mt19937 random(59);
    int over_blocks = 0;
    for (int q = 0; q < 40; ++q) {
      RouteSearch search;
      search.SetGraph(s.graph.get());
      search.AddSource(0, {s.ids.at(segment_ids[random() % segment_ids.size()])}, 0, 0, 1.0);
      search.AddSource(1, {s.ids.at(segment_ids[random() % segment_ids.size()])}, 0, 1, 0.0);
      SearchLegResult result;
      if (!search.Run(&result)) continue;
      for (size_t i = 0; i + 1 < result.path.size(); ++i) {
        if (block_pairs.count({s.network_ids.at(result.path[i]),
                               s.network_ids.at(result.path[i + 1])}) != 0) {
          ++over_blocks;
          break;
        }
      }
    }
    EXPECT_GT(over_blocks, 0);

    // One block too low leaves out a segment of the path: the expansion fails or differs.
    roadnet::RoadNetwork wrong = network;
    int lowered = 0;
    for (size_t k = 0; k < total; ++k) {
      if (blocks.blocks()[k] < 1) continue;
      roadnet::Shortcut& shortcut = wrong.shortcuts[k];
      shortcut.middle = false;
      shortcut.middle_segment = -1;
      shortcut.block = blocks.blocks()[k] - 1;
      ++lowered;
    }
    ASSERT_GT(lowered, 0);
    SearchStore w(wrong, options);
    for (size_t k = 0; k < total; ++k) {
      if (blocks.blocks()[k] < 1) continue;
      const std::vector<int> chain = blocks.Chain(k);
      EXPECT_NE(ExpandedIds(w, {w.ids.at(chain.front()), w.ids.at(chain.back())}), chain)
          << "shortcut " << k << ", block " << blocks.blocks()[k] - 1;
    }
  }
}

// Small networks across tile borders whose cheapest route needs the backward search to leave
// the destination's segments: a diamond whose long way is cheaper, a one-way loop, and a
// T-junction whose direct turn is closed. Each routes at the oracle's cost with the block
// threshold at 1000 and unset.
TEST(RouteSearchTest, SmallNetworksRouteAcrossTiles) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    char from_a, from_b, to_a, to_b;  // the source road (a to b) and the destination road
    bool close_turn;                  // closes the turn from the source road onto the other
  };
  const Case cases[] = {
      {"diamond", {"a-------b", "|       |", "5       |", "|       |", "c--2----d", "|", "e"},
       'a', 'b', 'c', 'e', false},
      {"one-way loop", {"a>>>>>>>>b", "^        v", "c<<<<<<<<d"}, 'a', 'b', 'c', 'a', false},
      {"closed turn at a T", {"a-------b-------c", "        |", "        |", "        d"},
       'a', 'b', 'b', 'd', true},
  };
  for (const Case& c : cases) {
    for (int threshold : {1000, -1}) {
      SCOPED_TRACE(testing::Message() << c.name << ", threshold " << threshold);
      std::map<char, int> names;
      roadnet::RoadNetwork network = roadnet::ParseAsciiMap(c.rows, 6000, &names);
      auto segment_of = [&network, &names](char a, char b) {
        for (const roadnet::Segment& segment : roadnet::Segments(network)) {
          if (segment.from == names.at(a) && segment.to == names.at(b)) return segment.id;
        }
        return -1;
      };
      const int source = segment_of(c.from_a, c.from_b);
      const int destination = segment_of(c.to_a, c.to_b);
      ASSERT_GE(source, 0);
      ASSERT_GE(destination, 0);
      if (c.close_turn) {
        network.restricted_turns.insert({source, destination});
        network.closed_restrictions = true;
      }
      roadnet::TileOptions options;
      options.block_threshold = threshold;
      SearchStore s(network, options);
      EXPECT_NE(SegmentTileKey(s.ids.at(source)), SegmentTileKey(s.ids.at(destination)));
      RouteSearch search;
      search.SetGraph(s.graph.get());
      search.AddSource(0, {s.ids.at(source)}, 0, 0, 0.5);
      search.AddSource(1, {s.ids.at(destination)}, 0, 1, 0.5);
      SearchLegResult result;
      const auto [cost, route] = s.Oracle(Point(source, 0.5), Point(destination, 0.5));
      ASSERT_NE(cost, "none");
      ASSERT_TRUE(search.Run(&result));
      EXPECT_EQ(std::to_string(result.total), cost);
      if (!route.empty()) {
        EXPECT_EQ(s.Route(result), route);
      }
    }
  }
}

// With the threshold above every block the stricter stop rule applies throughout (no label is
// reached from a block at or above it): the search ends earlier than with the threshold unset
// and finds the same routes.
TEST(RouteSearchTest, LowBlockStopRuleSettlesFewerLabels) {
  const roadnet::RoadNetwork network = roadnet::MakeGrid(12, 2500, 17);
  roadnet::TileOptions low, unset;
  unset.block_threshold = -1;
  SearchStore with_rule(network, low), without_rule(network, unset);
  std::vector<int> segment_ids;
  for (const auto& [id, unused] : with_rule.segments) segment_ids.push_back(id);
  std::mt19937 random(21);
  int64_t settled[2] = {0, 0};
  for (int q = 0; q < 20; ++q) {
    const int src = segment_ids[random() % segment_ids.size()];
    const int dst = segment_ids[random() % segment_ids.size()];
    SearchLegResult results[2];
    bool found[2];
    SearchStore* stores[2] = {&with_rule, &without_rule};
    for (int k = 0; k < 2; ++k) {
      RouteSearch search;
      search.SetGraph(stores[k]->graph.get());
      search.AddSource(0, {stores[k]->ids.at(src)}, 0, 0, 0.5);
      search.AddSource(1, {stores[k]->ids.at(dst)}, 0, 1, 0.5);
      found[k] = search.Run(&results[k]);
      settled[k] += search.GetStats()->settled;
    }
    ASSERT_EQ(found[0], found[1]);
    EXPECT_EQ(results[0].total, results[1].total);
  }
  EXPECT_LT(settled[0], settled[1]);
}

// Twins (candidates on several segments), closed restricted turns and shortcut arcs: the
// search still finds the oracle's plain costs and routes (shortcuts stand for plain chains of
// the same cost and unfold to them).
TEST(RouteSearchTest, TwinsClosedTurnsAndShortcutsMatchOracle) {
  roadnet::RoadNetwork network = roadnet::MakeGrid(7, 2500, 13);
  const size_t roads = network.roads.size();
  for (size_t r = 3; r < roads; r += 9) {
    roadnet::Road twin = network.roads[r];
    twin.twin_of = static_cast<int>(r);
    network.roads.push_back(twin);
  }
  const std::vector<roadnet::Arc> arcs = roadnet::Arcs(network);
  for (size_t k = 0; k < arcs.size(); k += 11) {
    network.restricted_turns.insert({arcs[k].from_segment, arcs[k].to_segment});
  }
  network.closed_restrictions = true;
  // Two-arc chains of the open network as middle-segment shortcuts.
  const std::vector<roadnet::Arc> open = roadnet::Arcs(network);
  for (size_t k = 0; k + 1 < open.size(); k += 23) {
    for (const roadnet::Arc& next : open) {
      if (next.from_segment == open[k].to_segment && next.to_segment / 2 != open[k].to_segment / 2) {
        network.shortcuts.push_back({{open[k].from_segment, open[k].to_segment, next.to_segment}});
        break;
      }
    }
  }
  SearchStore s(network);
  EXPECT_FALSE(s.Twins(3 * 2).empty());  // road 3's forward segment
  CheckAgainstOracle(s, 3, 25);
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

  // A twin in a candidate's list with an index no tile has: seeded, then counted missing
  // when settled; the route is the one without it.
  search.Reset();
  search.AddSource(0, {id}, 0, 0, 0.25);
  search.AddSource(1, {id}, 0, 1, 0.75);
  SearchLegResult plain;
  ASSERT_TRUE(search.Run(&plain));
  search.Reset();
  search.AddSource(0, {id, MakeRoadSegmentId(SegmentTileKey(id), 0xFFFFFFF0u)}, 0, 0, 0.25);
  search.AddSource(1, {id}, 0, 1, 0.75);
  SearchLegResult far_twin;
  ASSERT_TRUE(search.Run(&far_twin));
  EXPECT_EQ(far_twin.total, plain.total);
  EXPECT_EQ(far_twin.path, plain.path);
  EXPECT_EQ(search.GetStats()->missing, 1);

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

// A leg across a square of roads of cost 0 between two corridors: every tie there once walked
// the chains back to the origin, so the work grew with the corridor. The walks now end at the
// first ancestor that costs less than the tie (the corridor's end) and where two compared
// chains meet: the labels walked are the same for a corridor four times as long.
TEST(RouteSearchTest, ZeroCostTiesDoNotWalkTheCorridor) {
  const uint64_t steps = search_testing::ZeroCostCorridorChainSteps<RouteSearch>(60);
  EXPECT_GT(steps, 0u);
  EXPECT_EQ(search_testing::ZeroCostCorridorChainSteps<RouteSearch>(240), steps);
}

// Tiles whose costs close a cycle of negative cost (search_testing::NegativeCycleStore): a leg
// that must leave its segment through the cycle, from a point to one behind it, ends with no
// route and an empty path.
TEST(RouteSearchTest, NegativeCycleEndsWithNoRoute) {
  for (bool turns : {false, true}) {
    SCOPED_TRACE(turns ? "negative turns" : "negative segment");
    SearchLegResult result;
    EXPECT_FALSE(search_testing::RunAcrossNegativeCycle<RouteSearch>(turns, &result));
    EXPECT_TRUE(result.path.empty());
  }
}

// A segment whose mode-0 cost is near the most negative 32-bit value, with both ends of a leg
// on it (at its ends, so that the start costs stay in range) and a source cost below 0: the
// meeting there sums that cost with both labels' costs, which must not overflow (the
// sanitizer build stops on a signed overflow).
TEST(RouteSearchTest, MeetingOverASegmentOfExtremeCostDoesNotOverflow) {
  int segment, other;
  SearchStore s = search_testing::AdjustedCostStore(
      false, std::numeric_limits<int32_t>::min() + 2, &segment, &other);
  RouteSearch search;
  search.SetGraph(s.graph.get());
  search.AddSource(0, {s.ids.at(segment)}, -1000, 0, 0.0);
  search.AddSource(1, {s.ids.at(segment)}, 0, 1, 1.0);
  SearchLegResult result;
  if (search.Run(&result)) {
    EXPECT_GE(result.total, kLabelCostMin);
  }
  EXPECT_GT(search.GetStats()->meets, 0);
}

// A segment whose mode-0 cost is below 0 (every cycle through it still costs more than 0): both
// searches read it signed wherever they read it, as their relax steps do, so a leg from a point
// on it to a later point on it costs part(destination) - part(source), part(f) = round(f * cost).
TEST(RoadGraphSearchTest, NegativeSegmentCostReadsSigned) {
  constexpr int32_t kCost = -7;
  int segment;
  SearchStore s = search_testing::SegmentCostStore(kCost, &segment);
  const RoadSegmentId id = s.ids.at(segment);
  auto part = [](double f) { return static_cast<int32_t>(std::llrint(f * kCost)); };
  const struct {
    double from, to;
  } legs[] = {{0.0, 1.0}, {0.25, 0.75}, {0.5, 0.5}};
  for (const auto& leg : legs) {
    for (bool shortcut : {false, true}) {
      SCOPED_TRACE(std::string(shortcut ? "shortcut search " : "route search ") +
                   Point(segment, leg.from) + " -> " + Point(segment, leg.to));
      std::unique_ptr<RoadGraphSearch> search;
      if (shortcut) {
        search = std::make_unique<ShortcutSearch>();
      } else {
        search = std::make_unique<RouteSearch>();
      }
      search->SetGraph(s.graph.get());
      search->AddSource(0, {id}, 0, 0, leg.from);
      search->AddSource(1, {id}, 0, 1, leg.to);
      SearchLegResult result;
      ASSERT_TRUE(search->Run(&result));
      EXPECT_EQ(result.total, part(leg.to) - part(leg.from));
      EXPECT_EQ(result.path, std::vector<RoadSegmentId>{id});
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

// The arc visit of the search yields what ArcIterator yields, in its order, for every segment
// and direction of networks with shortcuts and several blocks per tile, whether the tiles'
// reverse indexes grow block by block (segments in order) or at once (last segment first).
TEST(ForEachArcTest, FollowsArcIterator) {
  roadnet::RoadNetwork network = roadnet::MakeRandomGeometric(80, 4, 25000, 53);
  roadnet::BuildHierarchy(&network, roadnet::HierarchyOptions());
  roadnet::TileOptions options = roadnet::HierarchyTileOptions(network);
  options.slot_count = 3;
  for (bool backwards : {false, true}) {
    SCOPED_TRACE(backwards ? "last segment first" : "segments in order");
    SearchStore s(network, options);
    int reverse_arcs = 0;
    for (const auto& cell : s.cells) {
      if (cell.segment_ids.empty()) continue;
      RoadGraphTile* tile = s.graph->GetTile(SegmentTileKey(s.ids.at(cell.segment_ids[0])));
      ASSERT_NE(tile, nullptr);
      const uint32_t count = tile->local_segment_count();
      for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = backwards ? count - 1 - k : k;
        const auto located = tile->array(kArraySegments).Locate(i);
        const SegmentTableEntry* entry = tile->SegmentAtPair(located);
        ASSERT_NE(entry, nullptr);
        for (int direction = 0; direction < 2; ++direction) {
          std::vector<std::pair<int32_t, const char*>> visited, viewed, iterated;
          ForEachArc(tile, i, located.first, entry, direction,
                     [&](const char* arc, int32_t owner) {
                       visited.push_back({owner, arc});
                       return true;
                     });
          // The visit that takes each record's view: the same arcs, each with its own view.
          int wrong_views = 0;
          ForEachArc(tile, i, located.first, entry, direction,
                     [&](const char* arc, int32_t owner, ArcRecordView view) {
                       viewed.push_back({owner, arc});
                       const ArcRecordView expected = PackedArcRecord::View(arc);
                       wrong_views += view.target != expected.target ||
                                      view.length != expected.length ||
                                      view.cost != expected.cost;
                       return true;
                     });
          for (ArcIterator it(tile, i, direction); !it.done(); it.Next()) {
            iterated.push_back({it.owner(), it.arc()});
            reverse_arcs += it.owner() >= 0 ? 1 : 0;
          }
          EXPECT_EQ(visited, iterated) << "segment " << i << " direction " << direction;
          EXPECT_EQ(viewed, iterated) << "segment " << i << " direction " << direction;
          EXPECT_EQ(wrong_views, 0) << "segment " << i << " direction " << direction;
        }
      }
    }
    EXPECT_GT(reverse_arcs, 0);
  }
}

}  // namespace
}  // namespace zud
