// Generation time of grid networks of about 10^3 to 10^6 directed segments: the grid, its
// tiling into routiles at level 12; and the choice of block shortcuts over a contracted grid or
// random network, with the share of shortcuts that take the block form.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "offline/routing/testing/block_shortcuts.h"
#include "offline/routing/testing/road_hierarchy.h"
#include "offline/routing/testing/road_network.h"

namespace zud {
namespace roadnet {
namespace {

void BM_GenerateGrid(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  size_t segments = 0;
  for (auto _ : state) {
    const RoadNetwork network = MakeGrid(n, 500, 1);
    const std::vector<TiledCell> cells = TileNetwork(network, 12, 1);
    segments = 0;
    for (const TiledCell& cell : cells) segments += cell.segment_ids.size();
    benchmark::DoNotOptimize(cells.data());
  }
  state.counters["segments"] = static_cast<double>(segments);
  state.SetItemsProcessed(state.iterations() * segments);
}
// About 2 * 2n^2 directed segments less the one-way roads.
BENCHMARK(BM_GenerateGrid)->Arg(16)->Arg(50)->Arg(160)->Arg(500)->Unit(benchmark::kMillisecond);

// Args: about that many directed segments, the tile level, 0 for a grid (as the route search
// comparison benchmark builds it) or 1 for a random geometric network of degree 4.
void BM_BlockShortcuts(benchmark::State& state) {
  const int segments = static_cast<int>(state.range(0));
  const int level = static_cast<int>(state.range(1));
  RoadNetwork network;
  if (state.range(2) == 0) {
    int n = 2;
    while (4 * n * n < segments) ++n;
    network = MakeGrid(n, 1000, 7, 4000000, 500000);
  } else {
    const int count = segments / 4;
    network = MakeRandomGeometric(count, 4, static_cast<int32_t>(1000 * std::sqrt(count)), 7,
                                  4000000, 500000);
  }
  HierarchyOptions options;
  options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  BuildHierarchy(&network, options);
  const int slots = HierarchyTileOptions(network).slot_count;
  int64_t blocks = 0;
  for (auto _ : state) blocks = BlockShortcuts(network, level, slots).count();
  size_t tiles = TileNetwork(network, level, 1).size();
  state.counters["segments"] = static_cast<double>(Segments(network).size());
  state.counters["tiles"] = static_cast<double>(tiles);
  state.counters["shortcuts"] = static_cast<double>(network.shortcuts.size());
  state.counters["block_shortcuts"] = static_cast<double>(blocks);
  state.counters["block_share"] =
      static_cast<double>(blocks) / static_cast<double>(std::max<size_t>(1, network.shortcuts.size()));
}
BENCHMARK(BM_BlockShortcuts)
    ->Args({10000, 11, 0})
    ->Args({100000, 11, 0})
    ->Args({10000, 12, 0})
    ->Args({100000, 12, 0})
    ->Args({10000, 11, 1})
    ->Args({10000, 12, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace roadnet
}  // namespace zud
