// SelectCandidates over long retrieval streams with both viewport boosts.
#include <memory>
#include <utility>
#include <random>
#include <vector>

#include "benchmark/benchmark.h"
#include "offline/search/query/testing/vector_query_node.h"
#include "offline/search/viewport/candidate_selection.h"

namespace zud {
namespace {

void BM_SelectCandidates(benchmark::State& state) {
  const int64_t n = state.range(0);
  // A fixed seed gives each run the same streams, so timings stay comparable.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> score(0, 1);
  std::vector<ScoredDoc> docs;
  std::vector<ScoredDoc> surroundings;
  std::vector<ScoredDoc> map_view;
  for (int64_t i = 0; i < n; ++i) {
    // 50000 documents per tile in ascending key order: i = 120000 becomes tile 2, document 20000.
    const uint64_t key = (uint64_t{static_cast<uint32_t>(i / 50000)} << 32) | (i % 50000);
    docs.push_back({key, score(random)});
    if (random() % 100 == 0) surroundings.push_back({key, 0});
    if (random() % 10 == 0) map_view.push_back({key, 0});
  }
  VectorQueryNode root(std::move(docs));
  VectorQueryNode local(std::move(surroundings));
  VectorQueryNode view(std::move(map_view));
  // Running sums of the weights give bucket capacities 5, 55 and 100.
  const std::vector<CandidateBoost> boosts = {{&local, 5}, {&view, 50}, {nullptr, 45}};
  for (auto _ : state) {
    // Selection walks the root to its end and moves the restricts forward only, so without
    // rewinding later iterations would time an exhausted stream. The rewinding is part of the
    // measured time.
    root.Reset();
    local.Reset();
    view.Reset();
    benchmark::DoNotOptimize(SelectCandidates(&root, boosts, false));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SelectCandidates)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zud
