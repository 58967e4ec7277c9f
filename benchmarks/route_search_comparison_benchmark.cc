// One run, side by side, of the route search and two peers on the same generated grids of
// about 10^3 to 10^6 directed segments: RouteSearch over stored tiles (cold: a fresh road graph
// per query, so tiles are read and decoded; warm: one road graph for all queries), Boost.Graph's
// dijkstra_shortest_paths stopped at the target, and networkx's bidirectional_dijkstra and
// single_source_dijkstra (timed in Python, reported as manual time). Every search runs on the
// segment graph: nodes are directed segments, an arc s -> t weighs the turn plus t's cost.
// Counter "settled" is the labels (our search) or vertices (peers) settled per query.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include "offline/routing/search/route_search.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/testing/road_network.h"

namespace zud {
namespace {

constexpr int kLevel = 11;
constexpr int kVersion = 3;
constexpr int kQueries = 40;

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS,
                                         boost::no_property,
                                         boost::property<boost::edge_weight_t, int32_t>>;

struct Fixture {
  TestStore store;
  roadnet::RoadNetwork network;
  std::map<int, RoadSegmentId> ids;
  std::vector<std::pair<int, int>> queries;  // network segment ids
  std::unique_ptr<BoostGraph> boost_graph;
  std::string edges_path;
  std::string queries_path;
  std::map<std::string, std::vector<std::pair<double, int>>> peer_runs;  // by mode
};

// A grid of about `segments` directed segments (4 per intersection), tiled and stored once.
Fixture& GetFixture(int segments) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  std::unique_ptr<Fixture>& f = fixtures[segments];
  if (f != nullptr) return *f;
  f = std::make_unique<Fixture>();
  int n = 2;
  while (4 * n * n < segments) ++n;
  f->network = roadnet::MakeGrid(n, 1000, 7, 4000000, 500000);
  const std::vector<roadnet::TiledCell> cells = roadnet::TileNetwork(f->network, kLevel, kVersion);
  for (const auto& cell : cells) {
    f->store.AddTile(cell.cell, kVersion, 1);
    const TileKey key = PackTileKey(cell.key.cell_id().x(), cell.key.cell_id().y(), 0);
    for (uint32_t i = 0; i < cell.segment_ids.size(); ++i) {
      f->ids[cell.segment_ids[i]] = MakeRoadSegmentId(key, i);
    }
  }
  f->store.AddDataset(kVersion, kLevel, 1);
  const std::vector<roadnet::Segment> all = roadnet::Segments(f->network);
  std::map<int, int32_t> cost;
  std::map<int, int> vertex;
  for (const roadnet::Segment& s : all) {
    cost[s.id] = s.cost;
    const int v = static_cast<int>(vertex.size());
    vertex[s.id] = v;
  }
  f->boost_graph = std::make_unique<BoostGraph>(vertex.size());
  for (const roadnet::Arc& arc : roadnet::Arcs(f->network)) {
    boost::add_edge(vertex[arc.from_segment], vertex[arc.to_segment],
                    arc.cost + cost[arc.to_segment], *f->boost_graph);
  }
  std::mt19937 random(11);
  for (int q = 0; q < kQueries; ++q) {
    f->queries.push_back({all[random() % all.size()].id, all[random() % all.size()].id});
  }
  f->edges_path = f->store.dir() + "/edges.txt";
  f->queries_path = f->store.dir() + "/queries.txt";
  std::ofstream(f->edges_path) << roadnet::EdgeList(f->network);
  std::ofstream queries(f->queries_path);
  for (const auto& [from, to] : f->queries) queries << "s" << from << " s" << to << "\n";
  return *f;
}

int32_t LayerOf(RoadGraph* graph) {
  int32_t layer = 0;
  FixtureCheck(graph->AddDataset(kVersion, &layer));
  return layer;
}

void RunOurSearch(benchmark::State& state) {
  Fixture& f = GetFixture(static_cast<int>(state.range(0)));
  const bool warm = state.range(1) != 0;
  std::unique_ptr<RoadGraph> graph;
  RouteSearch search;
  int64_t settled = 0, queries = 0;
  size_t q = 0;
  for (auto _ : state) {
    if (graph == nullptr || !warm) {
      state.PauseTiming();
      graph = std::make_unique<RoadGraph>(f.store.dir(), f.store.index());
      LayerOf(graph.get());
      search.SetGraph(graph.get());
      state.ResumeTiming();
    }
    const auto& [from, to] = f.queries[q++ % f.queries.size()];
    search.Reset();
    search.AddSource(0, {f.ids.at(from)}, 0, 0, 1.0);
    search.AddSource(1, {f.ids.at(to)}, 0, 1, 0.0);
    SearchLegResult result;
    benchmark::DoNotOptimize(search.Run(&result));
    settled += search.GetStats()->settled;
    ++queries;
  }
  state.counters["settled"] = static_cast<double>(settled) / static_cast<double>(queries);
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

void RunBoostDijkstra(benchmark::State& state) {
  Fixture& f = GetFixture(static_cast<int>(state.range(0)));
  std::map<int, size_t> vertex;
  for (const roadnet::Segment& s : roadnet::Segments(f.network)) {
    const size_t v = vertex.size();
    vertex[s.id] = v;
  }
  std::vector<int32_t> distance(boost::num_vertices(*f.boost_graph));
  std::vector<size_t> predecessor(boost::num_vertices(*f.boost_graph));
  int64_t settled = 0, queries = 0;
  size_t q = 0;
  for (auto _ : state) {
    const auto& [from, to] = f.queries[q++ % f.queries.size()];
    StopAtTarget visitor;
    visitor.target = vertex[to];
    visitor.settled = &settled;
    try {
      boost::dijkstra_shortest_paths(
          *f.boost_graph, vertex[from],
          boost::distance_map(distance.data()).predecessor_map(predecessor.data()).visitor(visitor));
    } catch (const TargetReached&) {
    }
    ++queries;
  }
  state.counters["settled"] = static_cast<double>(settled) / static_cast<double>(queries);
}

// networkx runs once per fixture and mode; each iteration reports one query's time.
void RunNetworkx(benchmark::State& state) {
  Fixture& f = GetFixture(static_cast<int>(state.range(0)));
  const std::string mode = state.range(1) != 0 ? "single" : "bidirectional";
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

void Sizes(benchmark::internal::Benchmark* b, bool with_flag) {
  for (int segments : {1000, 10000, 100000, 1000000}) {
    if (with_flag) {
      b->Args({segments, 0})->Args({segments, 1});
    } else {
      b->Arg(segments);
    }
  }
  b->Iterations(kQueries)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(RunOurSearch)->ArgNames({"segments", "warm"})->Apply([](auto* b) { Sizes(b, true); });
BENCHMARK(RunBoostDijkstra)->ArgNames({"segments"})->Apply([](auto* b) { Sizes(b, false); });
BENCHMARK(RunNetworkx)
    ->ArgNames({"segments", "single"})
    ->UseManualTime()
    ->Apply([](auto* b) { Sizes(b, true); });

}  // namespace
}  // namespace zud
