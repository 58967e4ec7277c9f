/*
 * Turns a span of query tokens into query terms by asking the term index, a text pattern or a word
 * dictionary. A matcher reads the span's text, and some also its typed form at the cursor; index
 * lookups go through the shared cache, where a null node means no term and not an error. In the
 * terms returned, BuildQueryNode gives the documents with their score, and Interpretations tells
 * how one document reads. Terms over index nodes keep one node under their own cursor for readings
 * and hand out copies of it for searching.
 */
#include "offline/search/query/span_matchers.h"

#include <cstring>
#include <set>
#include <utility>

#include "offline/search/query/span_text.h"
#include "proto/search/word_constraints.h"

namespace zud {
namespace {

constexpr double kNumberScore = -0.5;
constexpr double kPremiseScore = -0.6;

// Matched against the whole text: "A" by the first form, "B-12" and "c4" by the second, "12B" and
// "12 b" by the third, where the blank uses up one of the two optional non-digits.
LazyQuorl kPremisePattern = {"\\D|\\D-?\\d+|\\d+\\D?\\D?", 0, nullptr, {kOnceIdle}};

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A term over every document with a fixed score, reading each as one bare record.
class BareRecordTerm final : public QueryTerm {
 public:
  // The text is kept as a pointer, not copied, so it must outlive the term; the matchers below
  // pass string literals.
  BareRecordTerm(TermMatchKind kind, double score, const char* text)
      : kind_(kind), score_(score), text_(text) {}
  std::unique_ptr<QueryNode> BuildQueryNode() const override {
    return MakeAllDocsQueryNode(score_);
  }
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t) override {
    return std::vector<TermMatchList>{{TermMatch::Bare(kind_)}};
  }
  std::string DebugString() const override { return text_; }

 private:
  TermMatchKind kind_;
  double score_;
  const char* text_;
};

class PostalCodeTerm final : public QueryTerm {
 public:
  // node_ is declared before cursor_ and so is already filled when the cursor takes its pointer;
  // swapping the two members would give the cursor an unset node.
  PostalCodeTerm(std::string label, std::unique_ptr<RestrictNode> node, bool full_form)
      : label_(std::move(label)), node_(std::move(node)), cursor_(node_.get()),
        full_form_(full_form) {}
  std::unique_ptr<QueryNode> BuildQueryNode() const override { return node_->Copy(); }
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t doc_id) override {
    std::vector<TermMatchList> readings;
    // The node is the country's, so a reading says only that the document lies in that country;
    // the code itself is not looked up.
    if (cursor_.Contains(doc_id)) {
      readings.push_back({TermMatch::Bare(full_form_ ? kRegexpPostalCodeTerm
                                                     : kHighPrecisionPostalCodeTerm)});
    }
    return readings;
  }
  std::string DebugString() const override {
    return (full_form_ ? "regexp_postal_code:" : "high_precision_postal_code:") + label_;
  }

 private:
  std::string label_;
  std::unique_ptr<RestrictNode> node_;
  DocCursor cursor_;
  bool full_form_;
};

struct SpecialWordEntry {
  std::string label;
  std::unique_ptr<RestrictNode> country;          // null: no country restriction
  std::unique_ptr<RestrictNode> street_language;  // null: no street-language restriction
};

