// The span matchers of the address grammar's terminals and the query terms they answer with:
// index fields (IndexTermMatcher, four modes), house-number ranges (RangeMatcher), digit runs
// (NumberMatcher), premise numbers (PremiseMatcher), postal codes (PostalCodeMatcher) and
// special words (SpecialWordMatcher).
//
// Matchers borrow the query's TermLookupCache and define their field names in it when they are
// made; terms own copies of the restrict nodes they stand for. One query, one thread.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_SPAN_MATCHERS_H_
#define ZUD_OFFLINE_SEARCH_QUERY_SPAN_MATCHERS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "offline/search/query/restrict_node.h"
#include "offline/search/query/span_matcher.h"
#include "offline/search/query/term_lookup_cache.h"
#include "offline/search/query/word_dictionary.h"
#include "regex/quorl.h"

namespace zud {

// How an index term reads a document its node holds.
enum class IndexTermMode : int32_t {
  kDirect = 0,    // one direct DOC record; scored by the payload's name attachment
  kCategory = 1,  // one CAT record with the name-attachment bits; scored likewise
  kRelated = 2,   // one indirect DOC record per related id of the payload
  kRelNum = 3,    // one REL_NUM record
};

// Appends the readings of a document that the term's node stands on.
using IndexTermReader =
    std::function<void(uint64_t doc, RestrictNode* node, std::vector<TermMatchList>* out)>;

// A term over one restrict node: its documents, read by `reader`; prints its label.
class IndexTerm final : public QueryTerm {
 public:
  IndexTerm(std::string label, std::unique_ptr<RestrictNode> node, IndexTermReader reader);

  std::unique_ptr<QueryNode> BuildQueryNode() const override { return node_->Copy(); }
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t doc_id) override;
  std::string DebugString() const override { return label_; }

 private:
  std::string label_;
  std::unique_ptr<RestrictNode> node_;
  DocCursor cursor_;
  IndexTermReader reader_;
};

// The term of `node` for `text` under `field` in `mode`: label "field:text" (+ "..." for a
// prefix), modes 0 and 1 scored by the payload.
std::unique_ptr<QueryTerm> MakeIndexTerm(const std::string& field, IndexTermMode mode,
                                         const std::string& text, bool is_prefix,
                                         std::unique_ptr<RestrictNode> node);

class IndexTermMatcher final : public SpanMatcher {
 public:
  IndexTermMatcher(TermLookupCache* cache, std::string field, IndexTermMode mode);
  // The exact text's term, then (at the cursor) the prefix text's term.
  StatusOr<QueryTermList> Match(const TokenSpan& span) override;

 private:
  TermLookupCache* cache_;
  std::string field_;
  IndexTermMode mode_;
};

// One term (all documents, score -0.5, one REGEXP record) for a span of ASCII digits.
class NumberMatcher final : public SpanMatcher {
 public:
  StatusOr<QueryTermList> Match(const TokenSpan& span) override;
};

// The "range" terms of the span's number and of its "?" forms, each over the documents that
// list such a house-number range; every term reads a document as one RANGE record.
class RangeMatcher final : public SpanMatcher {
 public:
  explicit RangeMatcher(TermLookupCache* cache) : cache_(cache) {}
  StatusOr<QueryTermList> Match(const TokenSpan& span) override;

 private:
  TermLookupCache* cache_;
};

// Whether `text` is a premise (unit) designation: one non-digit, a non-digit and digits with
// an optional dash between them, or digits with up to two non-digits after them. The pattern
// is compiled once per process.
bool IsPremiseDesignation(const std::string& text);

// One term (all documents, score -0.6, one REGEXP_PREMISE record) for a premise designation.
class PremiseMatcher final : public SpanMatcher {
 public:
  StatusOr<QueryTermList> Match(const TokenSpan& span) override;
};

// A postal code of one country: the span's text must fully match `pattern` (not owned, kept
// by the process-wide postal table); the term restricts to the country's documents.
class PostalCodeMatcher final : public SpanMatcher {
 public:
  PostalCodeMatcher(TermLookupCache* cache, const Quorl* pattern, std::string country,
                    bool full_form);
  StatusOr<QueryTermList> Match(const TokenSpan& span) override;

 private:
  TermLookupCache* cache_;
  const Quorl* pattern_;
  std::string country_;
  bool full_form_;
};

enum class SpecialWordKind : int32_t {
  kVisibleType = 0,
  kDirectional = 1,
  kPremise = 2,
  kStreetNumId = 3,
};

// "visible_type", "directional", "premise", "street_num_id".
const char* SpecialWordKindName(SpecialWordKind kind);

// A word of a built-in dictionary, valid in the countries and street languages its
// constraints name at one position (before or after what it qualifies); the term restricts to
// such documents and reads them with one empty reading.
class SpecialWordMatcher final : public SpanMatcher {
 public:
  SpecialWordMatcher(const WordDictionary* dictionary, TermLookupCache* cache, bool before,
                     SpecialWordKind kind);
  StatusOr<QueryTermList> Match(const TokenSpan& span) override;

 private:
  const WordDictionary* dictionary_;
  TermLookupCache* cache_;
  bool before_;
  SpecialWordKind kind_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_SPAN_MATCHERS_H_
