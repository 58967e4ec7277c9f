// Grammar: the query grammar engine. Symbols (terminals over span matchers and combinators
// over other symbols) are added to a grammar and named by SymbolId; ParseChart matches a
// symbol over a token span once and shares the answer; Parse reads the whole token list.
//
// Building never stops at the first error: a failing combinator records its text in errors()
// and returns the fail symbol 0, and a grammar with errors is not parsed. A grammar, its
// chart and the forest live for one query on one thread.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_GRAMMAR_H_
#define ZUD_OFFLINE_SEARCH_QUERY_GRAMMAR_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "offline/search/query/parse_forest.h"
#include "offline/search/query/span_matcher.h"
#include "util/statusor.h"

namespace zud {

using SymbolId = int32_t;

constexpr SymbolId kFailSymbol = 0;
constexpr SymbolId kEmptySymbol = 1;

class ParseChart;

class Symbol {
 public:
  virtual ~Symbol() = default;
  // The parse of the non-empty span, null when there is none; an error aborts the parse.
  virtual StatusOr<ParseNodePtr> Match(const TokenSpan& span, ParseChart* chart) = 0;
  // Whether the symbol derives the empty token sequence (Match never reports that).
  virtual bool MatchesEmpty() const = 0;
};

// Memoises (symbol, begin, end): every pair is matched at most once per parse. One chart
// serves one token list.
class ParseChart {
 public:
  StatusOr<ParseNodePtr> Match(Symbol* symbol, const TokenSpan& span);
  // How many pairs were matched.
  size_t size() const { return answers_.size(); }

 private:
  using Key = std::tuple<const Symbol*, int32_t, int32_t>;
  struct KeyHash {
    size_t operator()(const Key& key) const {
      const uint64_t span = uint64_t{static_cast<uint32_t>(std::get<1>(key))} << 32 |
                            static_cast<uint32_t>(std::get<2>(key));
      uint64_t h = reinterpret_cast<uintptr_t>(std::get<0>(key)) * 0x9E3779B97F4A7C15ULL;
      h ^= span + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  // Looked up for every symbol at every span: hashed rather than ordered.
  std::unordered_map<Key, ParseNodePtr, KeyHash> answers_;
};

enum class RepeatMode : uint32_t {
  kOnce = 0,        // exactly once
  kAnyNumber = 1,   // any number of times, anywhere
  kOptional = 2,    // at most once
  kOneOrMore = 3,   // once, then any number of times after its first place
};

struct AnyOrderItem {
  SymbolId symbol;
  RepeatMode mode;
};

using SpanPredicate = std::function<bool(const TokenSpan&)>;

class Grammar {
 public:
  Grammar();

  SymbolId AddSymbol(std::unique_ptr<Symbol> symbol);
  // The symbol; an unknown id records "Unknown symbol used: <id>" and gives the fail symbol.
  Symbol* LookupSymbol(SymbolId id);

  // The symbols one after another (nested to the left). One id comes back unchanged.
  SymbolId Seq(const std::vector<SymbolId>& ids);
  // Any one of them. One id comes back unchanged.
  SymbolId Or(const std::vector<SymbolId>& ids);
  SymbolId Optional(SymbolId id) { return Or({id, kEmptySymbol}); }
  // `then_id` where the predicate holds for the span, else `else_id`; neither may match empty.
  SymbolId IfElse(SpanPredicate predicate, SymbolId then_id, SymbolId else_id);
  SymbolId If(SpanPredicate predicate, SymbolId id);
  // The items in any order, each as often as its mode allows; 1 to 63 items, none matching
  // empty. Builds 2^n states: callers keep n small.
  SymbolId AnyOrder(const std::vector<AnyOrderItem>& items);
  SymbolId Terminal(std::unique_ptr<SpanMatcher> matcher);

  const std::vector<std::string>& errors() const { return errors_; }
  size_t size() const { return symbols_.size(); }

  // The derivations of `start` over all of `tokens`, none when it has no parse. Fails with
  // Status(kCodeFailure, 0) when the grammar has errors or `start` is not a symbol above 1;
  // a matcher's error comes back unchanged.
  StatusOr<std::vector<Derivation>> Parse(SymbolId start, const std::vector<QueryToken>& tokens);

 private:
  std::vector<std::unique_ptr<Symbol>> symbols_;
  std::vector<std::string> errors_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_GRAMMAR_H_
