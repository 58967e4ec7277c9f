// Fuzz target of the query tokenizer, the grammar engine and the address grammar: the first
// two bytes give the cursor, the rest is the query. The query is tokenized in both modes,
// parsed with a fixed grammar (an any-order of five items among its rules) over fake
// matchers, and read by the address grammar over the sample places; spans must stay inside
// the text, at most one token may carry a prefix, and the readings stay bounded (a parse whose
// terms would multiply past their bound is refused).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "offline/search/query/address_grammar.h"
#include "offline/search/query/composite_terms.h"
#include "offline/search/query/grammar.h"
#include "offline/search/query/query_tokenizer.h"
#include "offline/search/query/testing/sample_places.h"

namespace zud {
namespace {

// Every document reads the token as two DOC matches, so that products grow quickly.
class TwoReadingsTerm final : public QueryTerm {
 public:
  explicit TwoReadingsTerm(int32_t begin) : begin_(begin) {}
  std::unique_ptr<QueryNode> BuildQueryNode() const override { return MakeAllDocsQueryNode(0); }
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t doc_id) override {
    return std::vector<TermMatchList>{{TermMatch::Doc(doc_id, true, "a", false)},
                                      {TermMatch::Doc(doc_id, false, "b", true)}};
  }
  std::string DebugString() const override { return "t" + std::to_string(begin_); }

 private:
  int32_t begin_;
};

// Matches one- or two-token spans whose first token's text starts with a byte of `set`.
class ClassMatcher final : public SpanMatcher {
 public:
  ClassMatcher(const char* set, int width) : set_(set), width_(width) {}
  StatusOr<QueryTermList> Match(const TokenSpan& span) override {
    QueryTermList terms;
    if (span.end - span.begin != width_) return terms;
    const std::string& text = (*span.tokens)[static_cast<size_t>(span.begin)].text;
    if (!text.empty() && std::string(set_).find(text[0]) != std::string::npos) {
      terms.push_back(std::make_unique<TwoReadingsTerm>(span.begin));
    }
    return terms;
  }

 private:
  const char* set_;
  int width_;
};

constexpr const char* kDigits = "0123456789";
constexpr const char* kLetters = "abcdefghijklmnopqrstuvwxyz";

void CheckTokens(const std::string& text, const TokenizedQuery& query) {
  size_t with_prefix = 0;
  for (const QueryToken& t : query.tokens) {
    if (t.begin > t.end || t.end > text.size()) std::abort();
    if (!t.prefix.empty()) ++with_prefix;
  }
  if (with_prefix > 1 || query.text != text) std::abort();
}

// A parse whose terms would multiply past kMaxFoldedTerms is refused, as readings past their
// bound are: Status(kCodeFailure, 0) and nothing else.
template <typename T>
bool Refused(const StatusOr<T>& result) {
  if (result.ok()) return false;
  if (result.canonical_code() != kCodeFailure || result.logged_code() != 0) std::abort();
  return true;
}

void CheckReadings(const StatusOr<std::vector<TermMatchList>>& readings) {
  if (readings.ok()) {
    if (readings.value().size() > kMaxInterpretations) std::abort();
  } else if (readings.canonical_code() != kCodeFailure || readings.logged_code() != 0) {
    std::abort();
  }
}

void Parse(const TokenizedQuery& query) {
  if (query.tokens.size() > 12) return;  // the parse is polynomial; keep runs short
  Grammar g;
  const SymbolId number = g.Terminal(std::make_unique<ClassMatcher>(kDigits, 1));
  const SymbolId word = g.Terminal(std::make_unique<ClassMatcher>(kLetters, 1));
  const SymbolId mark = g.Terminal(std::make_unique<ClassMatcher>("#", 1));
  const SymbolId pair = g.Terminal(std::make_unique<ClassMatcher>(kLetters, 2));
  const SymbolId other = g.Terminal(std::make_unique<ClassMatcher>(".,'-&", 1));
  const SymbolId unit = g.Seq({g.Optional(mark), number});
  const SymbolId name = g.Or({word, pair, g.Seq({word, word})});
  const SymbolId start = g.Or({
      g.AnyOrder({{unit, RepeatMode::kOptional},
                  {name, RepeatMode::kOneOrMore},
                  {number, RepeatMode::kAnyNumber},
                  {other, RepeatMode::kAnyNumber},
                  {g.If([](const TokenSpan& s) { return s.begin == 0; }, mark),
                   RepeatMode::kOptional}}),
      g.Seq({name, unit}),
  });
  if (!g.errors().empty()) std::abort();
  auto parse = g.Parse(start, query.tokens);
  if (Refused(parse)) return;
  std::unique_ptr<QueryTerm> tree = BuildQueryTermTree(parse.value());
  (void)tree->BuildQueryNode();
  (void)tree->DebugString();
  CheckReadings(tree->Interpretations(7));
}

void ReadAddress(const TokenizedQuery& query, bool category) {
  static TableTermSource* const source = [] {
    auto* s = new TableTermSource();
    AddSamplePlaces(s);
    return s;
  }();
  static NoFeatures features;
  static AddressInterpreterFactory* const factory =
      AddressInterpreterFactory::Create(source, &features).value().release();
  auto interpreter = factory->BuildAddressGrammar(query.tokens, "en", "US", category);
  if (Refused(interpreter)) return;  // the sample source never fails
  QueryTerm* tree = interpreter.value()->tree();
  if (tree == nullptr) return;
  if (query.tokens.size() > kMaxAddressTokens) std::abort();
  QueryNode* node = interpreter.value()->GetQueryNode();
  if (node->MatchesAll()) std::abort();
  for (int steps = 0; !node->done() && steps < 16; ++steps) {
    CheckReadings(tree->Interpretations(node->doc()));
    node->Next();
  }
}

}  // namespace
}  // namespace zud

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const int32_t cursor = (data[0] << 8) | data[1];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  zud::QueryTokenizer tokenizer;
  const int32_t clamped = cursor > static_cast<int32_t>(text.size())
                              ? static_cast<int32_t>(text.size())
                              : cursor;
  for (bool with_cursor : {false, true}) {
    zud::TokenizedQuery query = tokenizer.Tokenize(text, with_cursor, clamped);
    zud::CheckTokens(text, query);
    zud::Parse(query);
    zud::ReadAddress(query, (data[1] & 1) != 0);
  }
  return 0;
}
