/*
 * Builds a grammar as a graph of symbols and parses a token list top-down with memoised answers.
 * The combinators of Grammar turn ids into Symbol pointers and append new symbols; Parse then asks
 * the chart for the start symbol over all tokens. Symbols match their parts by calling back into
 * the chart, not each other, so that answers are shared and repeated requests end. They collect
 * alternatives on the chart's one answer stack, each working above its own mark. Begin and End
 * must enclose every parse, since entries are told apart by parse number.
 */
#include "offline/search/query/grammar.h"

#include <cstdint>
#include <iterator>
#include <utility>

namespace zud {
namespace {

class FailSymbol final : public Symbol {
 public:
  StatusOr<ParseNodePtr> Match(const TokenSpan&, ParseChart*) override { return ParseNodePtr(); }
  bool MatchesEmpty() const override { return false; }
};

// Match gives null here too, because it is asked only about non-empty spans; the empty reading is
// seen by other symbols through MatchesEmpty alone.
class EmptySymbol final : public Symbol {
 public:
  StatusOr<ParseNodePtr> Match(const TokenSpan&, ParseChart*) override { return ParseNodePtr(); }
  bool MatchesEmpty() const override { return true; }
};

// Both bounds are positions in the whole token list, not offsets into `span`.
TokenSpan SubSpan(const TokenSpan& span, int32_t begin, int32_t end) {
  return TokenSpan{span.tokens, begin, end};
}

class OrSymbol final : public Symbol {
 public:
  explicit OrSymbol(std::vector<Symbol*> children) : children_(std::move(children)) {
    // Computed once, which works because children are complete before a symbol that uses them is
    // made.
    for (const Symbol* child : children_) {
      if (child->MatchesEmpty()) matches_empty_ = true;
    }
  }
  StatusOr<ParseNodePtr> Match(const TokenSpan& span, ParseChart* chart) override {
    const size_t mark = chart->Mark();
    for (Symbol* child : children_) {
      ZUD_ASSIGN_OR_RETURN(ParseNodePtr answer, chart->Match(child, span));
      chart->Add(std::move(answer));
    }
    return chart->Combine(mark);
  }
  bool MatchesEmpty() const override { return matches_empty_; }

 private:
  std::vector<Symbol*> children_;
  bool matches_empty_ = false;
};

class SeqSymbol final : public Symbol {
 public:
  SeqSymbol(Symbol* first, Symbol* second) : first_(first), second_(second) {}
  StatusOr<ParseNodePtr> Match(const TokenSpan& span, ParseChart* chart) override {
    const size_t mark = chart->Mark();
    // Tries the splits that leave both sides at least one token: for [0, 3) these are k = 1 and k
    // = 2, and for a single token there are none.
    for (int32_t k = span.begin + 1; k < span.end; ++k) {
      ZUD_ASSIGN_OR_RETURN(ParseNodePtr left, chart->Match(first_, SubSpan(span, span.begin, k)));
      if (left == nullptr) continue;
      ZUD_ASSIGN_OR_RETURN(ParseNodePtr right, chart->Match(second_, SubSpan(span, k, span.end)));
      chart->Add(MakeSeqParseNode(std::move(left), std::move(right)));
    }
    // A side that may be empty leaves the whole span to the other one. The loop can't find these
    // readings, as it never gives a side zero tokens.
    if (first_->MatchesEmpty()) {
      ZUD_ASSIGN_OR_RETURN(ParseNodePtr whole, chart->Match(second_, span));
      chart->Add(std::move(whole));
    }
    if (second_->MatchesEmpty()) {
      ZUD_ASSIGN_OR_RETURN(ParseNodePtr whole, chart->Match(first_, span));
      chart->Add(std::move(whole));
    }
    return chart->Combine(mark);
  }
  bool MatchesEmpty() const override { return first_->MatchesEmpty() && second_->MatchesEmpty(); }

