// The plain route search (no shortcut hierarchy) on generated grids of about 10^4 and 10^5
// directed segments (10^6 too when ZUD_ROUTE_SEARCH_BENCH_1M is set), cold (a fresh road graph
// per query: tiles read and decoded inside the search) and warm (one road graph, every block
// kept and the queries run once before timing), beside Boost.Graph's dijkstra_shortest_paths
// stopped at the target on the same segment graph. The grid, the tiling and the queries are
// those of benchmarks/route_search_comparison_benchmark.cc, without its hierarchy and other
// peers, so that a run stays short enough for callgrind:
//
//   valgrind --tool=callgrind --toggle-collect='zud::RouteSearch::Run*'
//       route_search_benchmark --benchmark_filter=segments:100000/warm
//
// Counter "settled": labels (our search) or vertices (Boost) taken from the queue per query.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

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
  int segments = 0;
  TestStore store;
  std::vector<RoadSegmentId> ids;  // by network segment id
  std::vector<TileKey> tiles;
  std::vector<std::pair<int, int>> queries;  // network segment ids
  // The segment graph for Boost: a vertex per segment, an arc s -> t weighing the turn plus
  // t's cost.
  std::unique_ptr<BoostGraph> boost_graph;
  std::vector<size_t> vertex;  // by network segment id
};

// One fixture at a time: asking for another size frees the last one.
Fixture& GetFixture(int segments) {
  static std::unique_ptr<Fixture> f;
  if (f != nullptr && f->segments == segments) return *f;
  f.reset();
  f = std::make_unique<Fixture>();
  f->segments = segments;
  int n = 2;
  while (4 * n * n < segments) ++n;
  const roadnet::RoadNetwork network = roadnet::MakeGrid(n, 1000, 7, 4000000, 500000);
  roadnet::TileOptions options;
  options.block_threshold = 1000;  // a plain dataset: every block low
  f->ids.assign(2 * network.roads.size(), 0);
  for (const auto& cell : roadnet::TileNetwork(network, kLevel, kVersion, options)) {
    f->store.AddTile(cell.cell, kVersion, 1, options.slot_count);
    const TileKey key = PackTileKey(cell.key.cell_id().x(), cell.key.cell_id().y(), 0);
    f->tiles.push_back(key);
    for (uint32_t i = 0; i < cell.segment_ids.size(); ++i) {
      f->ids[cell.segment_ids[i]] = MakeRoadSegmentId(key, i);
    }
  }
  f->store.AddDataset(roadnet::DatasetMetadata(kLevel, kVersion, options));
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
  std::mt19937 random(11);
  for (int q = 0; q < kQueries; ++q) {
    f->queries.push_back({all[random() % all.size()].id, all[random() % all.size()].id});
  }
  return *f;
}

std::unique_ptr<RoadGraph> NewGraph(Fixture& f) {
  auto graph = std::make_unique<RoadGraph>(f.store.dir(), f.store.index());
  int32_t layer = 0;
  FixtureCheck(graph->AddDataset(kVersion, &layer));
  return graph;
}

bool Query(Fixture& f, RouteSearch* search, size_t q) {
  const auto& [from, to] = f.queries[q % f.queries.size()];
  search->Reset();
  search->AddSource(0, {f.ids[from]}, 0, 0, 1.0);
  search->AddSource(1, {f.ids[to]}, 0, 1, 0.0);
  SearchLegResult result;
  return search->Run(&result);
}

void RunPlain(benchmark::State& state, int segments, bool warm) {
  Fixture& f = GetFixture(segments);
  std::unique_ptr<RoadGraph> graph;
  RouteSearch search;
  if (warm) {
    graph = NewGraph(f);
    search.SetGraph(graph.get());
    // Every tile's blocks read once outside a search, so the search keeps them all.
    for (TileKey key : f.tiles) {
      RoadGraphTile* tile = graph->GetTile(key);
      if (tile == nullptr) continue;
      LazyBlockArray& blocks = tile->array(kArraySegments);
      if (blocks.block_count() == 0) continue;
      const int32_t last = static_cast<int32_t>(blocks.block_count() - 1);
      if (!graph->PreloadRegionSlices(tile, -1, last, 1, blocks.region())) std::abort();
    }
    for (size_t q = 0; q < f.queries.size(); ++q) Query(f, &search, q);
  }
  int64_t settled = 0, queries = 0;
  size_t q = 0;
  for (auto _ : state) {
    if (!warm) {
      state.PauseTiming();
      search.SetGraph(nullptr);
      graph = NewGraph(f);
      search.SetGraph(graph.get());
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(Query(f, &search, q++));
    settled += search.GetStats()->settled;
    ++queries;
  }
  state.counters["settled"] = static_cast<double>(settled) / static_cast<double>(queries);
}

// Stops Boost's Dijkstra when the target is settled.
struct TargetReached {};
struct StopAtTarget : boost::default_dijkstra_visitor {
  size_t target;
  int64_t* settled;
  void examine_vertex(size_t v, const BoostGraph&) {
    ++*settled;
    if (v == target) throw TargetReached();
  }
};

void RunBoost(benchmark::State& state, int segments) {
  Fixture& f = GetFixture(segments);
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
      boost::dijkstra_shortest_paths(*f.boost_graph, f.vertex[from],
                                     boost::distance_map(distance.data())
                                         .predecessor_map(predecessor.data())
                                         .visitor(visitor));
    } catch (const TargetReached&) {
    }
    ++queries;
  }
  state.counters["settled"] = static_cast<double>(settled) / static_cast<double>(queries);
}

const bool kRegistered = [] {
  std::vector<int> sizes = {10000, 100000};
  if (std::getenv("ZUD_ROUTE_SEARCH_BENCH_1M") != nullptr) sizes.push_back(1000000);
  for (int segments : sizes) {
    for (int warm = 0; warm < 2; ++warm) {
      const std::string name =
          "Plain/segments:" + std::to_string(segments) + (warm ? "/warm" : "/cold");
      benchmark::RegisterBenchmark(name.c_str(), RunPlain, segments, warm != 0)
          ->Iterations(kQueries)
          ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(("Boost/segments:" + std::to_string(segments)).c_str(),
                                 RunBoost, segments)
        ->Iterations(kQueries)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace zud
