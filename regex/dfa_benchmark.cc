// DFA search throughput over 1 MiB of text that holds no match, so every byte is scanned.
#include <memory>
#include <random>
#include <string>

#include "benchmark/benchmark.h"
#include "regex/prog.h"
#include "regex/regexp.h"

namespace zud::quorl {
namespace {

std::string MakeText() {
  std::mt19937 rng(1);
  std::string text;
  text.reserve(1 << 20);
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz      ,.\n";
  while (text.size() < (1 << 20)) text.push_back(kChars[rng() % (sizeof(kChars) - 1)]);
  return text;
}

void RunSearch(benchmark::State& state, const char* pattern) {
  static const std::string text = MakeText();
  Regexp* re = Regexp::Parse(pattern, static_cast<Regexp::ParseFlags>(Regexp::LikePerl), nullptr);
  std::unique_ptr<Prog> prog(Prog::CompileRegexp(re, false, (8 << 20) * 2 / 3));
  re->Decref();
  for (auto _ : state) {
    bool failed = false;
    std::string_view match;
    bool found = prog->SearchDFA(text, text, Prog::kUnanchored, Prog::kFirstMatch, &match,
                                 &failed, nullptr);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

void BM_Literal(benchmark::State& state) { RunSearch(state, "zqxjkv"); }
void BM_ClassHeavy(benchmark::State& state) {
  RunSearch(state, "[a-f][0-9]{2}[^\\s,.]+[xyz][[:digit:]]");
}
void BM_Alternation20(benchmark::State& state) {
  RunSearch(state,
            "(?:street|avenue|boulevard|road|lane|drive|court|place|square|terrace|"
            "highway|parkway|circle|crescent|alley|bridge|tunnel|plaza|way|quay)9");
}

BENCHMARK(BM_Literal);
BENCHMARK(BM_ClassHeavy);
BENCHMARK(BM_Alternation20);

}  // namespace
}  // namespace zud::quorl
