// The result writers: CachedPlaceWriter turns a cached place (a place the app saved) into a
// suggestion, a search result, a waypoint place or place details; ResultWriter does the same for
// an index hit by looking its feature up and letting the FeatureFormatter fill the message. Both
// write into caller-owned records; the records are what the result iterators hold.
//
// Writers serve one request on one thread.
#ifndef ZUD_OFFLINE_SEARCH_RESULTS_RESULT_WRITERS_H_
#define ZUD_OFFLINE_SEARCH_RESULTS_RESULT_WRITERS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "offline/search/index/feature.h"
#include "offline/search/index/feature_store.h"
#include "offline/search/query/query_interpretation.h"
#include "offline/search/results/feature_formatter.h"
#include "proto/client/zud_place.pb.h"
#include "proto/client/zud_suggest.pb.h"
#include "proto/search/debug.pb.h"
#include "proto/search/search_api_protos.pb.h"
#include "proto/search/waypoint.pb.h"
#include "util/geometry/s2latlngrect.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

using CachedPlace = ::lumo_zud_offline::search::CachedPlaceProto;
using PlaceDebugData = ::lumo_zud_offline::search::PlaceDebugDataProto;

// A cached place found for a query. `place` is borrowed from the request's cached places.
struct CachedHit {
  const CachedPlace* place = nullptr;
  double score = 0.0;
  int32_t count = 0;
  std::shared_ptr<const Feature> feature;  // may be null
};

struct SearchResultRecord {
  ::zud::VelkinPlaceProto place;
  S2LatLngRect viewport = S2LatLngRect::Empty();
  double score = 0.0;
  std::unique_ptr<PlaceDebugData> debug;  // null unless debugging
};

struct SuggestResultRecord {
  ::zud::SuggestionEntryProto entry;
  bool has_search_result = false;
  SearchResultRecord search_result;
  std::unique_ptr<PlaceDebugData> debug;  // of the entry; null unless debugging
};

struct WaypointResultRecord {
  WaypointPlace place;
};

class CachedPlaceWriter {
 public:
  explicit CachedPlaceWriter(std::unique_ptr<FeatureFormatter> formatter)
      : formatter_(std::move(formatter)) {}
  virtual ~CachedPlaceWriter() = default;

  // The entry with its suggestion, a search result and, for a place with an id, the
  // place-details and waypoint requests.
  virtual Status WriteSuggestion(const CachedHit& hit, const std::string& language,
                                 const std::string& region, SuggestResultRecord* record) const;
  virtual Status WriteSearchResult(const CachedHit& hit, const std::string& language,
                                   const std::string& region, SearchResultRecord* record) const;
  // An id-less place gets the id text "0x0:0x0" (readers rely on the field being present).
  virtual Status WriteWaypointPlace(const CachedHit& hit, const std::string& language,
                                    const std::string& region, WaypointResultRecord* record) const;
  virtual Status WritePlaceDetails(const CachedHit& hit, ::zud::VelkinPlaceProto* place) const;

 private:
  Status FillCachedPlace(const CachedHit& hit, ::zud::VelkinPlaceProto* place) const;

  std::unique_ptr<FeatureFormatter> formatter_;
};

class ResultWriter {
 public:
  // `store` is borrowed and must outlive the writer.
  ResultWriter(FeatureStore* store, std::unique_ptr<FeatureFormatter> formatter)
      : store_(store), formatter_(std::move(formatter)) {}
  virtual ~ResultWriter() = default;

  virtual Status WriteSuggestion(const ScoredInterpretation& hit, const std::string& language,
                                 const std::string& region, SuggestResultRecord* record) const;
  virtual Status WriteSearchResult(const ScoredInterpretation& hit, const std::string& language,
                                   const std::string& region, SearchResultRecord* record) const;
  // True when the document is a place (not a category, type families 0x12 and 0x11) and was
  // written; false leaves `place` untouched. A failed lookup returns its status.
  virtual StatusOr<bool> WritePlaceDetails(uint64_t document, const std::string& language,
                                           const std::string& region,
                                           ::zud::VelkinPlaceProto* place) const;
  virtual Status WriteWaypointFromHit(const ScoredInterpretation& hit,
                                      const std::string& language, const std::string& region,
                                      WaypointResultRecord* record) const;
  virtual StatusOr<bool> WriteWaypointForFeature(uint64_t document, const std::string& language,
                                                 const std::string& region,
                                                 WaypointPlace* place) const;

  // The feature of the hit's focus term (DOC, CAT or RANGE); another kind, or a focus past the
  // terms, is Status(kCodeFailure, 0).
  StatusOr<std::shared_ptr<const Feature>> FeatureForHit(const QueryInterpretation& hit) const;

 private:
  Status FillPlaceFromFeature(const Feature& feature, const QueryInterpretation* hit,
                              ::zud::VelkinPlaceProto* place, const std::string& language,
                              const std::string& region) const;
  Status FillWaypointFromFeature(const Feature& feature, const QueryInterpretation* hit,
                                 WaypointPlace* place, const std::string& language,
                                 const std::string& region) const;

  FeatureStore* store_;
  std::unique_ptr<FeatureFormatter> formatter_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_RESULTS_RESULT_WRITERS_H_
