// Generation time of grid networks of about 10^3 to 10^6 directed segments: the grid, its
// tiling into routiles at level 12.
#include <benchmark/benchmark.h>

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

}  // namespace
}  // namespace roadnet
}  // namespace zud
