// QueryInterpretation: the interpreter's reading of one retrieved document, with the chosen
// house-number candidate; ScoredInterpretation and its best-first order.
//
// Plain values: copies are deep, moves leave the source's strings and vectors empty.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_QUERY_INTERPRETATION_H_
#define ZUD_OFFLINE_SEARCH_QUERY_QUERY_INTERPRETATION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "offline/search/query/term_match.h"
#include "util/geometry/s2latlng.h"
#include "util/statusor.h"

namespace zud {

class Feature;

enum InterpretationKind : uint32_t {
  kNoInterpretation = 0,
  kPlain = 1,              // no REL_NUM, anchor, RANGE or REGEXP term
  kNumberOnStreet = 2,     // a REGEXP term and a street document
  kHouseNumberRange = 3,   // a RANGE term
  kRelatedNumber = 4,      // a REL_NUM term
  kOnStreet = 5,           // an anchor document
};

struct HouseNumberCandidate {
  // 0 outside the range (placed at the feature), 1 wrong side of the street, 2 interpolated,
  // 3 found among the street's known numbers.
  int32_t score = 0;
  std::string number_text;       // the house number in decimal
  bool street_mismatch = false;  // the range belongs to another street than the reading's
  uint64_t street_doc_id = 0;
  bool expanded = false;         // completed from typed leading digits
  int32_t range_term = 0;        // index of the RANGE term in the reading
  int32_t street_term = 0;       // index of the street document term, -1 when none
  double latitude = 0.0;         // radians
  double longitude = 0.0;        // radians
};

using ParseCandidate = HouseNumberCandidate;

struct QueryInterpretation {
  uint32_t focus_term = 0;  // the first direct term, 0 when none
  InterpretationKind kind = kNoInterpretation;
  uint32_t regexp_street_term = 0;  // kNumberOnStreet: the street document term
  HouseNumberCandidate candidate;   // kHouseNumberRange: the chosen candidate
  uint64_t street_doc_id = 0;       // kOnStreet: the street document
  uint32_t anchor_term = 0;         // kOnStreet: the anchor document term
  int32_t anchor_street_term = 0;   // kOnStreet: the street document term, -1 when none
  uint32_t rel_num_term = 0;        // kRelatedNumber: the REL_NUM term
  TermMatchList terms;              // the reading

  // Where a result stands: without an interpretation the feature's location; otherwise by
  // the kind of the focus term: DOC or CAT the feature's location, RANGE the candidate's
  // position. Another kind, or a focus past the terms, is Status(kCodeFailure, 0).
  static StatusOr<S2LatLng> Location(const Feature& feature,
                                     const QueryInterpretation* interpretation);

  // The document of the focus term; 0 when the focus lies outside `terms`.
  uint64_t HeadDocId() const {
    return focus_term < terms.size() ? terms[focus_term].docs() : 0;
  }
};

// The readings of one document, in reading order.
struct InterpretationSet {
  std::vector<QueryInterpretation> interpretations;
  uint64_t doc_id = 0;
};

struct ScoredInterpretation {
  QueryInterpretation interpretation;
  double score = 0.0;
};

// a ranks below b: a lower score, or on equal scores a larger head document.
struct ScoredInterpretationLess {
  bool operator()(const ScoredInterpretation& a, const ScoredInterpretation& b) const {
    if (a.score != b.score) return a.score < b.score;
    return a.interpretation.HeadDocId() > b.interpretation.HeadDocId();
  }
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_QUERY_INTERPRETATION_H_
