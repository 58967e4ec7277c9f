/*
 * Builds the street part of the address grammar and implements two span matchers, one for
 * sub-premises and one for stopwords. A matcher turns a span into zero or one term; an empty list
 * means no match, while a failed lookup is returned as a status. Each term then supplies a query
 * node for retrieval and, per document, the readings of its span. Sub-premise nodes come from the
 * shared TermLookupCache, stopword decisions from a dictionary and the matcher's current language
 * and region codes.
 */
#include "offline/search/query/street_grammar.h"

#include <utility>

#include "offline/search/query/span_matchers.h"
#include "offline/search/query/span_text.h"
#include "proto/search/word_constraints.h"
#include "regex/quorl.h"
#include "tokenizer/char_classes.h"
#include "util/utf8/utf8.h"

namespace zud {
namespace {

constexpr double kStopwordScore = -0.5;

LazyQuorl kSingleNonDigit = {"\\D", 0, nullptr, {kOnceIdle}};

// Restricts to the documents of node_ and reads each of them as one bare match. node_ must stay
// declared before cursor_: members are initialized in declaration order, and cursor_ is built from
// node_.get(). BuildQueryNode hands out a clone, so the node under the cursor stays with the term.
// after_ only selects the debug text.
class SubPremiseTerm final : public QueryTerm {
 public:
  SubPremiseTerm(std::unique_ptr<QueryNode> node, bool after)
      : after_(after), node_(std::move(node)), cursor_(node_.get()) {}
  std::unique_ptr<QueryNode> BuildQueryNode() const override { return node_->Clone(); }
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t doc_id) override {
    std::vector<TermMatchList> readings;
    if (cursor_.Contains(doc_id)) readings.push_back({TermMatch::Bare(kRegexpSubPremiseTerm)});
    return readings;
  }
  std::string DebugString() const override {
    return after_ ? "regexp_sub_premise:after" : "regexp_sub_premise:before";
  }

 private:
  bool after_;
  std::unique_ptr<QueryNode> node_;
  DocCursor cursor_;
};

// Needs no node or cursor: every document matches, so the document id is ignored and the reading
// is the same each time.
class StopwordTerm final : public QueryTerm {
 public:
  std::unique_ptr<QueryNode> BuildQueryNode() const override {
    return MakeAllDocsQueryNode(kStopwordScore);
  }
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t) override {
    return std::vector<TermMatchList>{{TermMatch::Bare(kStopwordTerm)}};
  }
  std::string DebugString() const override { return "stopword"; }
};

// One character that is no decimal digit and, lower-cased, no ideographic one.
bool IsLoneNonIdeographic(const std::string& text) {
  // Exactly one character may be present, so an empty text and a longer word both fail here; "-"
  // passes and "7" does not.
  if (!Quorl::FullMatch(text, *kSingleNonDigit.LazyInitGet())) return false;
  char32 rune = 0;
  if (Utf8DecodeRune(&rune, text.data(), text.size()) <= 0) return false;
  return !IsCjkRune(UnicodeToLower(rune));
}

}  // namespace

SymbolId BuildStreetGrammar(TermLookupCache* cache, bool exact,
                            const WordDictionary* street_types,
                            const WordDictionary* directionals, Grammar* g) {
  const IndexTermMode mode = exact ? IndexTermMode::kDirect : IndexTermMode::kRelated;
  auto word = [&](const WordDictionary* dictionary, bool before, SpecialWordKind kind) {
    return g->Terminal(std::make_unique<SpecialWordMatcher>(dictionary, cache, before, kind));
  };
  const SymbolId name = g->Terminal(
      std::make_unique<IndexTermMatcher>(cache, exact ? "street" : "rel_street", mode));
  const SymbolId stem = g->Terminal(
      std::make_unique<IndexTermMatcher>(cache, exact ? "street_stem" : "rel_street_stem", mode));
  const SymbolId type_before = word(street_types, true, SpecialWordKind::kVisibleType);
  const SymbolId type_after = word(street_types, false, SpecialWordKind::kVisibleType);
  const SymbolId dir_before = word(directionals, true, SpecialWordKind::kDirectional);
  const SymbolId dir_after = word(directionals, false, SpecialWordKind::kDirectional);
  // The type word stands on one side of the stem, not on both: with "st" as a street type, "main
  // st" is stem followed by type_after.
  const SymbolId typed = g->Or({g->Seq({type_before, stem}), g->Seq({stem, type_after})});
  const SymbolId directed = g->Or({g->Seq({dir_before, stem}), g->Seq({stem, dir_after}),
                                   g->Seq({dir_before, stem, dir_after})});
  // Directions wrap around the typed form, so they stand outside the type word: "n main st" is
  // dir_before followed by typed, which is itself stem and type_after.
  const SymbolId directed_typed =
      g->Or({g->Seq({dir_before, typed}), g->Seq({typed, dir_after}),
             g->Seq({dir_before, typed, dir_after})});
  const SymbolId decorated = g->Or({typed, directed, directed_typed});
  const SymbolId full = g->Or({name, decorated});
  // Contains every form of full, so being at the cursor only adds the bare stem and takes nothing
  // away.
  const SymbolId loose = g->Or({full, stem});
  return g->IfElse(AtCursor, loose, full);
}

