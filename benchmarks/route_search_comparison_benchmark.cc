// One run, side by side, of the route search and its peers on the same generated networks of
// about 10^4 to 10^6 directed segments (4 * 10^6 too when ZUD_ROUTE_BENCH_4M is set), in two
// families: grids, and random geometric networks ("/geometric/" in the names: each
// intersection joined to its 4 nearest) with as many intersections per area as the grids,
// 1000 units of 1e-5 degree apart on average. RouteSearch over stored tiles, on the plain
// network and on the network with its shortcut hierarchy (road_hierarchy.h). A query is timed
// as a directions request spends it in routing: a new RouteSearch, its run, and the path it
// found unfolded to plain segments by the path expander. Cold: a fresh road graph per query
// (made before the clock starts), so tiles are read and decoded; warm: one road graph for all
// queries, every tile's blocks kept between searches and the queries run once before timing.
// Every query's total must equal Boost.Graph's distance and its unfolded path must run from
// the source to the destination; the first difference is printed and the program exits with
// status 1 when the benchmarks are done. Boost.Graph's dijkstra_shortest_paths on the plain
// network, stopped at the target;
// networkx's bidirectional_dijkstra and single_source_dijkstra on the grids up to 10^5
// segments (timed in Python, reported as manual time). Queries join random segments of the
// network's largest strongly connected part. Every search runs on the segment graph: nodes
// are directed segments, an arc s -> t weighs the turn plus t's cost. Counters: "settled"
// labels (our search) or vertices (peers) per query, "search_kb" and "unfold_kb" the plain
// (deciphered and inflated) slice bytes that the search and the unfolding read per query (0
// when warm), "peak_rss_mb" the process's peak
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
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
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

#include "offline/routing/search/path_expander.h"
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

// The CPUs the process may run on (so that `taskset` bounds the threads of a shared machine).
int Threads() {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof(cpus), &cpus) == 0) return std::max(1, CPU_COUNT(&cpus));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// One network stored as tiles: its store and the ids of its segments.
struct StoredNetwork {
  TestStore store;
  std::vector<RoadSegmentId> ids;  // by network segment id
  std::vector<std::pair<RoadSegmentId, int>> network_ids;  // (id, network segment id), sorted
  std::vector<TileKey> tiles;
  double store_mb = 0;

