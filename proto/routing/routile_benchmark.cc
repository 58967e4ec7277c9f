// Parse throughput of a routile with 300 segments (600 arcs) and 200 notes, on the heap and
// re-using one message.
#include <string>

#include "benchmark/benchmark.h"
#include "proto/routing/routile_fixture.h"

namespace zud {
namespace {

void BM_ParseRoutile(benchmark::State& state) {
  const std::string bytes = MakeRoutilesForCell(300, 200).SerializeAsString();
  for (auto _ : state) {
    corvid::RoutilesForCell cell;
    bool ok = cell.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ParseRoutile);

void BM_ParseRoutileReused(benchmark::State& state) {
  const std::string bytes = MakeRoutilesForCell(300, 200).SerializeAsString();
  corvid::RoutilesForCell cell;
  for (auto _ : state) {
    bool ok = cell.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ParseRoutileReused);

}  // namespace
}  // namespace zud
