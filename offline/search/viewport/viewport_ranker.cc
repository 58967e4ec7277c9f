/*
 * Turns the term matches and head feature of one interpretation into a RankScore, then settles a
 * request's scores against each other. Score adds up what TermScore gives each term, takes off the
 * head feature's penalty for the terms after the first, and adds the weighted boosts of whichever
 * viewport scorers exist. Adjust works on a set of such results and either drops pointers from it
 * or overwrites totals in place. RankerFactory chooses the scorers from the request's camera and
 * the context viewport.
 */
#include "offline/search/viewport/viewport_ranker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace zud {

namespace {

// Scores of the terms that carry no document of their own.
constexpr double kRelNumScore = 0.51;
constexpr double kRegexpScore = 0.010000000000000009;  // 0.51 - 0.5
constexpr double kHighPrecisionPostalCodeScore = 0.41000000000000003;  // 0.51 - 0.1
constexpr double kRegexpPostalCodeScore = 0.10999999999999999;  // 0.51 - 0.4
constexpr double kRegexpPremiseScore = -0.09;
constexpr double kRegexpSubPremiseScore = -0.39;

// A house number of a range starts from the REL_NUM score (the REGEXP one when the range
// belongs to another street) and loses by how the number was placed.
constexpr double kOutsideRangePenalty = 0.4;     // placement 0: at the feature
constexpr double kWrongSidePenalty = 0.2;        // placement 1
constexpr double kInterpolatedPenalty = 0.15;    // placement 2

Status Failure() { return Status(kCodeFailure, 0); }

// Copies the bit pattern rather than converting the number: 0x3E800000 becomes 0.25. memcpy avoids
// the undefined behaviour of reading an integer through a float pointer.
float FloatFromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Takes the placement's penalty off the street-dependent base; other placements lose nothing.
// Placement 2 on the right street gives 0.51 - 0.15 = 0.36, placement 0 on another street 0.01 -
// 0.4 = -0.39, so a term can lower the sum.
double RangeScore(const HouseNumberCandidate& candidate) {
  double score = candidate.street_mismatch ? kRegexpScore : kRelNumScore;
  switch (candidate.score) {
    case 0: return score - kOutsideRangePenalty;
    case 1: return score - kWrongSidePenalty;
    case 2: return score - kInterpolatedPenalty;
    default: return score;
  }
}

}  // namespace

std::unique_ptr<ViewportRanker> ViewportRanker::Create(
    FeatureStore* features, std::unique_ptr<CameraViewport> camera_scorer,
    std::unique_ptr<CameraViewport> context_scorer, bool suggest) {
  return std::make_unique<ViewportRanker>(features, std::move(camera_scorer),
                                          std::move(context_scorer), suggest);
}

ViewportRanker::ViewportRanker(FeatureStore* features,
                               std::unique_ptr<CameraViewport> camera_scorer,
                               std::unique_ptr<CameraViewport> context_scorer, bool suggest)
    : features_(features),
      camera_scorer_(std::move(camera_scorer)),
      context_scorer_(std::move(context_scorer)),
      suggest_(suggest) {}

StatusOr<double> ViewportRanker::TermScore(const QueryInterpretation& interpretation,
                                           const TermMatch& term) const {
  switch (term.kind) {
    case kDocTerm: {
      ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature,
                           features_->GetFeature(term.payload.doc().doc_id));
      NameQuery query;
      query.term = term.payload.doc().text;
      query.prefix = term.payload.doc().is_prefix;
      ZUD_ASSIGN_OR_RETURN(std::vector<NameHit> hits, feature->MatchNames(query));
      // hits[0] below needs at least one hit. Starting from it rather than from 0 keeps a best
      // rank that is negative.
      if (hits.empty()) return Failure();
      float best = hits[0].hit_rank;
      for (const NameHit& hit : hits) best = std::max(best, hit.hit_rank);
      return static_cast<double>(best);
    }
    case kCategoryTerm:
      return static_cast<double>(FloatFromBits(term.payload.category().score_bits));
    case kRangeTerm:
      // The score comes from the interpretation's candidate, not from the term's payload, so other
      // kinds are refused.
      if (interpretation.kind != kHouseNumberRange) return Failure();
      return RangeScore(interpretation.candidate);
    case kRelNumTerm:
      return kRelNumScore;
    case kRegexpTerm:
    case kStopwordTerm:
      return kRegexpScore;
    case kHighPrecisionPostalCodeTerm:
      return kHighPrecisionPostalCodeScore;
    case kRegexpPostalCodeTerm:
      return kRegexpPostalCodeScore;
    case kRegexpPremiseTerm:
      return kRegexpPremiseScore;
    case kRegexpSubPremiseTerm:
      return kRegexpSubPremiseScore;
  }
  return Failure();
}

