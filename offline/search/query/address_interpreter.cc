/*
 * Explains why a document matched a query and, for a house number in an address range, estimates
 * where that number lies. Interpret asks the term tree for the document's readings, drops those
 * that use one document twice, and sorts each remaining one into a kind by the terms it holds. For
 * a range reading it builds one candidate per number range with BuildHouseNumberCandidate and
 * keeps the one that ParseCandidateLess ranks first. Location later picks the feature's own
 * position or the candidate's, depending on the focus term. Positions are stored in radians
 * throughout.
 */
#include "offline/search/query/address_interpreter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/query/house_number_interpolation.h"

namespace zud {
namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

// False also for NaN, which compares with nothing.
bool ValidPosition(const S2LatLng& p) {
  // The bounds are inclusive, so the poles and the 180th meridian pass.
  return std::fabs(p.lat().radians()) <= kHalfPi && std::fabs(p.lng().radians()) <= kPi;
}

// Testing the low bit also works for negative numbers, where x % 2 would give -1 for -3.
bool Odd(int64_t x) { return (x & 1) != 0; }

// Saturates where a plain cast would change the value: 3000000000 becomes 2147483647. Completion
// works in 64 bits, while known numbers and interpolation take 32.
int32_t ClampToInt32(int64_t x) {
  return static_cast<int32_t>(std::clamp<int64_t>(x, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Stores radians, which QueryInterpretation::Location reads back with FromRadians.
void Place(HouseNumberCandidate* c, const S2LatLng& p) {
  c->latitude = p.lat().radians();
  c->longitude = p.lng().radians();
}

// Makes the candidates of one range; they share `base_` and differ in number, position, score and
// expansion. Scores: 3 for a known number, 2 for one interpolated within the range, 1 for one
// within its bounds but on the wrong side, 0 for the feature's own position. It keeps references
// to the feature, range and known numbers, so it must not outlive them.
class CandidateBuilder {
 public:
  CandidateBuilder(const Feature& feature, const NumberRangeRecord& range,
                   const std::map<int32_t, S2LatLng>& known, HouseNumberCandidate base)
      : feature_(feature), range_(range), known_(known), base_(std::move(base)) {}

  HouseNumberCandidate Interpolated(int32_t score, int64_t number, bool expanded) const {
    HouseNumberCandidate c = Make(score, number, expanded);
    Place(&c, InterpolateHouseNumber(feature_, range_, ClampToInt32(number)));
    return c;
  }
  // A known number at its position, or interpolated when the position is not usable.
  HouseNumberCandidate Known(int32_t number, const S2LatLng& position, bool expanded) const {
    if (!ValidPosition(position)) {
      // The score stays 3: the number is still known, only its position is estimated.
      HouseNumberCandidate c = Interpolated(3, number, expanded);
      return c;
    }
    HouseNumberCandidate c = Make(3, number, expanded);
    Place(&c, position);
    return c;
  }
  HouseNumberCandidate AtFeature(int64_t number) const {
    HouseNumberCandidate c = Make(0, number, false);
    Place(&c, feature_.Location());
    return c;
  }
  // The first known number in [from, to], of `from`'s parity when the range keeps one side.
  const std::pair<const int32_t, S2LatLng>* FirstKnown(int64_t from, int64_t to) const {
    // Happens when moving to the right parity steps past the upper end.
    if (from > to) return nullptr;
    for (auto it = known_.lower_bound(ClampToInt32(from)); it != known_.end(); ++it) {
      if (it->first > to) break;
      // Matters only after clamping: when `from` is above the 32-bit maximum, lower_bound can land
      // on a smaller key.
      if (it->first < from) continue;
      if (range_.same_parity && Odd(it->first) != Odd(from)) continue;
      // Points into the map, so it holds only as long as the entry does.
      return &*it;
    }
    return nullptr;
  }

 private:
  HouseNumberCandidate Make(int32_t score, int64_t number, bool expanded) const {
    HouseNumberCandidate c = base_;
    c.score = score;
    c.number_text = std::to_string(number);
    c.expanded = expanded;
    return c;
  }

  const Feature& feature_;
  const NumberRangeRecord& range_;
  const std::map<int32_t, S2LatLng>& known_;
  HouseNumberCandidate base_;
};

}  // namespace

// True when `a` ranks ahead of `b`: the hinted street first, then the higher score, then a number
// as typed before a completed one, then the shorter text. Equal candidates give false both ways.
bool ParseCandidateLess(const HouseNumberCandidate& a, const HouseNumberCandidate& b) {
  if (a.street_mismatch != b.street_mismatch) return !a.street_mismatch;
  if (a.score != b.score) return a.score > b.score;
  if (a.expanded != b.expanded) return !a.expanded;
  return a.number_text.size() < b.number_text.size();
}

// Tries `n` itself within the range's bounds first, then, for a prefix, its completions by further
// digits, and otherwise returns the fallback.
HouseNumberCandidate BuildHouseNumberCandidate(const Feature& feature,
                                               const NumberRangeRecord& range,
                                               const std::map<int32_t, S2LatLng>& known,
                                               int32_t n, bool is_prefix, uint64_t street_hint,
                                               int32_t range_term, int32_t street_term) {
  HouseNumberCandidate base;
  // A hint of 0 means that no street is known; the range's own document is used and nothing can
  // mismatch.
  base.street_doc_id = street_hint != 0 ? street_hint : range.document;
  base.street_mismatch = street_hint != 0 && range.document != street_hint;
  base.range_term = range_term;
  base.street_term = street_term;
  const CandidateBuilder build(feature, range, known, base);
  HouseNumberCandidate fallback = build.AtFeature(n);
  // A range without numbers has no smallest or largest: the number stays at the feature.
  if (range.house_numbers.empty()) return fallback;
  const auto [lo_it, hi_it] =
      std::minmax_element(range.house_numbers.begin(), range.house_numbers.end());
  const int64_t lo = *lo_it;
  const int64_t hi = *hi_it;
  if (lo <= n && n <= hi) {
    if (range.same_parity && Odd(n) != Odd(hi)) {
      // Only a fallback, since a completion may still fit better. In an even range 2 to 40, a
      // typed prefix 3 scores 1 here, then completes to 30 with score 2, or 3 if a known number
      // lies in 30 to 39.
      fallback = build.Interpolated(1, n, false);
    } else {
      auto found = known.find(n);
      if (found != known.end()) return build.Known(n, found->second, false);
      return build.Interpolated(2, n, false);
    }
  }
  // Completion of typed leading digits; only a positive number has longer forms that grow.
  if (!is_prefix || n <= 0) return fallback;
  // [a, b] holds every number that extends `n` by the digits added so far: for 12 first 120 to
  // 129, then 1200 to 1299.
  int64_t a = n;
  int64_t b = n;
  while (true) {
    a *= 10;
    b = 10 * b + 9;
    // Longer completions are larger still, so none can fit. Since `a` grows tenfold each round,
    // this also ends the loop.
    if (a > hi) return fallback;
    if (lo <= a) {
      // Moves to the range's side of the street: with odd numbers 101 to 199 and prefix 12, `a` is
      // 120 and `m` becomes 121.
      const int64_t m = a + ((range.same_parity && Odd(a) != Odd(lo)) ? 1 : 0);
      if (const auto* x = build.FirstKnown(m, std::min(hi, b))) {
        return build.Known(x->first, x->second, true);
      }
      return build.Interpolated(2, m, true);
    }
    if (lo <= b) {  // a < lo <= b
      // `lo` belongs to the range, so it needs no parity step. With numbers 1250 to 1300 and
      // prefix 12, the second round has 1200 < 1250 <= 1299 and completes to 1250 unless a known
      // number is found.
      if (const auto* x = build.FirstKnown(lo, std::min(hi, b))) {
        return build.Known(x->first, x->second, true);
      }
      return build.Interpolated(2, lo, true);
    }
  }
}

AddressInterpreter::AddressInterpreter(std::unique_ptr<QueryTerm> tree,
                                       std::unique_ptr<QueryNode> node,
                                       AddressFeatureSource* source)
    : tree_(std::move(tree)), node_(std::move(node)), source_(source) {}

// Any failed lookup ends the whole call, not just the reading at hand.
StatusOr<InterpretationSet> AddressInterpreter::Interpret(uint64_t doc_id) {
  ZUD_ASSIGN_OR_RETURN(std::vector<TermMatchList> readings, tree_->Interpretations(doc_id));
  InterpretationSet set;
  set.doc_id = doc_id;
  for (TermMatchList& reading : readings) {
    std::set<uint64_t> docs;
    bool repeated = false;
    for (const TermMatch& m : reading) {
      // insert reports false when an earlier term already matched this document. Such a reading is
      // left out without an error, so the result can be empty.
      if (m.HasDocs() && !docs.insert(m.DocId()).second) repeated = true;
    }
    if (repeated) continue;

    // 0 stands for no street document and -1 for a term not seen. If several terms of one sort
    // occur, the last one wins.
    uint64_t street_doc = 0;
    int32_t street_term = -1;
    std::shared_ptr<const Feature> anchor;
    int32_t anchor_term = -1;
    int32_t range_term = -1;
    int32_t rel_num_term = -1;
    bool regexp = false;
    for (size_t i = 0; i < reading.size(); ++i) {
      const TermMatch& m = reading[i];
      const int32_t index = static_cast<int32_t>(i);
      switch (m.kind) {
        case kDocTerm: {
          ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature,
                               source_->GetFeature(m.DocId()));
          // Tested first, so a feature in both categories counts as a street.
          if (IsFeatureTypeIn(feature->Type(), kStreetCategory)) {
            street_doc = m.DocId();
            street_term = index;
          } else if (IsFeatureTypeIn(feature->Type(), kAnchorCategory)) {
            // Kept past the loop because its document key may be needed to find the street.
            anchor = std::move(feature);
            anchor_term = index;
          }
          break;
        }
        case kRangeTerm:
          range_term = index;
          break;
        case kRelNumTerm:
          rel_num_term = index;
          break;
        case kRegexpTerm:
          regexp = true;
          break;
        default:
          break;
      }
    }

    QueryInterpretation out;
    // The first direct term becomes the focus; without one, focus_term keeps its default.
    for (size_t i = 0; i < reading.size(); ++i) {
      if (reading[i].IsDirect()) {
        out.focus_term = static_cast<uint32_t>(i);
        break;
      }
    }
    // The order of these tests decides the kind: a related number outranks an anchor, and an
    // anchor outranks a typed or ranged number.
    if (rel_num_term >= 0) {
      out.kind = kRelatedNumber;
      out.rel_num_term = static_cast<uint32_t>(rel_num_term);
    } else if (anchor_term >= 0) {
      if (street_doc == 0) {
        // No term named the street, so it comes from the anchor's link; anchor_street_term then
        // stays -1.
        ZUD_ASSIGN_OR_RETURN(street_doc, source_->GetLinkedDocId(anchor->DocumentKey()));
      }
      out.kind = kOnStreet;
      out.street_doc_id = street_doc;
      out.anchor_term = static_cast<uint32_t>(anchor_term);
      out.anchor_street_term = street_term;
    } else if (range_term < 0 && !regexp) {
      out.kind = kPlain;
    } else if (range_term < 0) {
      // A typed number makes sense only together with a street term.
      if (street_term < 0) return Status(kCodeFailure, 0);
      out.kind = kNumberOnStreet;
      out.regexp_street_term = static_cast<uint32_t>(street_term);
    } else {
      const RangePayload& r = reading[static_cast<size_t>(range_term)].payload.range();
      ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature,
                           source_->GetFeature(reading[static_cast<size_t>(range_term)].DocId()));
      const std::vector<NumberRangeRecord> ranges = feature->NumberRanges();
      // Guarantees that the loop below runs at least once, so `best` is always filled.
      if (ranges.empty()) return Status(kCodeFailure, 0);
      const std::map<int32_t, S2LatLng> known = source_->KnownHouseNumbers(*feature);
      HouseNumberCandidate best;
      for (size_t k = 0; k < ranges.size(); ++k) {
        HouseNumberCandidate c =
            BuildHouseNumberCandidate(*feature, ranges[k], known, r.number, r.is_prefix,
                                      street_doc, range_term, street_term);
        // Only a strictly better candidate replaces `best`, so the earlier range wins a tie.
        if (k == 0 || ParseCandidateLess(c, best)) best = std::move(c);
      }
      out.kind = kHouseNumberRange;
      out.candidate = std::move(best);
    }
    // Moved last, because the code above still reads the terms. The stored term numbers index this
    // list, so its order must be kept.
    out.terms = std::move(reading);
    set.interpretations.push_back(std::move(out));
  }
  return set;
}

// This interpreter has no term tree to ask, so it overrides the base method and fails for every
// document.
StatusOr<InterpretationSet> EmptyAddressInterpreter::Interpret(uint64_t) {
  return Status(kCodeFailure, 0);
}

StatusOr<S2LatLng> QueryInterpretation::Location(const Feature& feature,
                                                 const QueryInterpretation* interpretation) {
  if (interpretation == nullptr) return feature.Location();
  // Also covers an interpretation without terms, whose focus index points at nothing.
  if (interpretation->focus_term >= interpretation->terms.size()) {
    return Status(kCodeFailure, 0);
  }
  switch (interpretation->terms[interpretation->focus_term].kind) {
    case kDocTerm:
    case kCategoryTerm:
      return feature.Location();
    // A house number lies at its estimated position, not at the feature's.
    case kRangeTerm:
      return S2LatLng::FromRadians(interpretation->candidate.latitude,
                                   interpretation->candidate.longitude);
    // The other kinds of term carry no position of their own.
    default:
      return Status(kCodeFailure, 0);
  }
}

}  // namespace zud
