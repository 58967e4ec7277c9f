// Test helper of the route-search tests: a generated network tiled into a store in a
// temporary directory, its road graph, the ids of its segments both ways, and the route oracle
// over its edge list. Test-only; not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_SEARCH_SEARCH_TEST_STORE_INTERNAL_H_
#define ZUD_OFFLINE_ROUTING_SEARCH_SEARCH_TEST_STORE_INTERNAL_H_

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "offline/routing/search/road_graph_search.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/testing/road_network.h"

namespace zud {
namespace search_testing {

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
  std::vector<roadnet::TiledCell> cells;

  // `edit`, when given, changes the tiled cells before they are stored (tiles the network
  // model cannot express); `edit_header` changes each stored header (headers the tile writer
  // does not write).
  explicit SearchStore(
      roadnet::RoadNetwork n, const roadnet::TileOptions& options = roadnet::TileOptions(),
      const std::function<void(std::vector<roadnet::TiledCell>*)>& edit = nullptr,
      const std::function<void(lumo_zud_offline::routing::RCellHeader*)>& edit_header = nullptr)
      : network(std::move(n)) {
    cells = roadnet::TileNetwork(network, kLevel, kVersion, options);
    if (edit) edit(&cells);
    for (const auto& cell : cells) {
      store.AddTile(cell.cell, kVersion, 1, options.slot_count, edit_header);
    }
    store.AddDataset(roadnet::DatasetMetadata(kLevel, kVersion, options));
    graph = std::make_unique<RoadGraph>(store.dir(), store.index());
    int32_t layer = 0;
    FixtureCheck(graph->AddDataset(kVersion, &layer));
    for (const auto& cell : cells) {
      const TileKey key = PackTileKey(cell.key.cell_id().x(), cell.key.cell_id().y(),
                                      static_cast<uint32_t>(layer));
      for (uint32_t i = 0; i < cell.segment_ids.size(); ++i) {
        ids[cell.segment_ids[i]] = MakeRoadSegmentId(key, i);
        network_ids[MakeRoadSegmentId(key, i)] = cell.segment_ids[i];
      }
    }
    for (const roadnet::Segment& s : roadnet::Segments(network)) segments[s.id] = s;
  }

  // The twins of a segment: the same direction of the roads on its road's intersections
  // that are twins of it or of which it is a twin (or twins of the same road).
  std::vector<int> Twins(int id) const {
    const roadnet::Segment& segment = segments.at(id);
    auto root = [this](int road) {
      return network.roads[road].twin_of >= 0 ? network.roads[road].twin_of : road;
    };
    std::vector<int> out;
    for (const auto& [other, seg] : segments) {
      if (other != id && root(seg.road) == root(segment.road) && seg.reversed == segment.reversed) {
        out.push_back(other);
      }
    }
    return out;
  }

  // The oracle's first line (cost or "none") and its unique route, if any.
  std::pair<std::string, std::string> Oracle(const std::string& from, const std::string& to) {
    return Oracles({{from, to}}).front();
  }

