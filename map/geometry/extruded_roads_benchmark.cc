// Bytes appended per second by the road writer for 10,000 synthetic roads of 8 points (bends
// of both kinds, caps on half of them), packed and float layouts, beside a plain memcpy of the
// same number of bytes into a buffer of the same size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "map/geometry/extruded_roads.h"
#include "map/geometry/vertex_data_builder.h"

namespace zud {
namespace {

constexpr int kRoads = 10000;
constexpr int kPointsPerRoad = 8;

struct SyntheticRoads {
  std::vector<int32_t> points;
  std::vector<int32_t> breaks;
};

// Built on the first call and kept, so both benchmarks write the same roads. The fixed seed makes
// them the same from run to run too.
const SyntheticRoads& Roads() {
  static const SyntheticRoads roads = [] {
    SyntheticRoads r;
    std::mt19937 random(1);
    for (int road = 0; road < kRoads; ++road) {
      // Breaks count points, not coordinates: road 1 starts at point 8, which is value 16 of
      // `points`. Road 0 has no break, so 9,999 breaks make 10,000 roads.
      if (road > 0) r.breaks.push_back(road * kPointsPerRoad);
      int32_t x = static_cast<int32_t>(random() % 100000), y = static_cast<int32_t>(random() % 100000);
      for (int p = 0; p < kPointsPerRoad; ++p) {
        r.points.push_back(x);
        r.points.push_back(y);
        // x moves on by 20 to 419 and y by -200 to 200, so no segment has zero length.
        x += static_cast<int32_t>(random() % 400) + 20;
        y += static_cast<int32_t>(random() % 401) - 200;
      }
    }
    return r;
  }();
  return roads;
}

size_t BuildOnce(VertexDataBuilder& builder, bool packed, int32_t caps) {
  builder.Clear();
  RoadVertexParams params;
  params.packed = packed;
  params.builder = &builder;
  RoadStyle style;
  style.offset = 2.0f;
  style.start_cap = caps;
  style.end_cap = caps;
  StatusOr<int32_t> roads = AddExtrudedRoads(Roads().points, Roads().breaks, style, params);
  benchmark::DoNotOptimize(roads.ok());
  return builder.bytes().size();
}

void BM_ExtrudedRoads(benchmark::State& state) {
  const bool packed = state.range(0) != 0;
  const int32_t caps = static_cast<int32_t>(state.range(1));
  VertexDataBuilder builder;
  // The flags must give a vertex as long as the road record of the chosen layout, because
  // vertex_count() counts in vertices of the size set here.
  builder.Setup(packed ? 0x42 | 0x80 | 0x100 : 0x2 | 0x80 | 0x100 | 0x200, 0);
  size_t bytes = BuildOnce(builder, packed, caps);  // grows the buffer once, outside the loop
  for (auto _ : state) bytes = BuildOnce(builder, packed, caps);
  // Each pass writes the same roads, so the size from the last one stands for them all. The vertex
  // counter below is likewise for one build, not a sum over the passes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["vertices"] = static_cast<double>(builder.vertex_count());
}
BENCHMARK(BM_ExtrudedRoads)->ArgsProduct({{1, 0}, {0, 2}})->ArgNames({"packed", "caps"});

void BM_MemcpyOfTheSameBytes(benchmark::State& state) {
  VertexDataBuilder builder;
  const bool packed = state.range(0) != 0;
  builder.Setup(packed ? 0x42 | 0x80 | 0x100 : 0x2 | 0x80 | 0x100 | 0x200, 0);
  // Built without caps, so the figure to compare with is the road benchmark's at caps 0.
  const size_t bytes = BuildOnce(builder, packed, 0);
  std::vector<uint8_t> source(builder.bytes().begin(), builder.bytes().end());
  std::vector<uint8_t> destination(bytes);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), bytes);
    // Makes the compiler treat the copied bytes as read, so it can't drop the memcpy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyOfTheSameBytes)->Arg(1)->Arg(0)->ArgName("packed");

}  // namespace
}  // namespace zud

BENCHMARK_MAIN();
