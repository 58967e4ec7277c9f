// ViewportRanker: the score of one interpretation of a candidate document, mixing how well its
// terms matched with where its head feature lies relative to the request's viewports, and the
// adjustment of a request's scored set (pruning weak candidates, or letting the viewport
// decide for category queries). RankerFactory makes one ranker per request.
//
// A ranker belongs to one request on one thread; the factory is shared and immutable.
#ifndef ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_RANKER_H_
#define ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_RANKER_H_

#include <cstdint>
#include <memory>
#include <set>

#include "offline/search/index/feature.h"
#include "offline/search/index/feature_store.h"
#include "offline/search/query/query_interpretation.h"
#include "offline/search/viewport/camera_viewport.h"
#include "proto/client/viewport_boost.h"
#include "proto/client/zud_details.pb.h"
#include "proto/client/zud_search.pb.h"
#include "proto/client/zud_suggest.pb.h"
#include "util/geometry/s2latlngrect.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// What the ranker makes of one interpretation.
struct RankScore {
  double total = 0;     // text + viewport: the ranking score
  double text = 0;
  double viewport = 0;
  // 0 no category term; 1 category terms without a DOC or RANGE term; 2 with one.
  uint32_t category = 0;
};

class ViewportRanker {
 public:
  static constexpr double kCameraWeight = 1.15;
  static constexpr double kContextWeight = 0.45;
  static constexpr double kCategoryTextWeight = 0.25;
  // The single-precision 0.05, widened.
  static constexpr double kPruningMargin = 0.05000000074505806;
  static constexpr int kTopCandidates = 5;

  // Takes both scorers (either may be null). `features` is borrowed.
  static std::unique_ptr<ViewportRanker> Create(FeatureStore* features,
                                                std::unique_ptr<CameraViewport> camera_scorer,
                                                std::unique_ptr<CameraViewport> context_scorer,
                                                bool suggest);

  ViewportRanker(FeatureStore* features, std::unique_ptr<CameraViewport> camera_scorer,
                 std::unique_ptr<CameraViewport> context_scorer, bool suggest);
  virtual ~ViewportRanker() = default;

  // Fails (with the feature store's status, or code 2) when a feature cannot be read, a DOC
  // term's feature has no name hit for its text, or a RANGE term stands in an interpretation
  // that is not a house-number range.
  virtual StatusOr<RankScore> Score(const QueryInterpretation& interpretation) const;
  // Prunes `set` (members within 0.05 of the best stay; not for suggest) or, when at least
  // four of the five best are category queries mostly without a document term, rescores every
  // member to 0.25 text + viewport. Equal totals among the five best are taken in set order.
  // Always OK.
  virtual Status Adjust(std::set<RankScore*>* set) const;

  bool suggest() const { return suggest_; }
  const CameraViewport* camera_scorer() const { return camera_scorer_.get(); }
  const CameraViewport* context_scorer() const { return context_scorer_.get(); }

 private:
  StatusOr<double> TermScore(const QueryInterpretation& interpretation,
                             const TermMatch& term) const;

  FeatureStore* features_;
  std::unique_ptr<CameraViewport> camera_scorer_;
  std::unique_ptr<CameraViewport> context_scorer_;
  bool suggest_;
};

// Makes the ranker of each request. `features` and `table` (null when the controller has no
// boost table) are borrowed.
class RankerFactory {
 public:
  RankerFactory(FeatureStore* features, const ViewportBoostFunctionTable* table)
      : features_(features), table_(table) {}
  virtual ~RankerFactory() = default;

  // The camera scorer comes from the request's camera (field 2 of a search, field 3 of a
  // suggest or place-details request) when the table exists; the context scorer from
  // `context_viewport` unless its latitude interval is empty.
  virtual std::unique_ptr<ViewportRanker> ForSearch(const zud::VelkinSearchRequestProto& request,
                                                    const S2LatLngRect& context_viewport) const;
  virtual std::unique_ptr<ViewportRanker> ForSuggest(
      const zud::VelkinSuggestRequestProto& request, const S2LatLngRect& context_viewport) const;
  virtual std::unique_ptr<ViewportRanker> ForPlaceDetails(
      const zud::VelkinPlaceDetailsRequestProto& request,
      const S2LatLngRect& context_viewport) const;

 private:
  std::unique_ptr<ViewportRanker> Make(const lumo_shared::geom::Camera* camera,
                                       const S2LatLngRect& context_viewport, bool suggest) const;

  FeatureStore* features_;
  const ViewportBoostFunctionTable* table_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_RANKER_H_
