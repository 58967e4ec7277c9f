// One run, side by side, of the route search and its peers on the same generated networks of
// about 10^4 to 10^6 directed segments (4 * 10^6 too when ZUD_ROUTE_BENCH_4M is set), in two
// families: grids, and random geometric networks ("/geometric/" in the names: each
// intersection joined to its 4 nearest) with as many intersections per area as the grids,
// 1000 units of 1e-5 degree apart on average. RouteSearch over stored tiles, on the plain
// network and on the network with its shortcut hierarchy (road_hierarchy.h), each cold (a
// fresh road graph per query, so tiles are read and decoded) and warm (one road graph for all
// queries, every tile's blocks kept between searches and the queries run once before timing);
// Boost.Graph's dijkstra_shortest_paths on the plain network, stopped at the target;
// networkx's bidirectional_dijkstra and single_source_dijkstra on the grids up to 10^5
// segments (timed in Python, reported as manual time). Queries join random segments of the
// network's largest strongly connected part. Every search runs on the segment graph: nodes
// are directed segments, an arc s -> t weighs the turn plus t's cost. Counters: "settled"
// labels (our search) or vertices (peers) per query, "peak_rss_mb" the process's peak
// resident size so far (one size's fixture lives at a time, so it is that size's), "store_mb"
// the stored tiles, "tiles" their number, "generate_s" the time to generate, contract and
// store the network with its hierarchy ("contract_s" of it the contraction), "shortcuts"
// their number.
//
// The hierarchy's tiles compress every block with zlib (the cell header's leading zlib slots
// cover all of them); ZUD_ROUTE_BENCH_XZ_BLOCKS=1 stores them with xz, as the plain grid's.
//
// ZUD_ROUTE_BENCH_PLAIN=1 leaves the hierarchy and networkx out (plain search and Boost.Graph
// only), which keeps a run short enough for an instruction count of the search alone:
//
//   ZUD_ROUTE_BENCH_PLAIN=1 valgrind --tool=callgrind --toggle-collect='zud::RouteSearch::Run*'
//       route_search_comparison_benchmark --benchmark_filter='Plain/segments:100000/warm'
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/graph/strong_components.hpp>

#include "offline/routing/search/route_search.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/tile/road_graph_tile.h"
#include "offline/routing/testing/road_hierarchy.h"
#include "offline/routing/testing/road_network.h"

namespace zud {
namespace {

constexpr int kLevel = 11;
constexpr int kVersion = 3;
constexpr int kQueries = 40;

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS,
                                         boost::no_property,
                                         boost::property<boost::edge_weight_t, int32_t>>;

int Threads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// One network stored as tiles: its store and the ids of its segments.
struct StoredNetwork {
  TestStore store;
  std::vector<RoadSegmentId> ids;  // by network segment id
  std::vector<TileKey> tiles;
  double store_mb = 0;

