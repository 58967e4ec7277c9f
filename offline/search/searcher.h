// Searcher: the interface through which the search controller answers the five request kinds
// over one loaded offline index (OfflineSearcher), or over none (UnavailableSearcher).
//
// A searcher holds no lock: the controller serialises every call. Each request operation
// writes its answer into the caller's response; search and suggest may also fill a debug
// message (null: none).
#ifndef ZUD_OFFLINE_SEARCH_SEARCHER_H_
#define ZUD_OFFLINE_SEARCH_SEARCHER_H_

#include "offline/search/index/feature_store.h"
#include "offline/search/index/inverted_index.h"
#include "proto/client/offline_api_protos.pb.h"
#include "proto/client/zud_details.pb.h"
#include "proto/client/zud_search.pb.h"
#include "proto/client/zud_suggest.pb.h"
#include "proto/search/debug.pb.h"
#include "proto/search/waypoint.pb.h"
#include "util/status.h"

namespace zud {

class Searcher {
 public:
  using RequestContext = lumo_zud_offline::common::RequestContext;
  using DebugData = lumo_zud_offline::search::DebugDataProto;

  virtual ~Searcher() = default;

  // At most 10 suggestions for the text before the cursor (field 2, in characters).
  virtual Status Suggest(const RequestContext& context,
                         const zud::VelkinSuggestRequestProto& request,
                         zud::VelkinSuggestResponseProto* response, DebugData* debug) = 0;
  // A coordinate query is answered with one place before any index access; otherwise the
  // cached places, then the index.
  virtual Status Search(const RequestContext& context, const zud::VelkinSearchRequestProto& request,
                        zud::VelkinSearchResponseProto* response, DebugData* debug) = 0;
  // The place of the request's id ("<n>:<fingerprint>"); an id that does not parse is
  // Status(kCodeFailure, 0). No place found is OK with the response untouched.
  virtual Status GetPlaceDetails(const RequestContext& context,
                                 const zud::VelkinPlaceDetailsRequestProto& request,
                                 zud::VelkinPlaceDetailsResponseProto* response) = 0;
  // A place at the request's point. Always OK.
  virtual Status GetLocationDetails(const RequestContext& context,
                                    const zud::VelkinLocationDetailsRequestProto& request,
                                    zud::VelkinLocationDetailsResponseProto* response) = 0;
  // The waypoint of the request's feature id, else of its search query; neither is
  // Status(kCodeFailure, 0).
  virtual Status ResolveWaypoints(const RequestContext& context,
                                  const lumo_zud_offline::search::WaypointRequestProto& request,
                                  lumo_zud_offline::search::WaypointResponseProto* response) = 0;

  // The index over every loaded shard, and the store of their features. Owned by the
  // searcher; valid while it lives.
  virtual const InvertedIndex& index() const = 0;
  virtual FeatureStore& feature_store() = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_SEARCHER_H_
