#include <memory>

#include "benchmark/benchmark.h"
#include "imagery/viewer/render/tile_geometry.h"

namespace geo_imagery_viewer_lib_render {
namespace {

// One level build of a full 13312 x 6656 panorama in 512-pixel tiles at resolution 64.
void BM_LevelBuild(benchmark::State& state) {
  GridInfo grid;
  grid.width = 13312;
  grid.height = 6656;
  grid.tileWidth = grid.tileHeight = 512;
  grid.maxZoom = 5;
  const int level = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TileGeometry geometry(std::make_unique<ConstantDepth>(), std::make_unique<PanoramaProjection>(),
                          grid, kPhotoMeshResolution);
    geometry.BuildLevel(level);
    benchmark::DoNotOptimize(geometry.GetLevel(level, nullptr));
  }
}
BENCHMARK(BM_LevelBuild)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
