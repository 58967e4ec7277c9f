// AddressInterpreter: how a parsed query reads for each retrieved document. It holds the
// query-term tree and the retrieval node of one query; Interpret classifies every reading of a
// document, resolves the documents it names through the features, and for a house-number
// range chooses and places the best candidate among the street's ranges.
//
// One query, one thread; Interpret does not change the interpreter.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_ADDRESS_INTERPRETER_H_
#define ZUD_OFFLINE_SEARCH_QUERY_ADDRESS_INTERPRETER_H_

#include <cstdint>
#include <map>
#include <memory>

#include "offline/search/index/feature.h"
#include "offline/search/query/query_interpretation.h"
#include "offline/search/query/query_node.h"
#include "offline/search/query/query_term.h"
#include "util/geometry/s2latlng.h"
#include "util/statusor.h"

namespace zud {

// Type categories of the interpretation.
constexpr uint32_t kStreetCategory = 0x11;
constexpr uint32_t kAnchorCategory = 9;

// What the interpreter reads of the index's features; the searcher adapts its feature store.
class AddressFeatureSource {
 public:
  virtual ~AddressFeatureSource() = default;
  virtual StatusOr<std::shared_ptr<const Feature>> GetFeature(uint64_t doc_id) = 0;
  // For an anchor document, the street document it belongs to.
  virtual StatusOr<uint64_t> GetLinkedDocId(uint64_t doc_id) = 0;
  // The feature's house numbers with known positions (radians); empty when it has none.
  virtual std::map<int32_t, S2LatLng> KnownHouseNumbers(const Feature& feature) = 0;
};

// Whether `type` is `category` or one of its subtypes (one hexadecimal digit per level).
inline bool IsFeatureTypeIn(uint32_t type, uint32_t category) {
  return IsFeatureTypeInFamily(type, category);
}

// a ranks before b: no street mismatch first, then the higher score, then not expanded, then
// the shorter number text; equals answer false.
bool ParseCandidateLess(const HouseNumberCandidate& a, const HouseNumberCandidate& b);

// The candidate of house number `n` in `range` of `feature`, with `known` the feature's known
// numbers; `street_hint` (0: none) is the reading's street document. Typed leading digits
// (`is_prefix`, n > 0) are completed to the first number of the range they begin.
HouseNumberCandidate BuildHouseNumberCandidate(const Feature& feature,
                                               const NumberRangeRecord& range,
                                               const std::map<int32_t, S2LatLng>& known,
                                               int32_t n, bool is_prefix, uint64_t street_hint,
                                               int32_t range_term, int32_t street_term);

class AddressInterpreter {
 public:
  // `source` is not owned and must outlive the interpreter.
  AddressInterpreter(std::unique_ptr<QueryTerm> tree, std::unique_ptr<QueryNode> node,
                     AddressFeatureSource* source);
  virtual ~AddressInterpreter() = default;

  // The retrieval node (kept by the interpreter).
  virtual QueryNode* GetQueryNode() { return node_.get(); }
  // The readings of `doc_id`, in reading order; a reading naming one document twice is
  // skipped. Failures of the tree or the features come back unchanged; a REGEXP reading
  // without street and a range whose feature lists no ranges fail with Status(kCodeFailure, 0).
  virtual StatusOr<InterpretationSet> Interpret(uint64_t doc_id);

  // The query-term tree; null for the empty interpreter.
  QueryTerm* tree() const { return tree_.get(); }

 private:
  std::unique_ptr<QueryTerm> tree_;
  std::unique_ptr<QueryNode> node_;
  AddressFeatureSource* source_;
};

// The interpreter of a query without readings: an empty node; Interpret always fails with
// Status(kCodeFailure, 0).
class EmptyAddressInterpreter final : public AddressInterpreter {
 public:
  EmptyAddressInterpreter() : AddressInterpreter(nullptr, MakeEmptyQueryNode(), nullptr) {}
  StatusOr<InterpretationSet> Interpret(uint64_t doc_id) override;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_ADDRESS_INTERPRETER_H_