 private:
  Symbol* first_;
  Symbol* second_;
};

// One or more repetitions of the child; zero repetitions come through MatchesEmpty.
class StarSymbol final : public Symbol {
 public:
  explicit StarSymbol(Symbol* child) : child_(child) {}
  StatusOr<ParseNodePtr> Match(const TokenSpan& span, ParseChart* chart) override {
    const size_t mark = chart->Mark();
    // The whole span as a single repetition; the loop below adds the readings with two or more.
    ZUD_ASSIGN_OR_RETURN(ParseNodePtr whole, chart->Match(child_, span));
    chart->Add(std::move(whole));
    for (int32_t k = span.begin + 1; k < span.end; ++k) {
      ZUD_ASSIGN_OR_RETURN(ParseNodePtr first, chart->Match(child_, SubSpan(span, span.begin, k)));
      if (first == nullptr) continue;
      // The rest is matched by this same symbol over a span at least one token shorter, so the
      // recursion ends. Splitting off only the first repetition finds each sequence of repetitions
      // once: three one-token items come as [0, 1) followed by [1, 3).
      ZUD_ASSIGN_OR_RETURN(ParseNodePtr rest, chart->Match(this, SubSpan(span, k, span.end)));
      chart->Add(MakeSeqParseNode(std::move(first), std::move(rest)));
    }
    return chart->Combine(mark);
  }
  bool MatchesEmpty() const override { return true; }

 private:
  Symbol* child_;
};

// Chooses one branch per span and returns its answer unchanged, adding no node of its own.
// MatchesEmpty can be a constant because IfElse() refuses branches that match empty.
class IfElseSymbol final : public Symbol {
 public:
  IfElseSymbol(SpanPredicate predicate, Symbol* then_symbol, Symbol* else_symbol)
      : predicate_(std::move(predicate)), then_(then_symbol), else_(else_symbol) {}
  StatusOr<ParseNodePtr> Match(const TokenSpan& span, ParseChart* chart) override {
    return chart->Match(predicate_(span) ? then_ : else_, span);
  }
  bool MatchesEmpty() const override { return false; }

 private:
  SpanPredicate predicate_;
  Symbol* then_;
  Symbol* else_;
};

class TerminalSymbol final : public Symbol {
 public:
  explicit TerminalSymbol(std::unique_ptr<SpanMatcher> matcher) : matcher_(std::move(matcher)) {}
  StatusOr<ParseNodePtr> Match(const TokenSpan& span, ParseChart* chart) override {
    ZUD_ASSIGN_OR_RETURN(QueryTermList terms, matcher_->Match(span));
    const size_t mark = chart->Mark();
    // Each term the matcher returns becomes an alternative of its own; null ones are skipped.
    // Ownership passes from the matcher's list to a shared leaf.
    for (auto& term : terms) {
      if (term == nullptr) continue;
      chart->Add(MakeLeafParseNode(std::shared_ptr<QueryTerm>(std::move(term))));
    }
    return chart->Combine(mark);
  }
  bool MatchesEmpty() const override { return false; }

