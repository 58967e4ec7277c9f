// Tokens per second of the plain word tokenizer on mixed Latin and CJK query text.
#include <string>

#include "benchmark/benchmark.h"
#include "tokenizer/plain_tokenizer.h"

namespace zud {
namespace {

void BM_PlainTokenizerMixedQuery(benchmark::State& state) {
  const std::string query =
      "Starbucks near \xe6\x9d\xb1\xe4\xba\xac\xe9\xa7\x85 U.S.A. 5th Ave "
      "\xe3\x82\xb3\xe3\x83\xbc\xe3\x83\x92\xe3\x83\xbc don't 24h caf\xc3\xa9 "
      "\xec\x84\x9c\xec\x9a\xb8 \xe0\xb8\x81\xe0\xb8\xa3\xe0\xb8\xb8\xe0\xb8\x87\xe0\xb9\x80"
      "\xe0\xb8\x97\xe0\xb8\x9e 50% off";
  int64_t tokens = 0;
  for (auto _ : state) {
    // A tokenizer is used up by one pass, so each iteration builds its own; its construction is
    // part of the measured time.
    PlainTokenizer tokenizer(query.data(), query.data() + query.size());
    Token token;
    while (tokenizer.NextToken(&token)) {
      ++tokens;
      // NextToken expects type, group and both bytes at their defaults, so the record is reset
      // before the next call.
      token = Token();
    }
  }
  // The count runs over all iterations, and kIsRate divides it by the elapsed time.
  state.counters["tokens_per_second"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * query.size()));
}
BENCHMARK(BM_PlainTokenizerMixedQuery);

}  // namespace
}  // namespace zud