  // The same for many (from, to) queries in one run of the oracle.
  std::vector<std::pair<std::string, std::string>> Oracles(
      const std::vector<std::pair<std::string, std::string>>& queries) {
    const std::string edges = store.dir() + "/edges.txt";
    const std::string list = store.dir() + "/queries.txt";
    std::ofstream(edges) << roadnet::EdgeList(network);
    {
      std::ofstream out(list);
      for (const auto& [from, to] : queries) out << from << " " << to << "\n";
    }
    const std::string command = std::string("/usr/bin/python3 ") + ZUD_ROUTE_ORACLE + " costs " +
                                edges + " " + list;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (pipe != nullptr && fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    if (pipe != nullptr) pclose(pipe);
    std::istringstream lines(output);
    std::vector<std::pair<std::string, std::string>> answers;
    std::string cost, route;
    while (std::getline(lines, cost) && std::getline(lines, route)) answers.push_back({cost, route});
    answers.resize(queries.size(), {"missing", ""});
    return answers;
  }

  std::string Route(const SearchLegResult& result) {
    std::string out;
    for (RoadSegmentId id : result.path) {
      out += (out.empty() ? "s" : " s") + std::to_string(network_ids.at(id));
    }
    return out;
  }
};

// The network of AdjustedCostStore.
inline roadnet::RoadNetwork AdjustedCostNetwork() { return roadnet::MakeGrid(3, 2500, 17); }

// A 3 x 3 grid whose first segment (*negative) gets the mode-0 delta `delta` or, with `turns`,
// whose turns off that segment each get a cost adjustment of `delta`. *source = the other
// segment of its road.
inline SearchStore AdjustedCostStore(bool turns, int32_t delta, int* negative, int* source) {
  const roadnet::RoadNetwork network = AdjustedCostNetwork();
  const std::vector<roadnet::Segment> segments = roadnet::Segments(network);
  *negative = segments.front().id;
  for (const roadnet::Segment& other : segments) {
    if (other.road == segments.front().road && other.id != *negative) *source = other.id;
  }
  auto edit = [&](std::vector<roadnet::TiledCell>* cells) {
    for (roadnet::TiledCell& cell : *cells) {
      for (size_t i = 0; i < cell.segment_ids.size(); ++i) {
        if (cell.segment_ids[i] != *negative) continue;
        // One slot per cell: the node of segment i is node i of the cell's routile.
        corvid::RoutileNode* node = cell.cell.mutable_routile(0)->mutable_node(static_cast<int>(i));
        if (!turns) node->set_mode_0_cost_delta(delta);
        for (corvid::RoutileArc& arc : *node->mutable_outgoing_arc()) {
          if (!turns) break;
          corvid::RoutileCostModifier* modifier = arc.add_cost_modifier();
          modifier->set_kind(15);
          modifier->set_value(delta);
        }
      }
    }
  };
  return SearchStore(network, roadnet::TileOptions(), edit);
}

// The same grid whose first segment (*segment) costs `cost` in mode 0.
inline SearchStore SegmentCostStore(int32_t cost, int* segment) {
  const int32_t base = roadnet::Segments(AdjustedCostNetwork()).front().cost;
  int source;
  return AdjustedCostStore(false, cost - base, segment, &source);
}

// The first segment or its turns at -5000: with the U-turns onto its road's other segment
// (*source) and back, a cycle of negative cost.
inline SearchStore NegativeCycleStore(bool turns, int* source) {
  int negative;
  return AdjustedCostStore(turns, -5000, &negative, source);
}

// Runs a `Search` (the route search or the shortcut search) over NegativeCycleStore(turns) on
// a leg from halfway along the source segment to a point behind it on the same segment, which
// must leave through the cycle; what Run returned, the leg in *result.
template <typename Search>
bool RunAcrossNegativeCycle(bool turns, SearchLegResult* result) {
  int source;
  SearchStore store = NegativeCycleStore(turns, &source);
  Search search;
  search.SetGraph(store.graph.get());
  search.AddSource(0, {store.ids.at(source)}, 0, 0, 0.5);
  search.AddSource(1, {store.ids.at(source)}, 0, 1, 0.25);
  return search.Run(result);
}

// Two corridors of `length` roads of cost 10 on either side of a k x k square of roads of
// cost 0, turns and U-turns of cost 0: every way across the square costs the same, so a search
// crossing it meets a tie at nearly every step there, on parent chains as long as the
// corridor. *from = the first segment of the west corridor (heading east), *to = the last
// segment of the east corridor (heading east).
inline SearchStore ZeroCostSquareStore(int length, int k, int* from, int* to) {
  constexpr int32_t kSpacing5 = 100;
  constexpr int32_t kLat5 = 4700000, kLng5 = 850000;
  roadnet::RoadNetwork network;
  network.turn_cost = 0;
  network.u_turn_cost = 0;
  auto add_road = [&network](int a, int b, int32_t cost) {
    roadnet::Road road;
    road.from = a;
    road.to = b;
    road.cost = cost;
    network.roads.push_back(road);
    return static_cast<int>(network.roads.size()) - 1;
  };
  auto add_point = [&network](int32_t lat5, int32_t lng5) {
    network.intersections.push_back({lat5, lng5});
    return static_cast<int>(network.intersections.size()) - 1;
  };
  int west = add_point(kLat5, kLng5);
  for (int i = 1; i <= length; ++i) {
    const int next = add_point(kLat5, kLng5 + i * kSpacing5);
    const int road = add_road(west, next, 10);
    if (i == 1) *from = 2 * road;
    west = next;
  }
  // The square's corner (0, 0) is the west corridor's end.
  std::vector<int> square(static_cast<size_t>(k) * k);
  for (int row = 0; row < k; ++row) {
    for (int col = 0; col < k; ++col) {
      square[row * k + col] = row == 0 && col == 0
                                  ? west
                                  : add_point(kLat5 + row * kSpacing5,
                                              kLng5 + (length + col) * kSpacing5);
    }
  }
  for (int row = 0; row < k; ++row) {
    for (int col = 0; col < k; ++col) {
      if (col + 1 < k) add_road(square[row * k + col], square[row * k + col + 1], 0);
      if (row + 1 < k) add_road(square[row * k + col], square[(row + 1) * k + col], 0);
    }
  }
  int east = square[k - 1];
  for (int i = 1; i <= length; ++i) {
    const int next = add_point(kLat5, kLng5 + (length + k - 1 + i) * kSpacing5);
    *to = 2 * add_road(east, next, 10);
    east = next;
  }
  return SearchStore(network);
}

// Runs a `Search` (the route search or the shortcut search) across ZeroCostSquareStore(length,
// 8) from the west corridor's first segment to the east one's last; the labels its chain walks
// took (chain_steps), or 0 when the leg failed or its total is not the corridors' cost: half of
// each end segment and every other corridor road, at cost 10 each.
template <typename Search>
uint64_t ZeroCostCorridorChainSteps(int length) {
  int from, to;
  SearchStore store = ZeroCostSquareStore(length, 8, &from, &to);
  Search search;
  search.SetGraph(store.graph.get());
  search.AddSource(0, {store.ids.at(from)}, 0, 0, 0.5);
  search.AddSource(1, {store.ids.at(to)}, 0, 1, 0.5);
  SearchLegResult result;
  if (!search.Run(&result) || result.total != 10 * (2 * length - 1)) return 0;
  return search.chain_steps();
}

inline std::string Point(int segment, double fraction) {
  char text[64];
  std::snprintf(text, sizeof(text), "s%d:%.17g", segment, fraction);
  return text;
}

}  // namespace search_testing
}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_SEARCH_SEARCH_TEST_STORE_INTERNAL_H_
