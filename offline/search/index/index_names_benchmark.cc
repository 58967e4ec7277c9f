// Index-name lookups, exact and prefix, on features of 1 to 50 names of three terms each.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "offline/search/index/hit_rank_coder.h"
#include "offline/search/index/index_names_reader.h"
#include "offline/search/testing/index_names_writer.h"

namespace zud {
namespace {

struct Fixture {
  std::string field;
  std::vector<std::string> terms;
  std::unique_ptr<IndexNamesReader> reader;
};

// Seeding with name_count gives each size the same names on every run, so repeated timings measure
// the same field.
Fixture MakeFixture(int name_count) {
  MinFixedHitRankCoder::MinFixed format;
  format.set_bits(3);
  auto coder = MinFixedHitRankCoder::Create(format).ValueOrDie();
  std::mt19937 rng(name_count);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::uniform_int_distribution<int> length(2, 9);
  std::vector<std::vector<std::string>> names(name_count);
  for (auto& terms : names) {
    for (int i = 0; i < 3; ++i) {
      std::string term;
      // The length is drawn once, in the loop's initialiser. Its minimum of 2 lets the prefix
      // benchmark cut two full letters from every term.
      for (int n = length(rng); n > 0; --n) term += static_cast<char>(letter(rng));
      terms.push_back(term);
    }
  }
  Fixture f;
  for (const IndexNameEntry& e : IndexNameEntries(names)) f.terms.push_back(e.term);
  f.field = WriteIndexNames(IndexNameEntries(names), *coder);
  // The coder moves into the reader only here, because WriteIndexNames on the line before still
  // needs it.
  f.reader = std::make_unique<IndexNamesReader>(std::move(coder));
  return f;
}

// Setup stays outside the timed loop. Queries come from the field's own terms, so each one matches
// something: a term "river" is looked up whole, or as "ri" when prefix is true.
void Lookup(benchmark::State& state, bool prefix) {
  const Fixture f = MakeFixture(static_cast<int>(state.range(0)));
  const auto* data = reinterpret_cast<const uint8_t*>(f.field.data());
  std::vector<NameQuery> queries;
  for (const std::string& t : f.terms) queries.push_back({prefix ? t.substr(0, 2) : t, prefix});
  size_t i = 0;
  for (auto _ : state) {
    auto hits = f.reader->Lookup(data, f.field.size(), queries[i]);
    benchmark::DoNotOptimize(hits);
    // Cycles through the queries so that the timing averages over early and late ranks, which cost
    // different amounts to reach.
    if (++i == queries.size()) i = 0;
  }
  state.counters["field_bytes"] = static_cast<double>(f.field.size());
}

void BM_IndexNamesExact(benchmark::State& state) { Lookup(state, false); }
void BM_IndexNamesPrefix(benchmark::State& state) { Lookup(state, true); }

BENCHMARK(BM_IndexNamesExact)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Arg(50);
BENCHMARK(BM_IndexNamesPrefix)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Arg(50);

}  // namespace
}  // namespace zud
