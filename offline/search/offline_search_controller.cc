#include "offline/search/offline_search_controller.h"

#include <utility>

#include "offline/search/offline_searcher.h"
#include "offline/search/unavailable_searcher.h"
#include "proto/client/tracking_annotation.h"
#include "proto/client/click_tracking.h"
#include "serialization/coded_input_stream.h"
#include "serialization/wire_format_lite.h"

namespace zud {
namespace {

using lumo_velkin::directions::WaypointLocation;
using lumo_velkin::directions::WaypointQuery;
using lumo_velkin::directions::WaypointResult;
using lumo_zud_offline::routing::InternalWaypointResultData;
using lumo_zud_offline::search::WaypointRequestProto;
using lumo_zud_offline::search::WaypointResponseProto;

Status Failure() { return Status(kCodeFailure, 0); }

// kResolved also covers waypoints that bring their own position and are passed through without a
// search. kSeveralCandidates means that a first choice was filled in and alternatives were added
// beside it.
constexpr int kResolved = WaypointResult::STATUS_0;
constexpr int kSeveralCandidates = WaypointResult::STATUS_1;
constexpr int kNotResolved = WaypointResult::STATUS_3;

void SetStatus(int status, WaypointResult* result) {
  result->set_status(static_cast<WaypointResult::Status>(status));
}

// The waypoint query of kind 4 at the device position of the context (E7 degrees; absent
// messages read as zero).
WaypointQuery AtDevicePosition(const lumo_zud_offline::common::RequestContext& context,
                               const WaypointQuery& query) {
  // Starts from a copy, so the query's other fields survive; its kind is replaced and a position
  // it already had is overwritten. E7 values scale by 1e-7: 481000000 becomes 48.1.
  WaypointQuery at = query;
  at.set_waypoint_kind(lumo_velkin::directions::WAYPOINT_KIND_3);
  const auto& position = context.location().latlng();
  at.mutable_lat_lng()->set_lat_degrees(position.latitude_e7() * 1e-07);
  at.mutable_lat_lng()->set_lng_degrees(position.longitude_e7() * 1e-07);
  return at;
}

// A waypoint kind that the schema does not declare (1, 5, ...) is kept among the query's
// unknown fields and leaves the field reading 0; it must still fail the request rather than
// be resolved as a kind-0 waypoint.
bool HasUndeclaredKind(const WaypointQuery& query) {
  // A tag is the field number shifted by three bits plus the wire type, so field 6 as a varint
  // gives 48.
  constexpr uint32_t kKindTag = (6 << 3) | 0;
  const std::string& unknown = query.unknown_fields();
  CodedInputStream input(reinterpret_cast<const uint8_t*>(unknown.data()),
                         static_cast<int>(unknown.size()));
  for (uint32_t tag = input.ReadTag(); tag != 0; tag = input.ReadTag()) {
    if (tag == kKindTag) return true;
    // The payload has to be skipped before the next ReadTag, or its bytes would be taken for a
    // tag. ReadTag gives 0 at the end of the data, which ends the loop. Unknown data that cannot
    // be walked counts as holding no undeclared kind.
    if (!WireFormatLite::SkipField(&input, tag)) return false;
  }
  return false;
}

// The suggestion entries in order on one counter from 1, then the contents' event id.
void StampSuggestions(const std::string& event_id, SuggestionContentsProto* contents) {
  int counter = 1;
  for (SuggestionEntryProto& entry : *contents->mutable_suggestion_entry()) {
    if (entry.has_suggestion()) {
      SuggestionProto* suggestion = entry.mutable_suggestion();
      // Ids and tokens that are already set are kept. The counter moves just when a token is made
      // here, so of three suggestions whose second already has one, the others get 1 and 3 minus
      // one, that is 2.
      if (!suggestion->has_event_id()) suggestion->set_event_id(event_id);
      if (!suggestion->has_tracking_token()) {
        suggestion->set_tracking_token(
            MakeClickTrackingToken(event_id, counter++, kTrackedSuggestion));
      }
    }
    if (entry.has_velkin_search_response()) {
      // Receives the same counter by pointer, so places in an embedded response continue the
      // numbering of the suggestions before them and later entries continue after it.
      AnnotateSearchResponseTracking(event_id, entry.mutable_velkin_search_response(), &counter);
    }
    // Tests for the stats before calling the mutable accessors, because those would create an
    // empty message in entries that had none.
    if (entry.has_velkin_search_request() && entry.velkin_search_request().has_searchbox_stats()) {
      SuggestSearchboxStatsProto* stats =
          entry.mutable_velkin_search_request()->mutable_searchbox_stats();
      if (!stats->has_event_id()) stats->set_event_id(event_id);
    }
  }
  if (!contents->has_event_id()) contents->set_event_id(event_id);
}

}  // namespace

// Turns one found place into a location. The position is copied unconditionally, the feature id
// and title just when present, and the title becomes the query text. Address lines and access
// points are appended, so the targets should be fresh. A null `internal` leaves the access points
// out, as is done for alternatives.
void FillWaypointFromPlace(const WaypointResponseProto::Place& place, WaypointLocation* location,
                           InternalWaypointResultData* internal) {
  WaypointQuery* query = location->mutable_query();
  *query->mutable_lat_lng() = place.lat_lng();
  if (place.has_feature_id()) query->set_feature_id(place.feature_id());
  if (place.has_title()) query->set_query(place.title());
  // The address message is created only if it will hold something, so its presence tells a reader
  // that there is an address.
  if (place.has_address_field_2() || place.address_lines_size() > 0 ||
      place.has_address_field_3()) {
    lumo_velkin::directions::Address* address = location->mutable_address();
    for (const std::string& line : place.address_lines()) address->add_lines(line);
    if (place.has_address_field_2()) address->set_field_2(place.address_field_2());
    if (place.has_address_field_3()) address->set_field_3(place.address_field_3());
  }
  if (internal != nullptr) {
    for (const auto& access_point : place.access_points()) {
      *internal->add_access_point() = access_point;
    }
  }
}

// The returned loader owns the cache through a shared pointer, so the cache lives from one load to
// the next and is shared by copies of the loader. Each call to this function starts a cache of its
// own.
OfflineSearchController::SearcherLoader OfflineSearchController::OfflineIndexLoader() {
  // What the last load made of its index files: the search is loaded again after every region
  // processed, and the files of the regions before are the same files.
  auto reusable = std::make_shared<ReusableIndexCache>();
  return [reusable](const QueryTokenizer* tokenizer, const ResponseCameraBuilder* camera_builder,
                     const ViewportBoostFunctionTable* boost_table,
                     std::unique_ptr<LocalDirectory> secure, std::unique_ptr<LocalDirectory> bulk,
                     const IndexDescriptorProto& descriptor)
             -> StatusOr<std::unique_ptr<Searcher>> {
    auto searcher = std::make_unique<OfflineSearcher>(tokenizer, camera_builder, boost_table);
    // If a shard fails to load, the half-filled searcher is dropped here and the caller gets just
    // the error.
    ZUD_RETURN_IF_ERROR(LoadSearchShards(searcher.get(), std::move(secure), std::move(bulk),
                                         descriptor, reusable.get()));
    // The conversion to the base pointer is spelled out because the function returns a StatusOr,
    // which would otherwise need two conversions.
    return std::unique_ptr<Searcher>(std::move(searcher));
  };
}

// Takes ownership of the helpers but loads nothing: searcher_ stays null until Initialize or
// ServeUnavailableUntilLoaded. The loader later receives plain pointers to the helpers, so
// searchers built with them must not outlive this object.
OfflineSearchController::OfflineSearchController(
    std::unique_ptr<QueryTokenizer> tokenizer,
    std::unique_ptr<ResponseCameraBuilder> camera_builder,
    std::unique_ptr<ViewportBoostFunctionTable> boost_table, SearcherLoader loader)
    : tokenizer_(std::move(tokenizer)),
      camera_builder_(std::move(camera_builder)),
      boost_table_(std::move(boost_table)),
      loader_(std::move(loader)) {}

OfflineSearchController::~OfflineSearchController() = default;

Status OfflineSearchController::Suggest(const RequestContext& context,
                                        const VelkinSuggestRequestProto& request,
                                        VelkinSuggestResponseProto* response) {
  {
    // The lock covers the searcher call, so Initialize cannot replace and destroy the searcher in
    // the middle of it. Stamping works on the caller's response alone and runs after the lock is
    // released.
    MutexLock lock(&mu_);
    if (searcher_ == nullptr) return Failure();
    ZUD_RETURN_IF_ERROR(searcher_->Suggest(context, request, response, nullptr));
  }
  if (context.has_event_id() && response->has_suggestion_contents()) {
    StampSuggestions(context.event_id(), response->mutable_suggestion_contents());
  }
  return Status();
}

Status OfflineSearchController::Search(const RequestContext& context,
                                       const VelkinSearchRequestProto& request,
                                       VelkinSearchResponseProto* response) {
  {
    MutexLock lock(&mu_);
    if (searcher_ == nullptr) return Failure();
    ZUD_RETURN_IF_ERROR(searcher_->Search(context, request, response, nullptr));
  }
  if (context.has_event_id()) {
    // The numbering starts again at 1 for each response and is not carried over between requests.
    int counter = 1;
    AnnotateSearchResponseTracking(context.event_id(), response, &counter);
  }
  return Status();
}

Status OfflineSearchController::GetPlaceDetails(const RequestContext& context,
                                                const VelkinPlaceDetailsRequestProto& request,
                                                VelkinPlaceDetailsResponseProto* response) {
  {
    MutexLock lock(&mu_);
    if (searcher_ == nullptr) return Failure();
    ZUD_RETURN_IF_ERROR(searcher_->GetPlaceDetails(context, request, response));
  }
  // Checks has_place first, because mutable_place would add an empty place to an answer that found
  // none.
  if (context.has_event_id() && response->has_place()) {
    int counter = 1;
    AnnotatePlaceTracking(context.event_id(), response->mutable_place(), &counter);
  }
  return Status();
}

Status OfflineSearchController::GetLocationDetails(const RequestContext& context,
                                                   const VelkinLocationDetailsRequestProto& request,
                                                   VelkinLocationDetailsResponseProto* response) {
  {
    MutexLock lock(&mu_);
    if (searcher_ == nullptr) return Failure();
    ZUD_RETURN_IF_ERROR(searcher_->GetLocationDetails(context, request, response));
  }
  if (context.has_event_id() && response->has_place()) {
    int counter = 1;
    AnnotatePlaceTracking(context.event_id(), response->mutable_place(), &counter);
  }
  return Status();
}

Status OfflineSearchController::ResolveWaypoints(
    const RequestContext& context, const directions::VelkinDirectionsRequestProto& request,
    directions::VelkinDirectionsResponseProto* response,
    lumo_zud_offline::routing::InternalDirectionsRequestData* internal) {
  // Held for the whole list, so the waypoints of one request are resolved by the same searcher.
  // ResolveOneWaypoint uses searcher_ without locking and relies on this.
  MutexLock lock(&mu_);
  if (searcher_ == nullptr) return Failure();
  const directions::DirectionsRequest& directions = request.directions_request();
  for (const WaypointQuery& query : directions.waypoints()) {
    WaypointResult* result = response->mutable_directions_response()
                                 ->mutable_directions()
                                 ->add_waypoint_results();
    // One entry is added to each list before resolving, so index i means the same waypoint in
    // both. If a waypoint fails, the request ends there and the entries added so far stay in the
    // response. `internal` must not be null.
    InternalWaypointResultData* data = internal->add_waypoint_result();
    if (query.has_query()) result->set_query(query.query());
    ZUD_RETURN_IF_ERROR(ResolveOneWaypoint(context, directions, query, result, data));
  }
  return Status();
}

// Tries the sources of a position in a fixed order: the kind of the waypoint, then its feature id,
// then its own coordinates, then a text search. An error status ends the whole request, while a
// waypoint that merely finds nothing returns OK with kNotResolved.
Status OfflineSearchController::ResolveOneWaypoint(const RequestContext& context,
                                                   const directions::DirectionsRequest& directions,
                                                   const WaypointQuery& query,
                                                   WaypointResult* result,
                                                   InternalWaypointResultData* internal) {
  if (HasUndeclaredKind(query)) return Failure();
  // Of the declared kinds, just RESOLVE goes on to the lookups below. The others are settled at
  // once, either with the query as it came or with the device position.
  switch (static_cast<int>(query.waypoint_kind())) {
    case lumo_velkin::directions::RESOLVE:
      break;
    case lumo_velkin::directions::WAYPOINT_KIND_2:
    case lumo_velkin::directions::WAYPOINT_KIND_3:
      *result->mutable_location()->mutable_query() = query;
      SetStatus(kResolved, result);
      return Status();
    case lumo_velkin::directions::DEVICE_LOCATION:
      *result->mutable_location()->mutable_query() = AtDevicePosition(context, query);
      SetStatus(kResolved, result);
      return Status();
    default:
      return Failure();
  }

  WaypointRequestProto lookup;
  if (query.has_feature_id()) {
    // Set before the lookup because the fallback below reads the status to see whether the id was
    // found.
    SetStatus(kNotResolved, result);
    lookup.set_feature_id(query.feature_id());
    // The search query goes along even when empty, so that an id the searcher does not find
    // ends as "not resolved" rather than as a failure of the whole request.
    WaypointRequestProto::SearchQuery* search = lookup.mutable_search_query();
    if (query.has_query()) search->set_query(query.query());
    if (directions.has_camera()) *search->mutable_camera() = directions.camera();
    WaypointResponseProto found;
    ZUD_RETURN_IF_ERROR(searcher_->ResolveWaypoints(context, lookup, &found));
    // An id must lead to exactly one place. None or several leave the status at kNotResolved, and
    // then the query's own coordinates, if it has them, are used instead.
    if (found.places_size() == 1) {
      FillWaypointFromPlace(found.places(0), result->mutable_location(), internal);
      SetStatus(kResolved, result);
    }
    if (result->status() == kNotResolved && query.has_lat_lng()) {
      *result->mutable_location()->mutable_query() = query;
      SetStatus(kResolved, result);
    }
    return Status();
  }
  // Without an id, given coordinates are taken as they are and no search is made, even if there is
  // text as well; the text stays in the copied query.
  if (query.has_lat_lng()) {
    *result->mutable_location()->mutable_query() = query;
    SetStatus(kResolved, result);
    return Status();
  }
  // A text search needs both the text and the camera of the request. Lacking either is a failure
  // of the request, not an unresolved waypoint.
  if (!query.has_query() || !directions.has_camera()) return Failure();
  WaypointRequestProto::SearchQuery* search = lookup.mutable_search_query();
  search->set_query(query.query());
  *search->mutable_camera() = directions.camera();
  WaypointResponseProto found;
  ZUD_RETURN_IF_ERROR(searcher_->ResolveWaypoints(context, lookup, &found));
  if (found.places_size() == 0) {
    SetStatus(kNotResolved, result);
    return Status();
  }
  FillWaypointFromPlace(found.places(0), result->mutable_location(), internal);
  // The first place is the answer and the others become alternatives without internal data. Three
  // places give one location, two alternatives and kSeveralCandidates.
  for (int i = 1; i < found.places_size(); ++i) {
    FillWaypointFromPlace(found.places(i), result->add_alternatives(), nullptr);
  }
  SetStatus(found.places_size() == 1 ? kResolved : kSeveralCandidates, result);
  return Status();
}

Status OfflineSearchController::Initialize(std::unique_ptr<LocalDirectory> secure,
                                           std::unique_ptr<LocalDirectory> bulk,
                                           const IndexDescriptorProto& descriptor) {
  // Runs without the lock, since loading can take long and requests would otherwise wait for it.
  // The directories are moved into the loader and are gone afterwards even if it fails.
  StatusOr<std::unique_ptr<Searcher>> loaded =
      loader_(tokenizer_.get(), camera_builder_.get(), boost_table_.get(), std::move(secure),
              std::move(bulk), descriptor);
  std::unique_ptr<Searcher> replaced;
  {
    MutexLock lock(&mu_);
    // A failed load keeps a searcher that is already installed, so search goes on with the
    // previous data. The unavailable searcher is put in just when there was none, and the load
    // error is still returned to the caller.
    if (loaded.ok()) {
      // Moves the old searcher out so that it is destroyed after the lock is released, not while
      // requests wait for the lock.
      replaced = std::move(searcher_);
      searcher_ = loaded.ValueOrDie();
    } else if (searcher_ == nullptr) {
      searcher_ = std::make_unique<UnavailableSearcher>();
    }
  }
  // The previous searcher goes after the swap; no request can be running on it any more,
  // since requests hold the lock for their whole searcher call.
  replaced.reset();
  return loaded.ok() ? Status() : std::move(loaded).status();
}

void OfflineSearchController::ServeUnavailableUntilLoaded() {
  MutexLock lock(&mu_);
  // Does nothing if a searcher is already installed, so a call that comes after a successful load
  // does not discard it.
  if (searcher_ == nullptr) searcher_ = std::make_unique<UnavailableSearcher>();
}

Status OfflineSearchController::LookupWaypoints(
    const RequestContext& context, const directions::VelkinDirectionsRequestProto& request,
    directions::VelkinDirectionsResponseProto* response,
    lumo_zud_offline::routing::InternalDirectionsRequestData* internal) {
  // Takes no lock here, because ResolveWaypoints takes it for the whole call.
  return ResolveWaypoints(context, request, response, internal);
}

void OfflineSearchController::AnnotateSubElementTracking(const std::string& tracking_text,
                                                         const lumo_velkin::LoggingParams&,
                                                         directions::DirectionsResponse* response,
                                                         int* counter) {
  // The namespace must be written out: inside this method the bare name finds the member itself,
  // which takes four arguments, and hides the free function.
  zud::AnnotateSubElementTracking(tracking_text, response, counter);
}

}  // namespace zud
