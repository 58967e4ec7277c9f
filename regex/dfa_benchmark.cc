// DFA search throughput over 1 MiB of text that holds no match, so every byte is scanned: ASCII
// text under byte-level patterns, and UTF-8 text of Latin and CJK words under Unicode classes.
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

// Words of accented Latin letters and of CJK ideographs, in turn, with spaces and punctuation.
std::string MakeUtf8Text() {
  std::mt19937 rng(2);
  static const char* kLatin[] = {"a", "e", "o", "n", "r", "s", "t", "\u00e9", "\u00e8", "\u00fc",
                                 "\u00df", "\u00f1", "\u00e7", "\u0142"};
  std::string text;
  text.reserve((1 << 20) + 16);
  auto append_rune = [&text](uint32_t r) {
    text.push_back(static_cast<char>(0xE0 | (r >> 12)));
    text.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  };
  while (text.size() < (1 << 20)) {
    const int letters = 2 + static_cast<int>(rng() % 8);
    for (int i = 0; i < letters; ++i) {
      if (rng() % 2 == 0) {
        text += kLatin[rng() % (sizeof(kLatin) / sizeof(kLatin[0]))];
      } else {
        append_rune(0x4E00 + rng() % 0x5200);  // CJK unified ideographs
      }
    }
    text += rng() % 8 == 0 ? ", " : " ";
  }
  return text;
}

void RunSearchOver(benchmark::State& state, const std::string& text, const char* pattern) {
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

void RunSearch(benchmark::State& state, const char* pattern) {
  static const std::string text = MakeText();
  RunSearchOver(state, text, pattern);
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

// Latin and Han runs that never end in a Cyrillic letter: the class keeps the DFA moving
// between multi-byte states on every byte.
void BM_Utf8UnicodeClasses(benchmark::State& state) {
  static const std::string text = MakeUtf8Text();
  RunSearchOver(state, text, "[\\p{Latin}\\p{Han}]{3}\\p{Cyrillic}");
}

BENCHMARK(BM_Literal);
BENCHMARK(BM_ClassHeavy);
BENCHMARK(BM_Alternation20);
BENCHMARK(BM_Utf8UnicodeClasses);

}  // namespace
}  // namespace zud::quorl
