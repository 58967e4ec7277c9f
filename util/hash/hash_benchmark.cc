// Hash64 throughput on short keys (the tables keyed by names) and on 4 KiB blocks.
#include <string>

#include "benchmark/benchmark.h"
#include "util/hash/hash.h"

namespace zud {
namespace {

void BM_Hash64(benchmark::State& state) {
  std::string key(static_cast<size_t>(state.range(0)), 'k');
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(i * 37);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Hash64(key.data(), key.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * key.size()));
}
BENCHMARK(BM_Hash64)->Arg(16)->Arg(4096);

void BM_Hash32String(benchmark::State& state) {
  std::string key(static_cast<size_t>(state.range(0)), 'k');
  for (auto _ : state) {
    benchmark::DoNotOptimize(Hash32String(key.data(), key.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * key.size()));
}
BENCHMARK(BM_Hash32String)->Arg(16)->Arg(4096);

}  // namespace
}  // namespace zud
