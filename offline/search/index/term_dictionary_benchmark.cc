// Lookup latency of both term-dictionary encodings (the paged one warm and cold behind the
// index's 4 MiB block cache), and iteration speed.
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "offline/common/io/cached_byte_source.h"
#include "offline/common/io/memory_byte_source.h"
#include "offline/search/index/labelled_trie_dictionary.h"
#include "offline/search/index/paged_dictionary.h"
#include "offline/search/testing/term_dictionary_writer.h"
#include "strings/memblock_cache.h"

namespace zud {
namespace {

// Fills a map with n distinct terms of 3 to 12 letters from 'a' to 't', each with a four-byte
// value. A repeated term just overwrites its entry, so the loop runs on the map's size, not on a
// count of draws. The fixed seed makes the same n give the same terms on a given standard library.
std::map<std::string, std::string> Terms(int64_t n, std::vector<std::string>* keys) {
  std::mt19937 rng(1);
  std::map<std::string, std::string> terms;
  while (static_cast<int64_t>(terms.size()) < n) {
    std::string t(3 + rng() % 10, '\0');
    for (char& c : t) c = static_cast<char>('a' + rng() % 20);
    terms[t] = std::string(4, 'v');
  }
  for (const auto& [k, v] : terms) keys->push_back(k);
  // Shuffled because the map yields keys sorted, and sorted lookups would keep hitting
  // neighbouring terms.
  std::shuffle(keys->begin(), keys->end(), rng);
  return terms;
}

// Times lookups of stored terms only, so misses are not measured. `keys` must not be empty, as the
// index wraps modulo its size.
void RunLookups(benchmark::State& state, const TermDictionary& d,
                const std::vector<std::string>& keys) {
  size_t i = 0;
  std::string completion;
  std::unique_ptr<MemBlock> value;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.Lookup(keys[i], &completion, &value));
    i = (i + 1) % keys.size();
  }
}

void BM_TrieLookup(benchmark::State& state) {
  std::vector<std::string> keys;
  const std::string region = WriteLabelledTrie(Terms(state.range(0), &keys));
  auto d = std::move(OpenLabelledTrieDictionary(std::make_unique<StringMemBlock>(region)).value());
  RunLookups(state, *d, keys);
}
// With the library's default multiplier of 8 this runs 1000, 4096, 32768, 262144 and 1000000
// terms.
BENCHMARK(BM_TrieLookup)->Range(1000, 1000000);

std::unique_ptr<TermDictionary> CachedPaged(BlockCacheState* cache, const std::string& region) {
  return OpenPagedDictionary(std::make_unique<CachedByteSource>(
      cache, std::make_unique<MemoryByteSource>(NewMemoryBlock(region.data(), region.size()))));
}

// range(1): 1 warm (one cache for the whole run), 0 cold (every lookup behind a new, empty
// cache, the dictionary opened anew).
void BM_PagedLookup(benchmark::State& state) {
  std::vector<std::string> keys;
  const std::string region = WritePagedDictionary(Terms(state.range(0), &keys), 64, 3);
  if (state.range(1) == 1) {
    BlockCacheState cache;
    // The temporary dictionary lives until RunLookups returns, and the cache it points to outlives
    // it. The cache starts empty, so the earliest lookups fill it.
    RunLookups(state, *CachedPaged(&cache, region), keys);
    return;
  }
  size_t i = 0;
  std::string completion;
  for (auto _ : state) {
    BlockCacheState cache;
    std::unique_ptr<MemBlock> value;
    // The timed work includes building the cache and opening and destroying the dictionary, not
    // the lookup alone.
    benchmark::DoNotOptimize(CachedPaged(&cache, region)->Lookup(keys[i], &completion, &value));
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_PagedLookup)->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}});

void BM_Iterate(benchmark::State& state) {
  std::vector<std::string> keys;
  const auto terms = Terms(100000, &keys);
  const std::string trie_region = WriteLabelledTrie(terms);
  const std::string paged_region = WritePagedDictionary(terms, 64, 3);
  std::unique_ptr<TermDictionary> d =
      state.range(0) == 0
          ? std::move(OpenLabelledTrieDictionary(std::make_unique<StringMemBlock>(trie_region)).value())
          : OpenPagedDictionary(MemoryByteSource::FromString(paged_region));
  int64_t count = 0;
  for (auto _ : state) {
    // The empty prefix matches every term, so each pass adds 100000 to the count and also pays for
    // creating one iterator.
    for (auto it = d->NewIterator(""); !it->done(); it->Next()) ++count;
  }
  state.SetItemsProcessed(count);
}
BENCHMARK(BM_Iterate)->ArgNames({"paged"})->Arg(0)->Arg(1);

}  // namespace
}  // namespace zud