 private:
  std::unique_ptr<SpanMatcher> matcher_;
};

}  // namespace

ParseChart::Entry* ParseChart::At(const Symbol* symbol, const TokenSpan& span) {
  // Spans are numbered by end, then by begin: [0, 1) is 0, [0, 2) is 1, [1, 2) is 2, and [1, 3) is
  // 3 * 2 / 2 + 1 = 4. The end must be at least 1.
  const size_t place =
      static_cast<size_t>(span.end) * static_cast<size_t>(span.end - 1) / 2 +
      static_cast<size_t>(span.begin);
  // Growing the vector moves only the owning pointers, not the tables behind them, so entries held
  // by outer matches stay valid.
  if (place >= spans_.size()) spans_.resize(place + 1);
  std::unique_ptr<Entry[]>& table = spans_[place];
  if (table == nullptr) table = std::make_unique<Entry[]>(symbols_);
  return &table[symbol->index_];
}

StatusOr<ParseNodePtr> ParseChart::Match(Symbol* symbol, const TokenSpan& span) {
  // The tables never move, so the entry stays valid while the symbol matches.
  Entry* entry = At(symbol, span);
  // While the pair is being matched its answer is null, so that a grammar whose rules reach
  // the same pair again through empty-matching parts gets no parse there instead of
  // recursing without end.
  if (entry->parse == parse_) return entry->answer;
  entry->parse = parse_;
  touched_.push_back(entry);
  StatusOr<ParseNodePtr> answer = symbol->Match(span, this);
  if (!answer.ok()) {
    // No parse has the number 0, so the failed pair isn't mistaken for one that was answered with
    // null.
    entry->parse = 0;
    return answer;
  }
  entry->answer = answer.value();
  return answer;
}

ParseNodePtr ParseChart::Combine(size_t mark) {
  ParseNodePtr node;
  // Only answers above the mark belong to the caller; those below are still being collected by
  // outer matches.
  const size_t count = answers_.size() - mark;
  if (count == 1) {
    node = std::move(answers_.back());
  } else if (count > 1) {
    node = MakeAltParseNode(
        std::vector<ParseNodePtr>(std::make_move_iterator(answers_.begin() + mark),
                                  std::make_move_iterator(answers_.end())));
  }
  answers_.resize(mark);
  return node;
}

void ParseChart::Begin(size_t symbols) {
  // Tables have one entry per symbol, so a changed symbol count makes them unusable. At UINT32_MAX
  // they are dropped as well: the counter would wrap, and entries of old parses could then pass
  // for current ones.
  if (symbols != symbols_ || parse_ == UINT32_MAX) {
    spans_.clear();
    symbols_ = symbols;
    parse_ = 0;
  }
  ++parse_;
}

void ParseChart::End() {
  // Must come before spans_ is cut below, because these pointers lead into its tables.
  for (Entry* entry : touched_) entry->answer.reset();
  touched_.clear();
  // Answers remain here when an error left a Match before its Combine.
  answers_.clear();
  // The tables of queries up to 16 tokens are kept for the next parse.
  constexpr size_t kKeptSpans = 16 * 17 / 2;
  // The 136 places kept are exactly the spans ending at 16 or earlier; the last, [15, 16), has
  // place 16 * 15 / 2 + 15 = 135.
  if (spans_.size() > kKeptSpans) spans_.resize(kKeptSpans);
}

Grammar::Grammar() {
  // The order matters: these two must get the ids kFailSymbol and kEmptySymbol.
  AddSymbol(std::make_unique<FailSymbol>());
  AddSymbol(std::make_unique<EmptySymbol>());
}

Grammar::~Grammar() = default;

SymbolId Grammar::AddSymbol(std::unique_ptr<Symbol> symbol) {
  // Equals the id returned below; the chart uses it as the position in each span's table.
  symbol->index_ = symbols_.size();
  symbols_.push_back(std::move(symbol));
  return static_cast<SymbolId>(symbols_.size() - 1);
}

Symbol* Grammar::LookupSymbol(SymbolId id) {
  if (id < 0 || static_cast<size_t>(id) >= symbols_.size()) {
    errors_.push_back("Unknown symbol used: " + std::to_string(id));
    return symbols_[kFailSymbol].get();
  }
  return symbols_[static_cast<size_t>(id)].get();
}

SymbolId Grammar::Seq(const std::vector<SymbolId>& ids) {
  if (ids.empty()) {
    errors_.push_back("Seq() requires at least one symbol");
    return kFailSymbol;
  }
  SymbolId result = ids.front();
  for (size_t i = 1; i < ids.size(); ++i) {
    Symbol* first = LookupSymbol(result);
    Symbol* second = LookupSymbol(ids[i]);
    // Three ids a, b, c make two symbols, (a b) and then ((a b) c); the last one's id is the
    // result.
    result = AddSymbol(std::make_unique<SeqSymbol>(first, second));
  }
  return result;
}

SymbolId Grammar::Or(const std::vector<SymbolId>& ids) {
  if (ids.empty()) {
    errors_.push_back("Or() requires at least one symbol");
    return kFailSymbol;
  }
  if (ids.size() == 1) return ids.front();
  std::vector<Symbol*> children;
  children.reserve(ids.size());
  for (SymbolId id : ids) children.push_back(LookupSymbol(id));
  return AddSymbol(std::make_unique<OrSymbol>(std::move(children)));
}

SymbolId Grammar::IfElse(SpanPredicate predicate, SymbolId then_id, SymbolId else_id) {
  Symbol* then_symbol = LookupSymbol(then_id);
  Symbol* else_symbol = LookupSymbol(else_id);
  if (then_symbol->MatchesEmpty() || else_symbol->MatchesEmpty()) {
    errors_.push_back("IfElse() requires both symbols to not match empty string");
    return kFailSymbol;
  }
  return AddSymbol(std::make_unique<IfElseSymbol>(std::move(predicate), then_symbol, else_symbol));
}

SymbolId Grammar::If(SpanPredicate predicate, SymbolId id) {
  Symbol* then_symbol = LookupSymbol(id);
  // With the fail symbol as the other branch, a span the predicate rejects has no parse.
  return AddSymbol(std::make_unique<IfElseSymbol>(std::move(predicate), then_symbol,
                                                  symbols_[kFailSymbol].get()));
}

// Builds one symbol per set of items already read, from smaller sets to larger. For A once and B
// optional, state 1 reads A, state 2 reads B, and state 3 reads B A or A B; only states 1 and 3
// hold the required A, so the result is the choice of these two.
SymbolId Grammar::AnyOrder(const std::vector<AnyOrderItem>& items) {
  const size_t n = items.size();
  // The upper bound keeps the shift by n, and so the state count, within 64 bits.
  if (n == 0 || n > 63) {
    errors_.push_back("AnyOrder() requires between 1 and 63 symbols");
    return kFailSymbol;
  }
  uint64_t any_number = 0;  // items that may repeat anywhere
  uint64_t one_or_more = 0;
  uint64_t required = 0;    // items every accepted state holds
  for (size_t i = 0; i < n; ++i) {
    if (LookupSymbol(items[i].symbol)->MatchesEmpty()) {
      errors_.push_back("AnyOrder() requires symbols that don't match empty string");
      return kFailSymbol;
    }
    const uint64_t bit = uint64_t{1} << i;
    if (items[i].mode == RepeatMode::kAnyNumber) any_number |= bit;
    if (items[i].mode == RepeatMode::kOneOrMore) one_or_more |= bit;
    if (items[i].mode == RepeatMode::kOnce || items[i].mode == RepeatMode::kOneOrMore) {
      required |= bit;
    }
  }
  // State m reads the items of mask m, each once in some order, followed by any repetitions
  // of the repeatable items; masks holding an any-number item are no state.
  const uint64_t states_count = uint64_t{1} << n;
  std::vector<SymbolId> states(states_count, -1);
  std::vector<SymbolId> results;
  for (uint64_t m = 0; m < states_count; ++m) {
    if ((m & any_number) != 0) continue;
    std::vector<SymbolId> alternatives;
    if (m == 0) alternatives.push_back(kEmptySymbol);
    for (size_t i = 0; i < n; ++i) {
      const uint64_t bit = uint64_t{1} << i;
      if ((m & bit) == 0 || states[m & ~bit] == -1) continue;
      // Item i is read last, after the other items of the mask. That smaller mask has a lower
      // number, so its state is already built.
      alternatives.push_back(Seq({states[m & ~bit], items[i].symbol}));
    }
    SymbolId state = Or(alternatives);
    // An any-number item may repeat after every state, including the empty one, but a one-or-more
    // item only once the mask holds it. As smaller states carry their own tail, repetitions can
    // also stand between the items.
    const uint64_t tail = any_number | (one_or_more & m);
    if (tail != 0) {
      std::vector<SymbolId> tail_ids;
      for (size_t i = 0; i < n; ++i) {
        if ((tail >> i) & 1) tail_ids.push_back(items[i].symbol);
      }
      const SymbolId repeated = Or(tail_ids);
      Symbol* repeated_symbol = LookupSymbol(repeated);
      SymbolId star = kFailSymbol;
      if (repeated_symbol->MatchesEmpty()) {
        errors_.push_back("Star() requires symbol that doesn't match empty string");
      } else {
        star = AddSymbol(std::make_unique<StarSymbol>(repeated_symbol));
      }
      state = Seq({state, star});
    }
    states[m] = state;
    if ((m & required) == required) results.push_back(state);
  }
  return Or(results);
}

SymbolId Grammar::Terminal(std::unique_ptr<SpanMatcher> matcher) {
  return AddSymbol(std::make_unique<TerminalSymbol>(std::move(matcher)));
}

StatusOr<std::vector<Derivation>> Grammar::Parse(SymbolId start,
                                                 const std::vector<QueryToken>& tokens) {
  if (!errors_.empty() || start <= kEmptySymbol || static_cast<size_t>(start) >= symbols_.size()) {
    return Status(kCodeFailure, 0);
  }
  std::vector<Derivation> derivations;
  // Must return before the chart is used, which has no place for an empty span.
  if (tokens.empty()) return derivations;
  if (chart_ == nullptr) chart_ = std::make_unique<ParseChart>();
  chart_->Begin(symbols_.size());
  const TokenSpan all{&tokens, 0, static_cast<int32_t>(tokens.size())};
  StatusOr<ParseNodePtr> root = chart_->Match(symbols_[static_cast<size_t>(start)].get(), all);
  // Runs before the status is looked at, so that a failed parse also leaves the chart ready for
  // the next one. The root keeps its nodes alive after the chart lets go of its answers.
  chart_->End();
  if (!root.ok()) return std::move(root).status();
  if (root.value() == nullptr) return derivations;
  // Counted on the shared forest, before Expand() writes out the derivations one by one.
  if (FoldedTermCount(*root.value()) > kMaxFoldedTerms) return Status(kCodeFailure, 0);
  derivations = root.value()->Expand();
  return derivations;
}

}  // namespace zud