SubPremiseMatcher::SubPremiseMatcher(TermLookupCache* cache, bool after)
    : cache_(cache), after_(after) {
  // Lookup fails for a name that was never defined, so this must precede the first Match. Defining
  // it again, as a second matcher on the same cache does, leaves the cached answers alone.
  cache_->Define("tag");
}

// The span's text only decides whether there is a term; the lookup uses a fixed tag text. All
// matching spans therefore share one cache entry per side.
StatusOr<QueryTermList> SubPremiseMatcher::Match(const TokenSpan& span) {
  QueryTermList terms;
  if (!IsPremiseDesignation(SpanText(span)) &&
      !(AtCursor(span) && IsPremiseDesignation(SpanPrefixText(span)))) {
    return terms;
  }
  ZUD_ASSIGN_OR_RETURN(
      std::unique_ptr<RestrictNode> node,
      cache_->Lookup("tag", after_ ? "sub_premise:after" : "sub_premise:before", false));
  // A null node means that no document carries the tag, which is no match rather than an error.
  if (node == nullptr) return terms;
  terms.push_back(std::make_unique<SubPremiseTerm>(WrapWithFixedPrescore(std::move(node)), after_));
  return terms;
}

StopwordMatcher::StopwordMatcher(const WordDictionary* dictionary, std::string language,
                                 std::string region)
    : dictionary_(dictionary) {
  SetCodes(language, region);
}

// Only these two exact codes are mapped; "pt-PT", for example, stays as it is. The codes are
// copied, so the views need not outlive the call.
void StopwordMatcher::SetCodes(std::string_view language, std::string_view region) {
  if (language == "pt-BR") {
    language_ = "pt";
  } else if (language == "zh-CN") {
    language_ = "zh";
  } else {
    language_.assign(language);
  }
  region_.assign(region);
}

// Calls the overload that takes the record first and the two codes after it, so this is no
// recursion.
StatusOr<bool> StopwordApplies(const StopwordMatcher& matcher, const std::string& record) {
  return StopwordApplies(record, matcher.language(), matcher.region());
}

// Tries three tests in turn: the whole text as a dictionary word, the dictionary words that begin
// with the typed prefix, then a lone character. A record that cannot be evaluated fails the whole
// call instead of counting as no stopword.
StatusOr<QueryTermList> StopwordMatcher::Match(const TokenSpan& span) {
  const std::string text = SpanText(span);
  bool stopword = false;
  // Each test runs only while the span is not yet a stopword.
  ZUD_ASSIGN_OR_RETURN(WordLookup word, dictionary_->Lookup(text));
  if (word.found && word.suffix.empty() && word.has_entry) {
    ZUD_ASSIGN_OR_RETURN(stopword, StopwordApplies(*this, word.record));
  }
  if (!stopword && AtCursor(span)) {
    std::unique_ptr<TermIterator> it = dictionary_->NewPrefixIterator(SpanPrefixText(span));
    if (it == nullptr) return Status(kCodeFailure, 0);
    for (; !stopword && !it->done(); it->Next()) {
      // The full text was already looked up above, so its key is skipped here.
      if (it->key() == text) continue;
      const auto value = it->value();
      ZUD_ASSIGN_OR_RETURN(stopword,
                           StopwordApplies(*this, std::string(value.first, value.second)));
    }
    // An iterator may also be done because it failed, so its status is checked before the absence
    // of a hit is believed.
    if (!it->status().ok()) return Status(kCodeFailure, 0);
  }
  // Needs no dictionary entry and tests the full text, not the typed prefix.
  if (!stopword) stopword = IsLoneNonIdeographic(text);
  QueryTermList terms;
  if (stopword) terms.push_back(std::make_unique<StopwordTerm>());
  return terms;
}

}  // namespace zud
