// Tokenize-and-parse latency for queries of 1 to 12 tokens over a small address-like grammar
// with matchers that answer without an index; and the address grammar's build and parse over
// the sample places, by token count (1 to 12, and 32).
#include <memory>
#include <string>

#include "benchmark/benchmark.h"
#include "offline/search/query/address_grammar.h"
#include "offline/search/query/grammar.h"
#include "offline/search/query/query_tokenizer.h"
#include "offline/search/query/testing/sample_places.h"

namespace zud {
namespace {

// Stands in for a matched piece with no postings behind it, so parsing and tree building run
// without an index.
class NoDocsTerm final : public QueryTerm {
 public:
  std::unique_ptr<QueryNode> BuildQueryNode() const override { return MakeEmptyQueryNode(); }
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t) override {
    return std::vector<TermMatchList>();
  }
  std::string DebugString() const override { return "t"; }
};

// Matches single tokens that start with a digit (or do not, per `digits`).
class StartMatcher final : public SpanMatcher {
 public:
  explicit StartMatcher(bool digits) : digits_(digits) {}
  StatusOr<QueryTermList> Match(const TokenSpan& span) override {
    QueryTermList terms;
    // Only one-token spans go further, so span.begin is a valid index below; a span of any other
    // length gets an empty list, which means no match.
    if (span.end - span.begin != 1) return terms;
    const std::string& text = (*span.tokens)[static_cast<size_t>(span.begin)].text;
    // A token with empty text counts as not starting with a digit, so the matcher built with false
    // accepts it.
    const bool digit = !text.empty() && text[0] >= '0' && text[0] <= '9';
    if (digit == digits_) terms.push_back(std::make_unique<NoDocsTerm>());
    return terms;
  }

 private:
  bool digits_;
};

void BM_TokenizeAndParse(benchmark::State& state) {
  std::string text;
  // Every third token is a number, starting with the first: a range of 4 gives "12 main main 12 ".
  for (int64_t i = 0; i < state.range(0); ++i) text += i % 3 == 0 ? "12 " : "main ";
  QueryTokenizer tokenizer;
  for (auto _ : state) {
    // The cursor sits at the end of the text, after the trailing blank, so the last token also
    // gets a prefix: "12 " gives it "12 ".
    TokenizedQuery query = tokenizer.Tokenize(text, true, static_cast<int32_t>(text.size()));
    // The grammar is built anew in each iteration, so its construction is part of the measured
    // time.
    Grammar g;
    const SymbolId number = g.Terminal(std::make_unique<StartMatcher>(true));
    const SymbolId word = g.Terminal(std::make_unique<StartMatcher>(false));
    const SymbolId start = g.AnyOrder({{number, RepeatMode::kAnyNumber},
                                       {word, RepeatMode::kOneOrMore},
                                       {g.Seq({number, word}), RepeatMode::kOptional}});
    auto parse = g.Parse(start, query.tokens);
    benchmark::DoNotOptimize(parse.ok());
    // The one-token query "12 " has no word although the grammar asks for one or more, so the
    // result is tested before its value is used.
    if (parse.ok()) benchmark::DoNotOptimize(BuildQueryTermTree(parse.value()));
  }
}
BENCHMARK(BM_TokenizeAndParse)->DenseRange(1, 12);

void BM_AddressGrammar(benchmark::State& state) {
  static const char* const kWords[] = {"12", "main", "st", "springfield", "london", "apt"};
  std::string text;
  // The six words repeat in order: the seventh token is "12" again, and 32 tokens are five full
  // rounds plus "12 main ".
  for (int64_t i = 0; i < state.range(0); ++i) text += std::string(kWords[i % 6]) + " ";
  // The source and the features are declared before the factory that receives their addresses, so
  // they are destroyed after it.
  TableTermSource source;
  AddSamplePlaces(&source);
  NoFeatures features;
  auto factory = AddressInterpreterFactory::Create(&source, &features);
  // Tokenizing once outside the loop keeps it out of the measured time.
  const TokenizedQuery query = QueryTokenizer().Tokenize(text, false, 0);
  for (auto _ : state) {
    // The interpreter dies at the end of each iteration, so its destruction is timed too, while
    // the factory is shared by all iterations.
    auto interpreter = factory.value()->BuildAddressGrammar(query.tokens, "en", "US", false);
    benchmark::DoNotOptimize(interpreter.ok());
  }
}
BENCHMARK(BM_AddressGrammar)->DenseRange(1, 12)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zud
