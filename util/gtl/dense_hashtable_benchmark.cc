// Insertion and lookup of 8-byte keys with 4-byte values: the dense table against
// std::unordered_map with the same hash, at the route search's factors and initial size.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "benchmark/benchmark.h"
#include "util/gtl/packed_pair_table.h"

namespace zud {
namespace gtl {
namespace {

using Key = PackedPairKey;
using Dense = PackedPairTable;
using Std = std::unordered_map<Key, uint32_t, PackedPairHash>;

// The fixed starting x makes each call with the same n return the same keys, so the dense and std
// runs work on equal input.
std::vector<Key> Keys(int64_t n) {
  std::vector<Key> keys;
  uint32_t x = 12345;
  for (int64_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // The index in the second half keeps keys distinct even if x repeats, and at these sizes keeps
    // them off the empty key.
    keys.push_back({x, static_cast<uint32_t>(i)});
  }
  return keys;
}

// The returned table has no empty key yet; callers set one before the first insertion. Nothing
// here erases, so no deleted key is set.
Dense MakeDense() { return NewPackedPairTable(); }

void BM_DenseInsert(benchmark::State& state) {
  const std::vector<Key> keys = Keys(state.range(0));
  for (auto _ : state) {
    // Construction and growth are timed. 1,000 keys fit at once; 100,000 pass the limits 13,107,
    // 26,214 and 52,428, so the table doubles three times, to 131,072 buckets.
    Dense t = MakeDense();
    t.set_empty_key({UINT32_MAX, UINT32_MAX});
    for (const Key& k : keys) t[k] = k.second;
    benchmark::DoNotOptimize(t.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DenseInsert)->Arg(1000)->Arg(100000);

void BM_StdInsert(benchmark::State& state) {
  const std::vector<Key> keys = Keys(state.range(0));
  for (auto _ : state) {
    Std t;
    // Matches the 8,192 elements the dense table is sized for; 100,000 keys still rehash inside
    // the timing.
    t.reserve(8192);
    for (const Key& k : keys) t[k] = k.second;
    benchmark::DoNotOptimize(t.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdInsert)->Arg(1000)->Arg(100000);

void BM_DenseFind(benchmark::State& state) {
  const std::vector<Key> keys = Keys(state.range(0));
  Dense t = MakeDense();
  t.set_empty_key({UINT32_MAX, UINT32_MAX});
  for (const Key& k : keys) t[k] = k.second;
  size_t i = 0;
  for (auto _ : state) {
    // Dereferenced without an end check: every key was inserted above, so only hits are measured.
    benchmark::DoNotOptimize(t.find(keys[i])->value);
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DenseFind)->Arg(1000)->Arg(100000);

void BM_StdFind(benchmark::State& state) {
  const std::vector<Key> keys = Keys(state.range(0));
  Std t;
  // Filled before the timed loop, so rehashing here does not count.
  for (const Key& k : keys) t[k] = k.second;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.find(keys[i])->second);
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdFind)->Arg(1000)->Arg(100000);

}  // namespace
}  // namespace gtl
}  // namespace zud
