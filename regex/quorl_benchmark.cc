// Pattern objects on typical search-query patterns, and the case that makes backtracking
// engines exponential: (a?){n}a{n} against a^n.
#include <string>

#include "benchmark/benchmark.h"
#include "regex/quorl.h"

namespace zud {
namespace {

void BM_FullMatchPostalCode(benchmark::State& state) {
  Quorl re("[0-9]{5}(?:-[0-9]{4})?");
  for (auto _ : state) benchmark::DoNotOptimize(Quorl::FullMatch("94043-1351", re));
}

void BM_FullMatchCoordinates(benchmark::State& state) {
  Quorl re("\\s*(-?\\d+(?:\\.\\d+)?)\\s*,\\s*(-?\\d+(?:\\.\\d+)?)\\s*");
  double lat, lng;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Quorl::FullMatch(" 37.4220, -122.0841 ", re, &lat, &lng));
  }
}

void BM_SubmatchStreetAddress(benchmark::State& state) {
  Quorl re("(\\d+)\\s+([A-Za-z ]+?)\\s+(street|st|avenue|ave|road|rd)\\b");
  std::string query = "coffee near 1600 amphitheatre street mountain view";
  StringPiece sub[4];
  for (auto _ : state) {
    benchmark::DoNotOptimize(re.Match(query, 0, query.size(), Quorl::kUnanchored, sub, 4));
  }
}

void BM_PartialMatchKeywords(benchmark::State& state) {
  Quorl re("(?i)\\b(?:restaurants?|cafe|coffee|bar|pizza)\\b");
  std::string query = "best vegetarian pizza places open late downtown";
  for (auto _ : state) benchmark::DoNotOptimize(Quorl::PartialMatch(query, re));
}

// Time grows linearly with n here; a backtracking matcher takes 2^n steps.
void BM_PathologicalBacktracking(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::string pattern;
  for (int i = 0; i < n; i++) pattern += "a?";
  pattern += std::string(n, 'a');
  Quorl re(pattern);
  std::string text(n, 'a');
  StringPiece sub[1];
  for (auto _ : state) {
    benchmark::DoNotOptimize(re.Match(text, 0, text.size(), Quorl::kAnchorBoth, sub, 1));
  }
  state.SetComplexityN(n);
}

// The same with a group around the optional part: the submatch engines (bit-state, then the
// NFA for long texts) must stay linear too.
void BM_PathologicalSubmatch(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::string pattern = "(";
  for (int i = 0; i < n; i++) pattern += "a?";
  pattern += ")" + std::string(n, 'a');
  Quorl re(pattern);
  std::string text(n, 'a');
  StringPiece sub[2];
  for (auto _ : state) {
    benchmark::DoNotOptimize(re.Match(text, 0, text.size(), Quorl::kAnchorBoth, sub, 2));
  }
  state.SetComplexityN(n);
}

BENCHMARK(BM_FullMatchPostalCode);
BENCHMARK(BM_FullMatchCoordinates);
BENCHMARK(BM_SubmatchStreetAddress);
BENCHMARK(BM_PartialMatchKeywords);
BENCHMARK(BM_PathologicalBacktracking)->RangeMultiplier(2)->Range(8, 256)->Complexity();
BENCHMARK(BM_PathologicalSubmatch)->RangeMultiplier(2)->Range(8, 256)->Complexity();

}  // namespace
}  // namespace zud
