// Lookup and insertion costs of a cache holding 100,000 entries.
#include <cstdint>
#include <string>

#include "benchmark/benchmark.h"
#include "util/cache/deleting_lru_cache.h"
#include "util/cache/lru_key_hashes.h"

namespace zud {
namespace {

constexpr uint32_t kEntries = 100'000;

using BlockCache = DeletingLRUCache<LruWord3Key, std::string, LruWord3Hash>;

// Insert leaves its entry pinned, so each one is released at once to make it evictable. At one
// unit each, the entries exactly fill the capacity and nothing is evicted here.
void Fill(BlockCache* cache) {
  for (uint32_t i = 0; i < kEntries; ++i) {
    auto* value = new std::string(16, 'x');
    cache->Insert({i, 64, 1}, value);
    cache->Release({i, 64, 1}, value);
  }
}

void BM_LookupHitAndRelease(benchmark::State& state) {
  BlockCache cache(kEntries);
  Fill(&cache);
  uint32_t i = 0;
  for (auto _ : state) {
    const LruWord3Key key{i, 64, 1};
    std::string* value = cache.Lookup(key);
    benchmark::DoNotOptimize(value);
    cache.Release(key, value);
    // 7919 shares no factor with 100,000, so the stride visits all entries, out of insertion
    // order, before any repeats.
    i = (i + 7919) % kEntries;
  }
  cache.Clear();
}
BENCHMARK(BM_LookupHitAndRelease);

void BM_LookupMiss(benchmark::State& state) {
  BlockCache cache(kEntries);
  Fill(&cache);
  uint32_t i = 0;
  for (auto _ : state) {
    // Fill used first words 0 to 99,999, so keys from 100,000 up are absent. A miss takes no pin,
    // hence no Release.
    benchmark::DoNotOptimize(cache.Lookup({kEntries + i, 64, 1}));
    ++i;
  }
  cache.Clear();
}
BENCHMARK(BM_LookupMiss);

// Every insertion into the full cache evicts its least recently released entry.
void BM_InsertEvicting(benchmark::State& state) {
  BlockCache cache(kEntries);
  Fill(&cache);
  uint64_t i = kEntries;
  for (auto _ : state) {
    auto* value = new std::string(16, 'x');
    cache.Insert({i, 64, 1}, value);
    cache.Release({i, 64, 1}, value);
    ++i;
  }
  // The destructor demands an empty cache, so Clear must come first.
  cache.Clear();
}
BENCHMARK(BM_InsertEvicting);

}  // namespace
}  // namespace zud