class SpecialWordTerm final : public QueryTerm {
 public:
  SpecialWordTerm(std::vector<SpecialWordEntry> entries, SpecialWordKind kind)
      : entries_(std::move(entries)), kind_(kind) {
    QueryNodeList alternatives;
    // Each entry becomes an AND of its restrictions, and the entries are joined by OR: {GB} and
    // {US, en} give GB OR (US AND en). The parts are clones because entries_ keeps its own nodes.
    for (const SpecialWordEntry& entry : entries_) {
      QueryNodeList parts;
      if (entry.country != nullptr) parts.push_back(entry.country->Clone());
      if (entry.street_language != nullptr) parts.push_back(entry.street_language->Clone());
      // A place that restricts nothing stands for every document; an AND over no node would
      // be the empty node and hide a word valid everywhere.
      alternatives.push_back(parts.empty() ? MakeAllDocsQueryNode(0.0)
                                           : MakeAndQueryNode(std::move(parts)));
    }
    // Without entries there is no node to put a cursor on: BuildQueryNode then gives the empty
    // node and Interpretations an error.
    if (!alternatives.empty()) {
      combined_ = MakeOrQueryNode(std::move(alternatives));
      cursor_ = std::make_unique<DocCursor>(combined_.get());
    }
  }
  std::unique_ptr<QueryNode> BuildQueryNode() const override {
    return combined_ != nullptr ? combined_->Clone() : MakeEmptyQueryNode();
  }
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t doc_id) override {
    if (cursor_ == nullptr) return Status(kCodeFailure, 0);
    std::vector<TermMatchList> readings;
    // One empty reading is not the same as no reading: the document matches, but the word adds no
    // record of its own.
    if (cursor_->Contains(doc_id)) readings.emplace_back();
    return readings;
  }
  std::string DebugString() const override {
    std::string text = std::string("special_word:") + SpecialWordKindName(kind_) + ":";
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i > 0) text += ",";
      text += entries_[i].label;
    }
    return text;
  }

 private:
  std::vector<SpecialWordEntry> entries_;
  SpecialWordKind kind_;
  std::unique_ptr<QueryNode> combined_;
  std::unique_ptr<DocCursor> cursor_;
};

// The readers live on inside the term after this call, so they capture text and is_prefix by
// value. They may read the payload because IndexTerm calls them only for a document that Contains
// has found.
IndexTermReader ReaderFor(IndexTermMode mode, const std::string& text, bool is_prefix) {
  switch (mode) {
    case IndexTermMode::kDirect:
      return [text, is_prefix](uint64_t doc, RestrictNode*, std::vector<TermMatchList>* out) {
        out->push_back({TermMatch::Doc(doc, true, text, is_prefix)});
      };
    case IndexTermMode::kCategory:
      return [](uint64_t doc, RestrictNode* node, std::vector<TermMatchList>* out) {
        PostingToken token;
        node->Payload(&token);
        out->push_back({TermMatch::Category(doc, FloatBits(token.name_attachment().score()))});
      };
    case IndexTermMode::kRelated:
      // Related documents live in the document's shard; the payload gives their low 32 bits.
      return [text, is_prefix](uint64_t doc, RestrictNode* node, std::vector<TermMatchList>* out) {
        PostingToken token;
        node->Payload(&token);
        for (uint32_t id : token.rel_attachment().doc_numbers()) {
          // Document (2 << 32) | 5 with id 8 gives (2 << 32) | 8. A payload without ids adds no
          // reading at all.
          const uint64_t related = (doc & ~uint64_t{0xFFFFFFFF}) | id;
          out->push_back({TermMatch::Doc(related, false, text, is_prefix)});
        }
      };
    case IndexTermMode::kRelNum:
      break;
  }
  // Reached for kRelNum, which needs neither the document nor its payload.
  return [](uint64_t, RestrictNode*, std::vector<TermMatchList>* out) {
    out->push_back({TermMatch::Bare(kRelNumTerm)});
  };
}

