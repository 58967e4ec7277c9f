// Query-tree speed: documents per second through OR nodes over 2 to 64 lists and AND nodes
// over two lists of skewed sizes (1 : 1000).
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "benchmark/benchmark.h"
#include "offline/search/query/query_node.h"
#include "offline/search/query/testing/vector_query_node.h"

namespace zud {
namespace {

std::vector<uint64_t> RandomList(size_t n, uint64_t universe, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<uint64_t> docs;
  const uint64_t step = universe / (n ? n : 1);
  uint64_t doc = 0;
  for (size_t i = 0; i < n; ++i) {
    doc += 1 + rng() % (2 * step);
    docs.push_back(doc);
  }
  return docs;
}

// Walks the node from its first document to the end, scoring each; the number of documents.
int64_t WalkAll(QueryNode* node) {
  int64_t docs = 0;
  for (node->Reset(); !node->done(); node->Next()) {
    benchmark::DoNotOptimize(node->Score());
    ++docs;
  }
  return docs;
}

void BM_Or(benchmark::State& state) {
  const size_t lists = static_cast<size_t>(state.range(0));
  QueryNodeList children;
  for (size_t i = 0; i < lists; ++i) {
    children.push_back(MakeVectorQueryNode(RandomList(10000, 1000000, i + 1), 1.0));
  }
  auto node = MakeOrQueryNode(std::move(children));
  int64_t docs = 0;
  for (auto _ : state) docs += WalkAll(node.get());
  state.counters["docs/s"] = benchmark::Counter(static_cast<double>(docs),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Or)->RangeMultiplier(2)->Range(2, 64);

// Two lists of sizes n and 1000 n over one range of ids; the rate counts the documents of the
// short list, which drives the leapfrog.
void BM_AndSkewed(benchmark::State& state) {
  const size_t small = static_cast<size_t>(state.range(0));
  QueryNodeList children;
  children.push_back(MakeVectorQueryNode(RandomList(small, 10000000, 1), 1.0));
  children.push_back(MakeVectorQueryNode(RandomList(small * 1000, 10000000, 2), 1.0));
  auto node = MakeAndQueryNode(std::move(children));
  int64_t matches = 0;
  for (auto _ : state) matches += WalkAll(node.get());
  state.counters["docs/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(small),
      benchmark::Counter::kIsRate);
  state.counters["matches"] =
      static_cast<double>(matches) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AndSkewed)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace zud
