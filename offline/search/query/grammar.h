// Grammar: the query grammar engine. Symbols (terminals over span matchers and combinators
// over other symbols) are added to a grammar and named by SymbolId; ParseChart matches a
// symbol over a token span once and shares the answer; Parse reads the whole token list.
//
// Building never stops at the first error: a failing combinator records its text in errors()
// and returns the fail symbol 0, and a grammar with errors is not parsed. A grammar, its
// chart and the forest live for one query on one thread.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_GRAMMAR_H_
#define ZUD_OFFLINE_SEARCH_QUERY_GRAMMAR_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "offline/search/query/parse_forest.h"
#include "offline/search/query/span_matcher.h"
#include "util/statusor.h"

namespace zud {

using SymbolId = int32_t;

constexpr SymbolId kFailSymbol = 0;
constexpr SymbolId kEmptySymbol = 1;

class Grammar;
class ParseChart;

class Symbol {
 public:
  virtual ~Symbol() = default;
  // The parse of the non-empty span, null when there is none; an error aborts the parse.
  virtual StatusOr<ParseNodePtr> Match(const TokenSpan& span, ParseChart* chart) = 0;
  // Whether the symbol derives the empty token sequence (Match never reports that).
  virtual bool MatchesEmpty() const = 0;

 private:
  friend class Grammar;
  friend class ParseChart;
  size_t index_ = 0;  // the symbol's id in its grammar, set when it is added
};

// Memoises (symbol, begin, end): every pair is matched at most once per parse. One chart
// serves one token list; a grammar keeps its chart from parse to parse, so the tables of
// earlier parses are reused (their answers released at the end of each parse).
class ParseChart {
 public:
  ParseChart() = default;
  ParseChart(const ParseChart&) = delete;
  ParseChart& operator=(const ParseChart&) = delete;

  StatusOr<ParseNodePtr> Match(Symbol* symbol, const TokenSpan& span);
  // How many pairs were matched in this parse.
  size_t size() const { return touched_.size(); }

  // Scratch for the symbols' Match: a symbol notes Mark(), pushes its answers with Add (null
  // ones are dropped) and ends with Combine(mark), which pops them into one node (null for
  // none, the answer itself for one, else an alternatives node in push order). Nested
  // matches push and pop above the mark.
  size_t Mark() const { return answers_.size(); }
  void Add(ParseNodePtr answer) {
    if (answer != nullptr) answers_.push_back(std::move(answer));
  }
  ParseNodePtr Combine(size_t mark);

 private:
  friend class Grammar;

  struct Entry {
    uint32_t parse = 0;  // the parse that asked for the pair; another parse's entry is empty
    ParseNodePtr answer;  // null while the pair is being matched
  };

  // Starts a parse over `symbols` symbols.
  void Begin(size_t symbols);
  // Releases the answers of the parse.
  void End();
  Entry* At(const Symbol* symbol, const TokenSpan& span);

  uint32_t parse_ = 0;
  size_t symbols_ = 0;
  // One table of `symbols_` entries per span, made when the span is first asked for; span
  // [b, e) has the place e (e - 1) / 2 + b, so the spans of shorter queries come first.
  std::vector<std::unique_ptr<Entry[]>> spans_;
  std::vector<Entry*> touched_;
  std::vector<ParseNodePtr> answers_;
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

// The most terms a parse may fold into. The terms of a forest grow with the paths through it,
// exponentially in the tokens where a repeated item reads both one and two tokens; the query
// node and the readings are built from every term, so the parse is refused before it is
// expanded. Real queries fold into a few hundred terms at most.
constexpr uint64_t kMaxFoldedTerms = uint64_t{1} << 14;

class Grammar {
 public:
  Grammar();
  ~Grammar();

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
  // Status(kCodeFailure, 0) when the grammar has errors or `start` is not a symbol above 1,
  // and when folding the derivations (BuildQueryTermTree) would make more than
  // kMaxFoldedTerms terms: then nothing is expanded. A matcher's error comes back unchanged.
  StatusOr<std::vector<Derivation>> Parse(SymbolId start, const std::vector<QueryToken>& tokens);

 private:
  std::vector<std::unique_ptr<Symbol>> symbols_;
  std::vector<std::string> errors_;
  std::unique_ptr<ParseChart> chart_;  // made at the first parse
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_GRAMMAR_H_