bool AllDigits(const std::string& text) {
  // Without this check the loop below would accept an empty text.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

IndexTerm::IndexTerm(std::string label, std::unique_ptr<RestrictNode> node,
                     IndexTermReader reader)
    : label_(std::move(label)), node_(std::move(node)), cursor_(node_.get()),
      reader_(std::move(reader)) {}

StatusOr<std::vector<TermMatchList>> IndexTerm::Interpretations(uint64_t doc_id) {
  std::vector<TermMatchList> readings;
  // Contains has to come first: it places the node on the document whose payload the reader takes.
  if (cursor_.Contains(doc_id)) reader_(doc_id, node_.get(), &readings);
  return readings;
}

std::unique_ptr<QueryTerm> MakeIndexTerm(const std::string& field, IndexTermMode mode,
                                         const std::string& text, bool is_prefix,
                                         std::unique_ptr<RestrictNode> node) {
  std::string label = field + ":" + text + (is_prefix ? "..." : "");
  // These two modes are scored by the payload; kRelated and kRelNum keep the plain node. The
  // reader is later given the wrapped node and asks that one for the payload.
  if (mode == IndexTermMode::kDirect || mode == IndexTermMode::kCategory) {
    node = MakePayloadScoredNode(std::move(node));
  }
  return std::make_unique<IndexTerm>(std::move(label), std::move(node),
                                     ReaderFor(mode, text, is_prefix));
}

IndexTermMatcher::IndexTermMatcher(TermLookupCache* cache, std::string field, IndexTermMode mode)
    : cache_(cache), field_(std::move(field)), mode_(mode) {
  cache_->Define(field_);
}

StatusOr<QueryTermList> IndexTermMatcher::Match(const TokenSpan& span) {
  QueryTermList terms;
  const std::string text = SpanText(span);
  if (AtCursor(span)) {
    const std::string prefix = SpanPrefixText(span);
    // At the cursor the text may be a finished word or the start of one, so both forms are
    // fetched, and either may be missing without the other.
    ZUD_ASSIGN_OR_RETURN(auto nodes, cache_->LookupBoth(field_, text, prefix));
    if (nodes.first != nullptr) {
      terms.push_back(MakeIndexTerm(field_, mode_, text, false, std::move(nodes.first)));
    }
    if (nodes.second != nullptr) {
      terms.push_back(MakeIndexTerm(field_, mode_, prefix, true, std::move(nodes.second)));
    }
    return terms;
  }
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<RestrictNode> node, cache_->Lookup(field_, text, false));
  if (node != nullptr) {
    terms.push_back(MakeIndexTerm(field_, mode_, text, false, std::move(node)));
  }
  return terms;
}

StatusOr<QueryTermList> NumberMatcher::Match(const TokenSpan& span) {
  QueryTermList terms;
  // The tokens are joined before the test, so 1 and 2 as two tokens give a text with a blank in it
  // and no term. The typed form at the cursor plays no part.
  if (AllDigits(SpanText(span))) {
    terms.push_back(std::make_unique<BareRecordTerm>(kRegexpTerm, kNumberScore, "regexp_number"));
  }
  return terms;
}

StatusOr<QueryTermList> RangeMatcher::Match(const TokenSpan& span) {
  std::vector<RangeCandidate> candidates = RangeCandidates(SpanText(span), false);
  if (AtCursor(span)) {
    for (RangeCandidate& c : RangeCandidates(SpanPrefixText(span), true)) {
      candidates.push_back(std::move(c));
    }
  }
  QueryTermList terms;
  for (const RangeCandidate& c : candidates) {
    ZUD_ASSIGN_OR_RETURN(std::unique_ptr<RestrictNode> node,
                         cache_->Lookup("range", c.text, c.is_prefix));
    if (node == nullptr) continue;
    // The reader outlives the candidate, so it captures copies. It reports the number of the
    // query, such as 123, even where the node was found under 12?.
    const int32_t number = c.number;
    const bool is_prefix = c.is_prefix;
    terms.push_back(std::make_unique<IndexTerm>(
        "range:" + c.text + (is_prefix ? "..." : ""), MakePayloadScoredNode(std::move(node)),
        [number, is_prefix](uint64_t doc, RestrictNode*, std::vector<TermMatchList>* out) {
          out->push_back({TermMatch::Range(doc, number, is_prefix)});
        }));
  }
  return terms;
}

bool IsPremiseDesignation(const std::string& text) {
  return Quorl::FullMatch(text, *kPremisePattern.LazyInitGet());
}

StatusOr<QueryTermList> PremiseMatcher::Match(const TokenSpan& span) {
  QueryTermList terms;
  // At most one term, even when both forms match, since score and record are the same for either.
  if (IsPremiseDesignation(SpanText(span)) ||
      (AtCursor(span) && IsPremiseDesignation(SpanPrefixText(span)))) {
    terms.push_back(
        std::make_unique<BareRecordTerm>(kRegexpPremiseTerm, kPremiseScore, "regexp_premise"));
  }
  return terms;
}

PostalCodeMatcher::PostalCodeMatcher(TermLookupCache* cache, const Quorl* pattern,
                                     std::string country, bool full_form)
    : cache_(cache), pattern_(pattern), country_(std::move(country)), full_form_(full_form) {
  cache_->Define("tag");
}