  // Tiles are built and encoded on every core, and stored one at a time, in any order (the
  // payload files are named after the tile's place in key order).
  void Write(const roadnet::RoadNetwork& network, const roadnet::TileOptions& options) {
    ids.assign(2 * network.roads.size(), 0);
    std::mutex mutex;
    std::vector<std::pair<size_t, TileKey>> keys;
    const auto write = [&](size_t index, roadnet::TiledCell&& cell) {
      const std::string names[2] = {"c" + std::to_string(index) + "-0",
                                    "c" + std::to_string(index) + "-1"};
      const TestStore::EncodedTile tile =
          TestStore::EncodeTile(cell.cell, 1, options.slot_count, names);
      const TileKey key = PackTileKey(cell.key.cell_id().x(), cell.key.cell_id().y(), 0);
      for (uint32_t i = 0; i < cell.segment_ids.size(); ++i) {
        ids[cell.segment_ids[i]] = MakeRoadSegmentId(key, i);
      }
      std::lock_guard<std::mutex> lock(mutex);
      store.AddEncodedTile(tile, kVersion, options.slot_count);
      keys.push_back({index, key});
    };
    roadnet::ForEachTiledCell(network, kLevel, kVersion, options, Threads(), write);
    std::sort(keys.begin(), keys.end());
    for (const auto& [index, key] : keys) tiles.push_back(key);
    store.AddDataset(roadnet::DatasetMetadata(kLevel, kVersion, options));
    uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(store.dir())) {
      if (entry.is_regular_file()) bytes += entry.file_size();
    }
    store_mb = static_cast<double>(bytes) / (1 << 20);
  }
};

// The kinds of generated network.
enum class Family { kGrid, kGeometric };

// Intersections per directed segment of a random geometric network of degree 4 (each joined
// to its 4 nearest: about 2.44 roads per intersection, a ninth of them one-way).
constexpr int kGeometricDegree = 4;
constexpr double kGeometricIntersectionsPerSegment = 1 / 4.6;

struct Fixture {
  Family family = Family::kGrid;
  int segments = 0;
  StoredNetwork plain;
  StoredNetwork hierarchy;
  std::vector<std::pair<int, int>> queries;  // network segment ids
  std::unique_ptr<BoostGraph> boost_graph;
  std::vector<size_t> vertex;  // by network segment id
  std::string edges_path;
  std::string queries_path;
  std::map<std::string, std::vector<std::pair<double, int>>> peer_runs;  // by mode
  double generate_seconds = 0;  // the network's generation included
  double network_seconds = 0;
  double contract_seconds = 0;
  int64_t shortcuts = 0;
};

// Whether ZUD_ROUTE_BENCH_PLAIN asks for the plain search and Boost.Graph only.
bool PlainOnly() { return std::getenv("ZUD_ROUTE_BENCH_PLAIN") != nullptr; }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Contracts `network` and stores it with its shortcuts as `f`'s hierarchy, timing both; then
// takes the hierarchy off `network` again.
void BuildAndStoreHierarchy(roadnet::RoadNetwork* network, Fixture* f) {
  const auto start = std::chrono::steady_clock::now();
  roadnet::HierarchyOptions hierarchy_options;
  // Contraction on every core (the hierarchy does not depend on the number of threads).
  hierarchy_options.threads = Threads();
  // Every segment is contracted, unless ZUD_ROUTE_BENCH_MAX_DEGREE stops the contraction at
  // segments of more arcs (the rest is then the core, searched plain).
  if (const char* degree = std::getenv("ZUD_ROUTE_BENCH_MAX_DEGREE")) {
    hierarchy_options.max_degree = std::atoi(degree);
  }
  // ZUD_ROUTE_BENCH_ORDER=dissection orders the contraction by nested dissection instead.
  if (const char* order = std::getenv("ZUD_ROUTE_BENCH_ORDER")) {
    if (std::string(order) == "dissection") {
      hierarchy_options.order = roadnet::HierarchyOrder::kNestedDissection;
    }
  }
  f->shortcuts = roadnet::BuildHierarchy(network, hierarchy_options).shortcuts;
  f->contract_seconds = Seconds(start);
  roadnet::TileOptions tile_options = roadnet::HierarchyTileOptions(*network);
  // A search that reaches a block of a tile reads every block before it too, and the blocks
  // near its ends are the largest: every block is read often, so every block is zlib (xz
  // decodes several times slower). ZUD_ROUTE_BENCH_XZ_BLOCKS=1 leaves them to xz.
  tile_options.zlib_slots =
      std::getenv("ZUD_ROUTE_BENCH_XZ_BLOCKS") != nullptr ? 0 : tile_options.slot_count;
  f->hierarchy.Write(*network, tile_options);
  f->generate_seconds = f->network_seconds + Seconds(start);
  std::vector<roadnet::Shortcut>().swap(network->shortcuts);
  network->segment_rank.clear();
  network->segment_block.clear();
  network->core_rank = 0;
}

// A network of about `segments` directed segments: a square grid (4 segments per
// intersection) or a random geometric network, both with intersections 1000 units apart on
// average.
roadnet::RoadNetwork MakeNetwork(Family family, int segments) {
  if (family == Family::kGrid) {
    int n = 2;
    while (4 * n * n < segments) ++n;
    return roadnet::MakeGrid(n, 1000, 7, 4000000, 500000);
  }
  const int count = static_cast<int>(segments * kGeometricIntersectionsPerSegment);
  return roadnet::MakeRandomGeometric(count, kGeometricDegree,
                                      static_cast<int32_t>(1000 * std::sqrt(count)), 7, 4000000,
                                      500000);
}

// A network of `family` of about `segments` directed segments, stored plain and (unless plain
// only) with its hierarchy. One fixture at a time: asking for another frees the last one.
Fixture& GetFixture(Family family, int segments) {
  static std::unique_ptr<Fixture> f;
  if (f != nullptr && f->family == family && f->segments == segments) return *f;
  f.reset();
  f = std::make_unique<Fixture>();
  f->family = family;
  f->segments = segments;
  const auto start = std::chrono::steady_clock::now();
  roadnet::RoadNetwork network = MakeNetwork(family, segments);
  f->network_seconds = Seconds(start);
  roadnet::TileOptions plain_options;
  plain_options.block_threshold = 1000;  // a plain dataset: every block low
  f->plain.Write(network, plain_options);

  if (!PlainOnly()) BuildAndStoreHierarchy(&network, f.get());

  const std::vector<roadnet::Segment> all = roadnet::Segments(network);
  std::vector<int32_t> cost(2 * network.roads.size(), 0);
  f->vertex.assign(2 * network.roads.size(), 0);
  size_t vertices = 0;
  for (const roadnet::Segment& s : all) {
    cost[s.id] = s.cost;
    f->vertex[s.id] = vertices++;
  }
  f->boost_graph = std::make_unique<BoostGraph>(vertices);
  for (const roadnet::Arc& arc : roadnet::Arcs(network)) {
    boost::add_edge(f->vertex[arc.from_segment], f->vertex[arc.to_segment],
                    arc.cost + cost[arc.to_segment], *f->boost_graph);
  }
  // Ends outside the largest strongly connected part (a segment into a dead end of one-way
  // roads, a small cluster of intersections apart from the rest) are drawn again.
  std::vector<size_t> part(vertices);
  const size_t parts = boost::strong_components(*f->boost_graph, part.data());
  std::vector<size_t> part_size(parts, 0);
  for (size_t p : part) ++part_size[p];
  const size_t largest = std::max_element(part_size.begin(), part_size.end()) - part_size.begin();
  std::mt19937 random(11);
  const auto draw = [&] {
    while (true) {
      const int id = all[random() % all.size()].id;
      if (part[f->vertex[id]] == largest) return id;
    }
  };
  for (int q = 0; q < kQueries; ++q) {
    const int from = draw();
    f->queries.push_back({from, draw()});
  }
  if (family == Family::kGrid && segments <= 100000) {
    f->edges_path = f->plain.store.dir() + "/edges.txt";
    f->queries_path = f->plain.store.dir() + "/queries.txt";
    std::ofstream(f->edges_path) << roadnet::EdgeList(network);
    std::ofstream queries(f->queries_path);
    for (const auto& [from, to] : f->queries) queries << "s" << from << " s" << to << "\n";
  }
  return *f;
}

void ReportMemory(benchmark::State& state) {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void RunOurSearch(benchmark::State& state, Family family, int segments, bool hierarchy,
                  bool warm) {
  Fixture& f = GetFixture(family, segments);
  StoredNetwork& stored = hierarchy ? f.hierarchy : f.plain;
  std::unique_ptr<RoadGraph> graph;
  RouteSearch search;
  if (warm) {
    graph = std::make_unique<RoadGraph>(stored.store.dir(), stored.store.index());
    int32_t layer = 0;
    FixtureCheck(graph->AddDataset(kVersion, &layer));
    search.SetGraph(graph.get());
    // A road graph keeps, between searches, the blocks read outside a search (as the waypoint
    // matcher and the describer read them) and drops the others. Warm means every block
    // kept: each tile's blocks are read once outside a search, so no query locates or decodes
    // a block again.
    for (TileKey key : stored.tiles) {
      RoadGraphTile* tile = graph->GetTile(key);
      if (tile == nullptr) continue;
      LazyBlockArray& segments = tile->array(kArraySegments);
      if (segments.block_count() == 0) continue;
      const int32_t last = static_cast<int32_t>(segments.block_count() - 1);
      if (!graph->PreloadRegionSlices(tile, -1, last, 1, segments.region())) std::abort();
    }
    // Then every query once before timing, so that the blocks they touch are decoded.
    for (const auto& [from, to] : f.queries) {
      search.Reset();
      search.AddSource(0, {stored.ids[from]}, 0, 0, 1.0);
      search.AddSource(1, {stored.ids[to]}, 0, 1, 0.0);
      SearchLegResult result;
      search.Run(&result);
    }
  }
  int64_t settled = 0, queries = 0;
  size_t q = 0;
  for (auto _ : state) {
    if (graph == nullptr || !warm) {
      state.PauseTiming();
      search.SetGraph(nullptr);
      graph = std::make_unique<RoadGraph>(stored.store.dir(), stored.store.index());
      int32_t layer = 0;
      FixtureCheck(graph->AddDataset(kVersion, &layer));
      search.SetGraph(graph.get());
      state.ResumeTiming();
    }
    const auto& [from, to] = f.queries[q++ % f.queries.size()];
    search.Reset();
    search.AddSource(0, {stored.ids[from]}, 0, 0, 1.0);
    search.AddSource(1, {stored.ids[to]}, 0, 1, 0.0);
    SearchLegResult result;
    benchmark::DoNotOptimize(search.Run(&result));
    settled += search.GetStats()->settled;
    ++queries;
  }
  state.counters["settled"] = static_cast<double>(settled) / static_cast<double>(queries);
  state.counters["store_mb"] = stored.store_mb;
  state.counters["tiles"] = static_cast<double>(stored.tiles.size());
  if (hierarchy) {
    state.counters["generate_s"] = f.generate_seconds;
    state.counters["contract_s"] = f.contract_seconds;
    state.counters["shortcuts"] = static_cast<double>(f.shortcuts);
  }
  ReportMemory(state);
}

// Stops Boost's Dijkstra when the target is settled (the library's way out of a search).
struct TargetReached {};
struct StopAtTarget : boost::default_dijkstra_visitor {
  size_t target;
  int64_t* settled;
  void examine_vertex(size_t v, const BoostGraph&) {
    ++*settled;
    if (v == target) throw TargetReached();
  }
};

void RunBoostDijkstra(benchmark::State& state, Family family, int segments) {
  Fixture& f = GetFixture(family, segments);
  std::vector<int32_t> distance(boost::num_vertices(*f.boost_graph));
  std::vector<size_t> predecessor(boost::num_vertices(*f.boost_graph));
  int64_t settled = 0, queries = 0;
  size_t q = 0;
  for (auto _ : state) {
    const auto& [from, to] = f.queries[q++ % f.queries.size()];
    StopAtTarget visitor;
    visitor.target = f.vertex[to];
    visitor.settled = &settled;
    try {
      boost::dijkstra_shortest_paths(
          *f.boost_graph, f.vertex[from],
          boost::distance_map(distance.data()).predecessor_map(predecessor.data()).visitor(visitor));
    } catch (const TargetReached&) {
    }
    ++queries;
  }
  state.counters["settled"] = static_cast<double>(settled) / static_cast<double>(queries);
  ReportMemory(state);
}

// networkx runs once per fixture and mode; each iteration reports one query's time.
void RunNetworkx(benchmark::State& state, int segments, bool single) {
  Fixture& f = GetFixture(Family::kGrid, segments);
  const std::string mode = single ? "single" : "bidirectional";
  std::vector<std::pair<double, int>>& runs = f.peer_runs[mode];
  if (runs.empty()) {
    const std::string command = std::string(ZUD_PYTHON3) + " " + ZUD_ROUTE_PEERS + " " +
                                f.edges_path + " " + f.queries_path + " " + mode;
    FILE* pipe = popen(command.c_str(), "r");
    char line[256];
    while (pipe != nullptr && fgets(line, sizeof(line), pipe) != nullptr) {
      double seconds = 0;
      int settled = 0;
      if (std::sscanf(line, "%lf %d", &seconds, &settled) == 2) runs.push_back({seconds, settled});
    }
    if (pipe != nullptr) pclose(pipe);
  }
  if (runs.empty()) {
    state.SkipWithError("the networkx run printed nothing");
    return;
  }
  int64_t settled = 0, queries = 0;
  size_t q = 0;
  for (auto _ : state) {
    const auto& [seconds, count] = runs[q++ % runs.size()];
    state.SetIterationTime(seconds);
    settled += count;
    ++queries;
  }
  state.counters["settled"] = static_cast<double>(settled) / static_cast<double>(queries);
}

// Family by family and size by size, so that each fixture is built once.
const bool kRegistered = [] {
  std::vector<int> sizes = {10000, 100000, 1000000};
  if (std::getenv("ZUD_ROUTE_BENCH_4M") != nullptr) sizes.push_back(4000000);
  for (Family family : {Family::kGrid, Family::kGeometric}) {
    const std::string kind = family == Family::kGrid ? "" : "/geometric";
    for (int segments : sizes) {
      const std::string size = kind + "/segments:" + std::to_string(segments);
      for (int hierarchy = 0; hierarchy < (PlainOnly() ? 1 : 2); ++hierarchy) {
        for (int warm = 0; warm < 2; ++warm) {
          const std::string name =
              std::string(hierarchy ? "OurSearchHierarchy" : "OurSearchPlain") + size +
              (warm ? "/warm" : "/cold");
          benchmark::RegisterBenchmark(name.c_str(), RunOurSearch, family, segments,
                                       hierarchy != 0, warm != 0)
              ->Iterations(kQueries)
              ->Unit(benchmark::kMicrosecond);
        }
      }
      benchmark::RegisterBenchmark(("BoostDijkstra" + size).c_str(), RunBoostDijkstra, family,
                                   segments)
          ->Iterations(kQueries)
          ->Unit(benchmark::kMicrosecond);
      if (family != Family::kGrid || segments > 100000 || PlainOnly()) continue;
      for (int single = 0; single < 2; ++single) {
        benchmark::RegisterBenchmark(
            ("Networkx" + size + (single ? "/single" : "/bidirectional")).c_str(), RunNetworkx,
            segments, single != 0)
            ->Iterations(kQueries)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
  return true;
}();

}  // namespace
}  // namespace zud
