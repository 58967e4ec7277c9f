// ResultFormatter: turns one formatted address of a feature into at most a title line or two
// address lines of display pieces. It picks the address that best matches the reading, binds
// the reading's terms to the address terms, turns the terms into pieces (looking up the names
// of referenced features), drops the country of the user's own region, and arranges the pieces
// into lines: empty and repeated pieces go, one connector stays between neighbours, only the
// most important line breaks survive, and empty separators get a text suited to the script of
// the pieces beside them.
//
// CandidateRemovalPredicate is the test FilterCandidates applies to each piece.
//
// Thread-safety: after Create a formatter holds no changing state; any thread may call it.
#ifndef ZUD_OFFLINE_SEARCH_RESULTS_RESULT_FORMATTER_H_
#define ZUD_OFFLINE_SEARCH_RESULTS_RESULT_FORMATTER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "offline/search/address_terms.h"
#include "offline/search/index/feature.h"
#include "offline/search/index/feature_data_decoders.h"
#include "offline/search/query/query_interpretation.h"
#include "offline/search/query/term_match.h"
#include "util/statusor.h"

namespace zud {

// An address term with the term of the reading bound to it, if any.
struct BoundAddressTerm {
  FieldValue value;
  std::optional<TermMatch> match;
};

// The pieces of one address and the region of its country ("" when none or ambiguous).
struct AddressCandidates {
  std::vector<ResultCandidate> candidates;
  std::string address_region;
};

// The searcher's feature by document key (FeatureStore::GetFeature or a stand-in).
using FeatureLookup = std::function<StatusOr<std::shared_ptr<const Feature>>(uint64_t key)>;

// True when a piece is to be dropped: a text piece of a type in family 0x21 (a country) that is
// not a prefix piece, and is either not matched or matched while `*keep_matched` is false.
// Separators and line breaks are never dropped.
class CandidateRemovalPredicate {
 public:
  // `keep_matched` is borrowed and must outlive the predicate.
  explicit CandidateRemovalPredicate(const bool* keep_matched) : keep_matched_(keep_matched) {}
  bool operator()(const ResultCandidate& candidate) const;

 private:
  const bool* keep_matched_;
};

class ResultFormatter {
 public:
  // A formatter whose separators by script are: Arabic (2) "، ", Thai (38), Japanese (105) and
  // Korean (119) " ", simplified (73) and traditional (74) Han the empty text.
  static std::unique_ptr<ResultFormatter> Create();

  virtual ~ResultFormatter() = default;

  // The index of the address whose document keys hold most of the documents of the reading's
  // DOC, CAT and RANGE terms (every key counts); the first of equals, 0 when all count 0, -1
  // for no address.
  virtual int32_t SelectAddress(const std::vector<FieldList>& addresses,
                                const QueryInterpretation& interpretation) const;

  // The terms of `address` in order, with the reading's terms bound: literals to the REL_NUM
  // term of a related-number reading, ranges to the RANGE term of a house-number reading,
  // references to the first DOC/CAT/RANGE term of their document. Unbound literals and
  // references are kept only when the address says to show them unmatched. A range outside a
  // house-number reading, and a term index past the reading's terms, fail with
  // Status(kCodeFailure, 0).
  virtual StatusOr<std::vector<BoundAddressTerm>> BindAddressTerms(
      const FieldList& address, const QueryInterpretation* interpretation) const;

  // One piece per bound term. A range needs a bound term and a house-number reading; a
  // reference names its feature by one of its original names. Failures are
  // Status(kCodeFailure, 0), except that feature look-ups and name matches pass their own.
  virtual StatusOr<AddressCandidates> MakeCandidates(const std::vector<BoundAddressTerm>& terms,
                                                     const QueryInterpretation* interpretation,
                                                     const FeatureLookup& features,
                                                     bool alternative) const;

  // The pieces laid into at most `max_lines` lines (at least one, possibly empty), text
  // pieces and separators only. `request_language` chooses the text of empty separators
  // between pieces without language.
  virtual StatusOr<std::vector<CandidateLine>> ArrangeLines(
      const std::vector<ResultCandidate>& candidates, int32_t max_lines,
      const std::string& request_language) const;

  // Unchanged when the regions differ; otherwise without the pieces CandidateRemovalPredicate
  // drops.
  virtual std::vector<ResultCandidate> FilterCandidates(std::vector<ResultCandidate> candidates,
                                                        bool keep_matched,
                                                        const std::string& request_region,
                                                        const std::string& address_region) const;

  // The separator for the script of `language` (named in the tag or likely for it); ", " for
  // a script without entry.
  std::string SeparatorFor(const std::string& language) const;

 protected:
  ResultFormatter();

 private:
  std::map<int32_t, std::string> separator_by_script_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_RESULTS_RESULT_FORMATTER_H_