StatusOr<QueryTermList> PostalCodeMatcher::Match(const TokenSpan& span) {
  QueryTermList terms;
  const std::string text = SpanText(span);
  // The pattern has to cover the whole text: with four digits as the pattern, 12345 is refused.
  // The test comes before the index lookup, which is then spent only on real candidates.
  if (!Quorl::FullMatch(text, *pattern_)) return terms;
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<RestrictNode> node,
                       cache_->Lookup("tag", "country:" + country_, false));
  if (node == nullptr) return terms;  // no document of the country is loaded
  terms.push_back(
      std::make_unique<PostalCodeTerm>(country_ + ":" + text, std::move(node), full_form_));
  return terms;
}

const char* SpecialWordKindName(SpecialWordKind kind) {
  switch (kind) {
    case SpecialWordKind::kVisibleType:
      return "visible_type";
    case SpecialWordKind::kDirectional:
      return "directional";
    case SpecialWordKind::kPremise:
      return "premise";
    case SpecialWordKind::kStreetNumId:
      return "street_num_id";
  }
  return "";
}

SpecialWordMatcher::SpecialWordMatcher(const WordDictionary* dictionary, TermLookupCache* cache,
                                       bool before, SpecialWordKind kind)
    : dictionary_(dictionary), cache_(cache), before_(before), kind_(kind) {
  cache_->Define("tag");
}

StatusOr<QueryTermList> SpecialWordMatcher::Match(const TokenSpan& span) {
  const SpecialWordPosition position =
      before_ ? SpecialWordPosition::kBeforeName : SpecialWordPosition::kAfterName;
  // A set keeps a place once even if several records name it, and it sorts by country, then street
  // language, which fixes the order of the label.
  std::set<std::pair<std::string, std::string>> pairs;
  auto add = [&](std::string_view record) -> Status {
    ZUD_ASSIGN_OR_RETURN(std::vector<SpecialWordPlace> places,
                         SpecialWordPlaces(record, position));
    for (SpecialWordPlace& p : places) {
      pairs.emplace(std::move(p.country), std::move(p.street_language));
    }
    return Status();
  };
  const std::string text = SpanText(span);
  ZUD_ASSIGN_OR_RETURN(WordLookup word, dictionary_->Lookup(text));
  // Only the word itself: a longer word sharing the text is read only at the cursor, below.
  if (word.found && word.suffix.empty() && word.has_entry) ZUD_RETURN_IF_ERROR(add(word.record));
  if (AtCursor(span)) {
    std::unique_ptr<TermIterator> it = dictionary_->NewPrefixIterator(SpanPrefixText(span));
    if (it == nullptr) return Status(kCodeFailure, 0);
    for (; !it->done(); it->Next()) {
      // The word itself was handled above, so only the other words sharing the typed form are
      // added here.
      if (it->key() == text) continue;
      const auto value = it->value();
      ZUD_RETURN_IF_ERROR(add(std::string_view(value.first, value.second)));
    }
    // The end of the loop does not tell a full walk from a broken one, so the status is checked
    // before the pairs are used.
    if (!it->status().ok()) return Status(kCodeFailure, 0);
  }

  std::vector<SpecialWordEntry> entries;
  for (const auto& [country, language] : pairs) {
    SpecialWordEntry entry;
    if (!country.empty()) {
      ZUD_ASSIGN_OR_RETURN(entry.country, cache_->Lookup("tag", "country:" + country, false));
      // In an entry a null node means no restriction, so a country without documents must drop the
      // pair here. If it were kept, the word would match in other countries too.
      if (entry.country == nullptr) continue;
    }
    if (!language.empty()) {
      ZUD_ASSIGN_OR_RETURN(entry.street_language,
                           cache_->Lookup("tag", "street_language:" + language, false));
      if (entry.street_language == nullptr) continue;
    }
    if (!country.empty() && !language.empty()) {
      // Language and country together give "en:US"; otherwise the label is the one that is set, or
      // empty for a place without restrictions.
      entry.label = language + ":" + country;
    } else {
      entry.label = country.empty() ? language : country;
    }
    entries.push_back(std::move(entry));
  }
  QueryTermList terms;
  if (!entries.empty()) {
    terms.push_back(std::make_unique<SpecialWordTerm>(std::move(entries), kind_));
  }
  return terms;
}

}  // namespace zud
