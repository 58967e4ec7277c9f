// Pieces of the address grammar: the street grammar (a full street name, or a name stem
// decorated with street-type and directional words), the sub-premise matcher (a unit
// designation restricted to documents with a sub-premise on one side of the house number) and
// the stopword matcher (noise words of the query's language and region).
//
// One query, one thread; the patterns are compiled once per process.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_STREET_GRAMMAR_H_
#define ZUD_OFFLINE_SEARCH_QUERY_STREET_GRAMMAR_H_

#include <memory>
#include <string>
#include <string_view>

#include "offline/search/query/grammar.h"
#include "offline/search/query/span_matcher.h"
#include "offline/search/query/term_lookup_cache.h"
#include "offline/search/query/word_dictionary.h"
#include "util/statusor.h"

namespace zud {

// Adds the street symbols to `grammar` and returns the last, the street. With `exact` the
// fields "street" and "street_stem" in the direct mode, else "rel_street" and
// "rel_street_stem" in the related mode. A stem alone is a street only at the cursor.
SymbolId BuildStreetGrammar(TermLookupCache* cache, bool exact,
                            const WordDictionary* street_types,
                            const WordDictionary* directionals, Grammar* grammar);

// A premise designation ("12B", "A", "B-12", also "12 b"); at the cursor its typed form
// counts too. The term restricts to documents tagged "sub_premise:after" (or ":before") at
// prescore -0.9 and reads each as one REGEXP_SUB_PREMISE record.
class SubPremiseMatcher final : public SpanMatcher {
 public:
  SubPremiseMatcher(TermLookupCache* cache, bool after);
  StatusOr<QueryTermList> Match(const TokenSpan& span) override;

 private:
  TermLookupCache* cache_;
  bool after_;
};

// A stopword of the dictionary for the query's language and region, a typed beginning of one
// at the cursor, or a lone non-digit character outside the ideographic scripts. The term
// matches every document at score -0.5 with one STOPWORD record.
class StopwordMatcher final : public SpanMatcher {
 public:
  // "pt-BR" is compared as "pt" and "zh-CN" as "zh"; other codes as given. The dictionary is
  // read only and shared by the queries of its owner, which must outlive the matcher.
  StopwordMatcher(const WordDictionary* dictionary, std::string language, std::string region);
  StatusOr<QueryTermList> Match(const TokenSpan& span) override;

  // Compares with these codes from now on (mapped as by the constructor): a grammar kept for
  // many queries sets each query's codes before parsing it.
  void SetCodes(std::string_view language, std::string_view region);

  const std::string& language() const { return language_; }
  const std::string& region() const { return region_; }

 private:
  const WordDictionary* dictionary_;
  std::string language_;
  std::string region_;
};

// Whether the constraint record makes its word a stopword for the matcher's codes.
// Status(kCodeFailure, 0) when the record does not parse.
StatusOr<bool> StopwordApplies(const StopwordMatcher& matcher, const std::string& record);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_STREET_GRAMMAR_H_
