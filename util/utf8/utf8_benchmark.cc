// Interchange validation throughput on ASCII text (the fast path) and on mixed scripts.
#include <string>

#include "benchmark/benchmark.h"
#include "util/utf8/utf8.h"

namespace zud {
namespace {

// Only whole units are appended, so a multi-byte character is never cut at the end and the result
// may run past bytes. The 31-byte ASCII unit gives 2115 copies, 65565 bytes. An empty unit would
// loop forever.
std::string Repeat(const std::string& unit, size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += unit;
  return s;
}

void Validate(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    size_t valid;
    benchmark::DoNotOptimize(SpanInterchangeValid(text.data(), text.size(), &valid));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ValidateAscii(benchmark::State& state) {
  Validate(state, Repeat("Hauptstrasse 12, 10115 Berlin; ", 64 * 1024));
}
BENCHMARK(BM_ValidateAscii);

void BM_ValidateMixed(benchmark::State& state) {
  // The literal is split after \x9f because a hex escape takes every hex digit that follows and
  // would swallow the e.
  Validate(state, Repeat("Stra\xc3\x9f" "e \xe6\x9d\xb1\xe4\xba\xac\xe9\xa7\x85 "
                         "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0 ", 64 * 1024));
}
BENCHMARK(BM_ValidateMixed);

void BM_DecodeRunes(benchmark::State& state) {
  std::string text = Repeat("\xe6\x9d\xb1\xe4\xba\xac Tokyo ", 64 * 1024);
  for (auto _ : state) {
    char32 sum = 0, rune;
    for (size_t i = 0; i < text.size();) {
      // The returned length is at least 1 while bytes remain, even for ill-formed input, so the
      // loop ends.
      i += static_cast<size_t>(Utf8DecodeRune(&rune, text.data() + i, text.size() - i));
      sum += rune;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeRunes);

}  // namespace
}  // namespace zud
