/*
 * Times decoding a large depth map and, separately, intersecting rays with one decoded beforehand;
 * LargeMap builds the bytes for both, outside the timed loops.
 */
#include <random>
#include <string>

#include "benchmark/benchmark.h"
#include "imagery/viewer/render/depth_model.h"
#include "imagery/viewer/testing/photo_writers.h"

namespace geo_imagery_viewer_lib_render {
namespace {

// A 512 x 256 grid naming 255 random planes.
std::string LargeMap() {
  // The fixed seed repeats the same map from run to run, so timings stay comparable.
  std::mt19937 rng(11);
  testing::DepthMapSpec spec;
  spec.width = 512;
  spec.height = 256;
  // The remainder may be 0, so sky cells, which return early, are mixed in.
  for (int i = 0; i < 512 * 256; ++i) spec.indices.push_back(static_cast<uint8_t>(rng() % 256));
  std::uniform_real_distribution<float> unit(-1, 1);
  for (int k = 0; k < 255; ++k) spec.planes.push_back({unit(rng), unit(rng), unit(rng), 5 * unit(rng)});
  return testing::WriteDepthMap(spec);
}

void BM_DepthMapDecode(benchmark::State& state) {
  const std::string bytes = LargeMap();
  for (auto _ : state) {
    DepthMap map(bytes);
    benchmark::DoNotOptimize(map.planeIndices().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DepthMapDecode);

void BM_DepthMapIntersect(benchmark::State& state) {
  const DepthMap map(LargeMap());
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> unit(0, 1);
  // Rays are drawn before timing starts to keep the generator out of the measurement. Their number
  // is a power of two, so i & 1023 cycles through them: 1024 reads entry 0 again.
  double uv[1024][2];
  for (auto& p : uv) {
    p[0] = unit(rng);
    p[1] = unit(rng);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.Intersect(uv[i++ & 1023]));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DepthMapIntersect);

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