StatusOr<RankScore> ViewportRanker::Score(const QueryInterpretation& interpretation) const {
  RankScore result;
  bool has_category = false;
  bool has_document = false;
  for (const TermMatch& term : interpretation.terms) {
    has_category |= term.kind == kCategoryTerm;
    has_document |= term.kind == kDocTerm || term.kind == kRangeTerm;
  }
  // A RANGE term counts as a document here, so a category with a house-number range is 2. Adjust
  // reads this value to choose between pruning and rescoring.
  result.category = !has_category ? 0 : (has_document ? 2 : 1);

  ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> head,
                       features_->GetFeature(interpretation.HeadDocId()));
  const double penalty = head->TermPenalty();
  double sum = 0;
  for (const TermMatch& term : interpretation.terms) {
    ZUD_ASSIGN_OR_RETURN(double score, TermScore(interpretation, term));
    sum += score;
  }
  const double n = static_cast<double>(interpretation.terms.size());
  // A single term pays no penalty and each further one pays it once: 0.51 + 0.8 with a penalty of
  // 0.71 comes to 0.6.
  result.text = sum - (n - 1) * penalty;
  result.viewport = (camera_scorer_ ? kCameraWeight * camera_scorer_->Score(*head) : 0) +
                    (context_scorer_ ? kContextWeight * context_scorer_->Score(*head) : 0);
  result.total = result.text + result.viewport;
  return result;
}

// The set orders its members by pointer value, so writing a new total through a pointer leaves the
// set valid. Erasing removes the pointer only; the RankScore itself is not destroyed.
Status ViewportRanker::Adjust(std::set<RankScore*>* set) const {
  if (set->empty()) return Status();
  std::vector<RankScore*> members(set->begin(), set->end());
  const size_t top = std::min(members.size(), static_cast<size_t>(kTopCandidates));
  // A stable order keeps equal totals in set order, so a request ranks alike every time.
  std::stable_sort(members.begin(), members.end(),
                   [](const RankScore* a, const RankScore* b) { return a->total > b->total; });
  int plain_categories = 0;
  int document_categories = 0;
  for (size_t i = 0; i < top; ++i) {
    if (members[i]->category == 1) ++plain_categories;
    if (members[i]->category == 2) ++document_categories;
  }
  // Fewer than four members always end up here, whatever their categories.
  if (plain_categories + document_categories < 4) {
    // Suggest skips the pruning but not the rescoring further down.
    if (suggest_) return Status();
    double best = -std::numeric_limits<double>::max();
    for (const RankScore* member : *set) best = std::max(best, member->total);
    for (auto it = set->begin(); it != set->end();) {
      // With a best of 1.0, 0.96 stays (1.01) and 0.94 goes (0.99). The best member passes its own
      // test, so pruning does not empty the set.
      if ((*it)->total + kPruningMargin < best) {
        it = set->erase(it);
      } else {
        ++it;
      }
    }
    return Status();
  }
  // Two against two keeps the totals, and nothing is pruned on this path.
  if (plain_categories > document_categories) {
    for (RankScore* member : *set) {
      // Text 0.5 and viewport 0.1 give 0.225. The text field keeps its full value, so total is no
      // longer text + viewport. fma rounds once, so a separate multiply and add may differ in the
      // last bit.
      member->total = std::fma(kCategoryTextWeight, member->text, member->viewport);
    }
  }
  return Status();
}

// Without a table both scorers stay null, and the ranker then scores by text alone.
std::unique_ptr<ViewportRanker> RankerFactory::Make(const lumo_shared::geom::Camera* camera,
                                                    const S2LatLngRect& context_viewport,
                                                    bool suggest) const {
  std::unique_ptr<CameraViewport> camera_scorer;
  if (table_ != nullptr && camera != nullptr) {
    camera_scorer = CameraViewport::FromCamera(table_, *camera);
  }
  std::unique_ptr<CameraViewport> context_scorer;
  if (table_ != nullptr) context_scorer = CameraViewport::FromRect(table_, context_viewport);
  return ViewportRanker::Create(features_, std::move(camera_scorer), std::move(context_scorer),
                                suggest);
}

std::unique_ptr<ViewportRanker> RankerFactory::ForSearch(
    const zud::VelkinSearchRequestProto& request, const S2LatLngRect& context_viewport) const {
  // An unset camera goes in as null, since the accessor would hand back a default message that
  // looks like a real one.
  return Make(request.has_camera() ? &request.camera() : nullptr, context_viewport, false);
}

std::unique_ptr<ViewportRanker> RankerFactory::ForSuggest(
    const zud::VelkinSuggestRequestProto& request, const S2LatLngRect& context_viewport) const {
  return Make(request.has_camera() ? &request.camera() : nullptr, context_viewport, true);
}

std::unique_ptr<ViewportRanker> RankerFactory::ForPlaceDetails(
    const zud::VelkinPlaceDetailsRequestProto& request,
    const S2LatLngRect& context_viewport) const {
  return Make(request.has_camera() ? &request.camera() : nullptr, context_viewport, false);
}

}  // namespace zud