  // The network segment id of `id`, or -1.
  int NetworkId(RoadSegmentId id) const {
    const auto at = std::lower_bound(network_ids.begin(), network_ids.end(),
                                     std::make_pair(id, std::numeric_limits<int>::min()));
    return at != network_ids.end() && at->first == id ? at->second : -1;
  }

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
    for (const roadnet::Segment& s : roadnet::Segments(network)) {
      network_ids.push_back({ids[s.id], s.id});
    }
    std::sort(network_ids.begin(), network_ids.end());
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
  // Each query's total as our search gives it (from the end of the source segment to the start
  // of the destination), by Boost.Graph.
  std::vector<int64_t> expected_totals;
  std::vector<int32_t> destination_costs;
  std::unique_ptr<BoostGraph> boost_graph;
  std::vector<size_t> vertex;  // by network segment id
  // Boost's distance and predecessor maps, by vertex.
  std::vector<int32_t> boost_distance;
  std::vector<size_t> boost_predecessor;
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

// Boost.Graph's distance from the end of segment `from` to the end of `to` (the arcs' costs
// and the costs of the segments after `from`); adds the vertices it settles to *settled.
int64_t BoostDistance(Fixture& f, int from, int to, int64_t* settled) {
  int64_t unused = 0;
  StopAtTarget visitor;
  visitor.target = f.vertex[to];
  visitor.settled = settled != nullptr ? settled : &unused;
  try {
    boost::dijkstra_shortest_paths(
        *f.boost_graph, f.vertex[from],
        boost::distance_map(f.boost_distance.data())
            .predecessor_map(f.boost_predecessor.data())
            .visitor(visitor));
  } catch (const TargetReached&) {
  }
  return f.boost_distance[f.vertex[to]];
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
  f->boost_distance.assign(vertices, 0);
  f->boost_predecessor.assign(vertices, 0);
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
    int to = draw();
    while (to == from) to = draw();
    f->queries.push_back({from, to});
    f->expected_totals.push_back(BoostDistance(*f, from, to, nullptr) - cost[to]);
    f->destination_costs.push_back(cost[to]);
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

// One query as a directions request routes it (the route engine makes a search per leg, and
// the describer unfolds the path it found): a new search over `graph`, its run, and its path
// unfolded to plain segments into *unfolded (empty when nothing is found or the unfolding
// fails).
struct Routed {
  bool found = false;
  int32_t total = 0;
  int32_t settled = 0;
  // Plain slice bytes read by the search and by the unfolding.
  int64_t search_bytes = 0;
  int64_t unfold_bytes = 0;
};
Routed Route(RoadGraph* graph, RoadSegmentId from, RoadSegmentId to,
             std::vector<RoadSegmentId>* unfolded) {
  std::unique_ptr<RoadGraphSearch> search = std::make_unique<RouteSearch>();
  search->SetGraph(graph);
  search->Reset();
  search->AddSource(0, {from}, 0, 0, 1.0);
  search->AddSource(1, {to}, 0, 1, 0.0);
  SearchLegResult result;
  Routed routed;
  const auto plain_bytes = [graph] { return graph->statistics()[RoadGraph::kPlainBytesCached]; };
  const int64_t before = plain_bytes();
  routed.found = search->Run(&result);
  routed.total = result.total;
  routed.settled = search->GetStats()->settled;
  const int64_t searched = plain_bytes();
  unfolded->clear();
  if (routed.found && !PathExpander::ExpandAll(graph, std::move(result.path), unfolded)) {
    unfolded->clear();
  }
  routed.search_bytes = searched - before;
  routed.unfold_bytes = plain_bytes() - searched;
  return routed;
}

// Queries whose answer differed from Boost.Graph's, over all benchmarks.
int g_wrong_answers = 0;

// Whether query q's answer is Boost.Graph's: its total, and an unfolded path of plain arcs from
// the source to the destination whose cost is Boost's distance. Prints the first difference.
bool CheckAnswer(const Fixture& f, const StoredNetwork& stored, size_t q, const Routed& routed,
                 const std::vector<RoadSegmentId>& unfolded) {
  const auto& [from, to] = f.queries[q];
  const int64_t expected = f.expected_totals[q];
  const auto fail = [&](const char* what, int64_t got, int64_t want) {
    std::fprintf(stderr, "query %zu (s%d -> s%d): %s %lld, Boost.Graph %lld\n", q, from, to,
                 what, static_cast<long long>(got), static_cast<long long>(want));
    return false;
  };
  if (!routed.found) return fail("no route; expected total", -1, expected);
  if (routed.total != expected) return fail("total", routed.total, expected);
  if (unfolded.empty()) return fail("unfolding failed; total", routed.total, expected);
  if (unfolded.front() != stored.ids[from] || unfolded.back() != stored.ids[to]) {
    return fail("unfolded path between other ends; total", routed.total, expected);
  }
  int64_t cost = 0;
  for (size_t i = 0; i + 1 < unfolded.size(); ++i) {
    const int a = stored.NetworkId(unfolded[i]), b = stored.NetworkId(unfolded[i + 1]);
    if (a < 0 || b < 0) {
      return fail("unfolded path leaves the network; total", routed.total, expected);
    }
    const auto [edge, joined] = boost::edge(f.vertex[a], f.vertex[b], *f.boost_graph);
    if (!joined) return fail("unfolded path without an arc at step", static_cast<int64_t>(i), 0);
    cost += boost::get(boost::edge_weight, *f.boost_graph, edge);
  }
  return cost == expected + f.destination_costs[q] ||
         fail("unfolded path cost", cost, expected + f.destination_costs[q]);
}

// A fresh road graph over the stored tiles, nothing read yet.
void OpenGraph(const StoredNetwork& stored, std::unique_ptr<RoadGraph>* graph) {
  *graph = std::make_unique<RoadGraph>(stored.store.dir(), stored.store.index());
  int32_t layer = 0;
  FixtureCheck((*graph)->AddDataset(kVersion, &layer));
}

void RunOurSearch(benchmark::State& state, Family family, int segments, bool hierarchy,
                  bool warm) {
  Fixture& f = GetFixture(family, segments);
  StoredNetwork& stored = hierarchy ? f.hierarchy : f.plain;
  std::unique_ptr<RoadGraph> graph;
  std::vector<RoadSegmentId> unfolded;
  if (warm) {
    OpenGraph(stored, &graph);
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
      Route(graph.get(), stored.ids[from], stored.ids[to], &unfolded);
    }
  }
  // Each query's answer, checked after the timing.
  std::vector<Routed> answers;
  std::vector<std::vector<RoadSegmentId>> paths;
  answers.reserve(state.max_iterations);
  paths.reserve(state.max_iterations);
  size_t q = 0;
  for (auto _ : state) {
    if (graph == nullptr || !warm) {
      state.PauseTiming();
      graph.reset();
      OpenGraph(stored, &graph);
      state.ResumeTiming();
    }
    const auto& [from, to] = f.queries[q++ % f.queries.size()];
    answers.push_back(Route(graph.get(), stored.ids[from], stored.ids[to], &unfolded));
    paths.push_back(std::move(unfolded));
  }
  int64_t settled = 0, search_bytes = 0, unfold_bytes = 0;
  for (size_t i = 0; i < answers.size(); ++i) {
    settled += answers[i].settled;
    search_bytes += answers[i].search_bytes;
    unfold_bytes += answers[i].unfold_bytes;
    if (!CheckAnswer(f, stored, i % f.queries.size(), answers[i], paths[i])) {
      ++g_wrong_answers;
      state.SkipWithError("an answer differs from Boost.Graph's");
      return;
    }
  }
  const double queries = static_cast<double>(std::max<size_t>(1, answers.size()));
  state.counters["settled"] = static_cast<double>(settled) / queries;
  state.counters["search_kb"] = static_cast<double>(search_bytes) / 1024 / queries;
  state.counters["unfold_kb"] = static_cast<double>(unfold_bytes) / 1024 / queries;
  state.counters["store_mb"] = stored.store_mb;
  state.counters["tiles"] = static_cast<double>(stored.tiles.size());
  if (hierarchy) {
    state.counters["generate_s"] = f.generate_seconds;
    state.counters["contract_s"] = f.contract_seconds;
    state.counters["shortcuts"] = static_cast<double>(f.shortcuts);
  }
  ReportMemory(state);
}

void RunBoostDijkstra(benchmark::State& state, Family family, int segments) {
  Fixture& f = GetFixture(family, segments);
  int64_t settled = 0, queries = 0;
  size_t q = 0;
  for (auto _ : state) {
    const auto& [from, to] = f.queries[q++ % f.queries.size()];
    benchmark::DoNotOptimize(BoostDistance(f, from, to, &settled));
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

// The benchmarks, then status 1 when any answer differed from Boost.Graph's.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (zud::g_wrong_answers == 0) return 0;
  std::fprintf(stderr, "%d benchmarks gave answers that differ from Boost.Graph's\n",
               zud::g_wrong_answers);
  return 1;
}
