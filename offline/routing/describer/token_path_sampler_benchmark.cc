// The token path of one 250 km route part: 500 segments of 500 m, each a polyline of 6 points,
// with a two-segment maneuver note on every tenth segment.
#include <benchmark/benchmark.h>

#include <vector>

#include "offline/routing/describer/testing/fake_path.h"
#include "offline/routing/describer/token_path_sampler.h"

namespace zud {
namespace {

void BM_SampleLongPart(benchmark::State& state) {
  std::vector<FakeSegment> segments;
  Degrees at{46.0, 7.0};
  for (uint32_t k = 0; k < 500; ++k) {
    const std::vector<Degrees> line = StraightLine(at, (k % 7) * 10.0, 500.0, 6);
    std::vector<FakeNote> notes;
    if (k % 10 == 3) notes.push_back({{static_cast<int32_t>(k), static_cast<int32_t>(k + 1)}});
    segments.emplace_back(k, line, -1.0, notes);
    at = line.back();
  }
  FakePath path(std::move(segments), 0.2, 0.8);
  for (auto _ : state) {
    corvid::TripRequeryToken_Version3_Path token_path;
    TokenPathSampler sampler(&path);
    sampler.Sample(&token_path);
    benchmark::DoNotOptimize(token_path.waypoint_size());
  }
}
BENCHMARK(BM_SampleLongPart)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zud
