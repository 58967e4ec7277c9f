// Parse and serialize throughput of a directions answer of realistic size: one trip of three
// paths, 100 steps and a polyline of 2,000 points.
#include <string>

#include "benchmark/benchmark.h"
#include "proto/client/directions_fixture.h"

namespace zud {
namespace {

void BM_ParseDirectionsAnswer(benchmark::State& state) {
  const std::string bytes = MakeDirectionsAnswer(3, 100, 2000).SerializeAsString();
  directions::VelkinDirectionsResponseProto answer;
  for (auto _ : state) {
    bool ok = answer.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ParseDirectionsAnswer);

void BM_SerializeDirectionsAnswer(benchmark::State& state) {
  const directions::VelkinDirectionsResponseProto answer = MakeDirectionsAnswer(3, 100, 2000);
  std::string bytes;
  for (auto _ : state) {
    bytes.clear();
    answer.SerializeToString(&bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_SerializeDirectionsAnswer);

}  // namespace
}  // namespace zud
