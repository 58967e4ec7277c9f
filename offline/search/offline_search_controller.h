// OfflineSearchController: answers the search-side requests with the searcher currently
// installed, stamps click-tracking data on successful answers, resolves the waypoints of
// directions requests for the route engine (it is the engine's WaypointLookup), and replaces
// its searcher when the index is loaded again.
//
// Thread-safety: one lock serialises every request and the searcher swap. A new searcher is
// loaded outside the lock, so requests go on over the previous one meanwhile. The controller
// takes no other lock; its callers may hold the facade's processing lock.
#ifndef ZUD_OFFLINE_SEARCH_OFFLINE_SEARCH_CONTROLLER_H_
#define ZUD_OFFLINE_SEARCH_OFFLINE_SEARCH_CONTROLLER_H_

#include <functional>
#include <memory>
#include <string>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/common/io/local_directory.h"
#include "offline/routing/engine/waypoint_lookup.h"
#include "offline/search/index_descriptor_store.h"
#include "offline/search/query/query_tokenizer.h"
#include "offline/search/searcher.h"
#include "offline/search/viewport/response_camera_builder.h"
#include "proto/client/viewport_boost.h"
#include "proto/client/zud_details.pb.h"
#include "proto/client/zud_search.pb.h"
#include "proto/client/zud_suggest.pb.h"
#include "proto/search/waypoint.pb.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// Copies a found waypoint place into a waypoint location: its coordinates (absent: 0, 0),
// feature id and title into the location's query, address fields 5 to 7 into the location's
// address, and its access points into `internal` when given.
void FillWaypointFromPlace(const lumo_zud_offline::search::WaypointResponseProto::Place& place,
                           lumo_velkin::directions::WaypointLocation* location,
                           lumo_zud_offline::routing::InternalWaypointResultData* internal);

class OfflineSearchController : public WaypointLookup {
 public:
  using RequestContext = lumo_zud_offline::common::RequestContext;
  // Builds a searcher over the two roots and the descriptor. The shared helpers are the
  // controller's and outlive every searcher.
  using SearcherLoader = std::function<StatusOr<std::unique_ptr<Searcher>>(
      const QueryTokenizer* tokenizer, const ResponseCameraBuilder* camera_builder,
      const ViewportBoostFunctionTable* boost_table, std::unique_ptr<LocalDirectory> secure,
      std::unique_ptr<LocalDirectory> bulk, const IndexDescriptorProto& descriptor)>;

  // The loader of the offline index (an OfflineSearcher through LoadSearchShards). Each loader
  // keeps what it made of the index files it loaded last, for its next load.
  static SearcherLoader OfflineIndexLoader();

  OfflineSearchController(std::unique_ptr<QueryTokenizer> tokenizer,
                          std::unique_ptr<ResponseCameraBuilder> camera_builder,
                          std::unique_ptr<ViewportBoostFunctionTable> boost_table,
                          SearcherLoader loader = OfflineIndexLoader());
  OfflineSearchController(const OfflineSearchController&) = delete;
  OfflineSearchController& operator=(const OfflineSearchController&) = delete;
  ~OfflineSearchController() override;

  // The four request operations: Status(kCodeFailure, 0) before the first Initialize; a
  // searcher failure unchanged and without tracking; otherwise OK, with tracking data when
  // the context carries an event id.
  virtual Status Suggest(const RequestContext& context, const VelkinSuggestRequestProto& request,
                         VelkinSuggestResponseProto* response);
  virtual Status Search(const RequestContext& context, const VelkinSearchRequestProto& request,
                        VelkinSearchResponseProto* response);
  virtual Status GetPlaceDetails(const RequestContext& context,
                                 const VelkinPlaceDetailsRequestProto& request,
                                 VelkinPlaceDetailsResponseProto* response);
  virtual Status GetLocationDetails(const RequestContext& context,
                                    const VelkinLocationDetailsRequestProto& request,
                                    VelkinLocationDetailsResponseProto* response);

  // One waypoint result (status 0 resolved, 1 several candidates, 3 not resolved) and one
  // internal entry per requested waypoint, by its kind: 0 through the searcher (feature id,
  // coordinates, or text in the request's camera), 2 and 3 as given, 4 as kind 3 at the
  // device position of the context. Status(kCodeFailure, 0) without a searcher, for kind 0
  // with neither id, coordinates nor text and camera, and for any other kind; the first
  // failure ends the call, keeping the results appended before it.
  virtual Status ResolveWaypoints(const RequestContext& context,
                                  const directions::VelkinDirectionsRequestProto& request,
                                  directions::VelkinDirectionsResponseProto* response,
                                  lumo_zud_offline::routing::InternalDirectionsRequestData* internal);

  // Loads a new searcher (outside the lock) and installs it. A failure keeps the installed
  // searcher, or installs the unavailable searcher when there was none, and is returned.
  virtual Status Initialize(std::unique_ptr<LocalDirectory> secure,
                            std::unique_ptr<LocalDirectory> bulk,
                            const IndexDescriptorProto& descriptor);

  // Installs the unavailable searcher when no searcher is installed yet; requests then answer
  // OK and empty until a later Initialize succeeds.
  void ServeUnavailableUntilLoaded();

  // WaypointLookup.
  Status LookupWaypoints(const RequestContext& context,
                         const directions::VelkinDirectionsRequestProto& request,
                         directions::VelkinDirectionsResponseProto* response,
                         lumo_zud_offline::routing::InternalDirectionsRequestData* internal) override;
  void AnnotateSubElementTracking(const std::string& tracking_text,
                                  const lumo_velkin::LoggingParams& logging,
                                  directions::DirectionsResponse* response, int* counter) override;

 private:
  Status ResolveOneWaypoint(const RequestContext& context,
                            const directions::DirectionsRequest& directions,
                            const lumo_velkin::directions::WaypointQuery& query,
                            lumo_velkin::directions::WaypointResult* result,
                            lumo_zud_offline::routing::InternalWaypointResultData* internal)
      ZUD_REQUIRES(mu_);

  Mutex mu_;
  std::unique_ptr<Searcher> searcher_ ZUD_GUARDED_BY(mu_);
  const std::unique_ptr<QueryTokenizer> tokenizer_;
  const std::unique_ptr<ResponseCameraBuilder> camera_builder_;
  const std::unique_ptr<ViewportBoostFunctionTable> boost_table_;
  const SearcherLoader loader_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_OFFLINE_SEARCH_CONTROLLER_H_
